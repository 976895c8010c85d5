// The add and assign material dialogs of the window's actions.
#include "app/MOXKalmirWindow.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "dialogs/AddMaterialDialog.h"
#include "dialogs/AssignMaterialDialog.h"
#include "engine/CScene.h"

void MOXKalmirWindow::OnAddMaterialDialog()
{
    KalmirController* controller = KalmirController::GetController();
    if (!controller->GetScene())
        return;
    // The new material's effect is loaded with the others: OK saves the tabs first.
    AddMaterialDialog dialog(this, [controller](const std::function<void()>& change)
                             { return controller->SaveTabsThen(change); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog appends the new material; its effect file opens in the editor.
    CScene* scene = controller->GetScene();
    const int last = scene ? scene->NumberOfMaterials() - 1 : -1;
    if (last >= 0 && scene->IsMaterialEffectFileEffect(unsigned(last)))
        controller->OpenInEditor(QString::fromStdString(scene->GetMaterialEffectFileName(unsigned(last))));
}

void MOXKalmirWindow::OnAssignMaterialDialog()
{
    KalmirController* controller = KalmirController::GetController();
    if (!controller->GetScene())
        return;
    AssignMaterialDialog dialog(controller->GetKalmirData()->GetSelectedNode(), this);
    dialog.exec();
}
