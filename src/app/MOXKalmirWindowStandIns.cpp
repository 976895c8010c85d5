#include "app/MOXKalmirWindow.h"

// Dialogs, documents, window modes, the sensitivity pop-up and the built-in scenes
// come with their own stages; until then their actions do nothing.

void MOXKalmirWindow::OnUsageDialog() {}

void MOXKalmirWindow::OnUsageDialogJEX() {}

void MOXKalmirWindow::OnAboutDialog() {}

void MOXKalmirWindow::OnFeedbackDialog() {}

void MOXKalmirWindow::OnKIVInfoDialog() {}

void MOXKalmirWindow::OnCameraNullified() {}

void MOXKalmirWindow::OnTabSceneAndEditor() {}

void MOXKalmirWindow::OnFloatScene() {}

void MOXKalmirWindow::OnFloatEditor() {}

void MOXKalmirWindow::OnFloatSceneClosed() {}

void MOXKalmirWindow::OnFloatEditorClosed() {}

void MOXKalmirWindow::OnSensitivityButtonClicked(bool) {}

void MOXKalmirWindow::OnSensitivityPanelClosed() {}

void MOXKalmirWindow::OnSensitivitySliderChanged(int) {}
