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
    // A change of the material's effect reloads the effects: the dialog saves the tabs first.
    MaterialPropertiesDialog dialog(iMaterial, m_pMainWindow,
                                    [this](const std::function<void()>& change) { return SaveTabsThen(change); });
    dialog.exec();
}
