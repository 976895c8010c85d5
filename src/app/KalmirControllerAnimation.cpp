#include "app/KalmirController.h"

// Animation playback drives the scene's frames, which are not built yet.

void KalmirController::Play() {}

void KalmirController::Pause() {}

void KalmirController::OnSceneFrameChanged(int) {}

void KalmirController::OnChangeAnimationOptions(int) {}

void KalmirController::OnCameraSelectionChanged(int) {}

void KalmirController::OnTogglePlayPause() {}

void KalmirController::OnAnimationTimeout() {}
