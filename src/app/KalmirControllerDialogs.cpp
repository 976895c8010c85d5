#include "app/KalmirController.h"

// Texture viewers, the texture tool and the property dialogs: the dialogs are
// not built yet.

void KalmirController::OnOpenTextureViewer() {}

void KalmirController::OnOpenLumaforge() {}

void KalmirController::OnTextureViewerClosed() {}

void KalmirController::OnDeleteMaterial() {}

void KalmirController::OnOpenCurrentViewDialog() {}

void KalmirController::OnOpenSemanticInfoDialog() {}

void KalmirController::OnAddUserSemantic() {}

void KalmirController::OnOpenObjectDataViewer() {}
