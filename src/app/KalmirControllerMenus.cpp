#include "app/KalmirController.h"

// Context menus, hiding, and effect and material assignment: they act on the
// scene and its view, which are not built yet.

void KalmirController::onHideAll() {}

void KalmirController::onUnhideAll() {}

void KalmirController::OnSelectPostProcess(QAction*) {}

void KalmirController::OnObjectChangeActiveEffect(QAction*) {}

void KalmirController::OnObjectChangeMaterial(QAction*) {}
