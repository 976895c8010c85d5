#include "app/MOXKalmirWindow.h"

// The material dialogs come with their own stage; until then their actions do nothing.

void MOXKalmirWindow::OnAddMaterialDialog() {}

void MOXKalmirWindow::OnAssignMaterialDialog() {}
