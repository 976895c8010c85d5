#include "app/KalmirController.h"

#include "dialogs/MaterialPropertiesDialog.h"

#include <QtWidgets/QMainWindow>

// The material properties dialog (the camera and light dialogs are in
// KalmirControllerDialogsProperties.cpp, the user semantics in KalmirControllerDialogsSemantics.cpp,
// the texture viewers and the texture tool in KalmirControllerTextures.cpp).

void KalmirController::OpenMaterialPropertiesDialog(int iMaterial, bool)
{
    if (!m_pScene)
        return;
    MaterialPropertiesDialog dialog(iMaterial, m_pMainWindow);
    dialog.exec();
}
