#include "app/KalmirController.h"

#include <QKeyEvent>

// Mouse modes, rendering modes and view options act on the scene view, which is
// not built yet.

void KalmirController::OnSetMouseMode_Select() {}

void KalmirController::OnSetMouseMode_Pan() {}

void KalmirController::OnSetMouseMode_Rotate() {}

void KalmirController::OnSetMouseMode_Zoom() {}

void KalmirController::OnRender_Effects() {}

void KalmirController::OnRender_NoEffects() {}

void KalmirController::OnRender_Wireframe() {}

void KalmirController::OnRender_WireframeNoEffects() {}

void KalmirController::OnRender_DepthComplexity() {}

void KalmirController::OnCull_Front() {}

void KalmirController::OnCull_Back() {}

void KalmirController::OnCull_Disable() {}

void KalmirController::OnAntialias(bool) {}

void KalmirController::OnDepthTest(bool) {}

void KalmirController::OnShowGrid(bool) {}

void KalmirController::OnShowAxisHelper(bool) {}

void KalmirController::OnDefaultLighting(bool) {}

void KalmirController::OnApplyShaders() {}

void KalmirController::OnChangeBackgroundColour() {}

// Without a scene view no key has a receiver here: the event goes on to the
// window's parent handling.
void KalmirController::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void KalmirController::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}
