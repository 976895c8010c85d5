// User semantics: adding, editing and removing them, and the list of the known ones.
#include "app/KalmirController.h"

#include "dialogs/AddSemanticDialog.h"
#include "dialogs/EditSemanticDialog.h"
#include "dialogs/SemanticInfoDialog.h"
#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "engine/SGenericUniform.h"
#include "panels/CScenePanel.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

namespace
{
// Ids up to this one are the toolkit's and the program's own semantics.
constexpr unsigned c_lastFixedSemantic = 72;
// Tree item kind of the material rows.
constexpr int c_treeMaterials = 1002;

SGenericUniform StartingValue(const SGenericUniformDesc& description)
{
    SGenericUniform value{};
    value.desc = description;
    value.valuePtr = nullptr;
    const bool squareFloatMatrix = description.kind == SGenericUniformDesc::eMatrix &&
                                   description.componentType == SGenericUniformDesc::eFloat &&
                                   description.rows == description.columns && description.rows >= 2 &&
                                   description.rows <= 4;
    if (squareFloatMatrix)
        for (uint32_t d = 0; d < description.rows; ++d)
            value.values[d * (description.rows + 1)].f = 1.0f;
    return value;
}

// The open semantic list. A closed one only waits for its deletion, which the event loop
// runs later: it is never shown again.
QDialog* FindSemanticInfo(QMainWindow* window)
{
    const QString name = QStringLiteral("SemanticInfo");
    QList<QDialog*> found;
    if (window)
        found = window->findChildren<QDialog*>(name);
    else
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->objectName() == name)
                found << dialog;
    for (QDialog* dialog : found)
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}
} // namespace

CEffectManager* KalmirController::GetEffectManager() const
{
    return m_pScenePanel ? m_pScenePanel->GetEffectManager() : nullptr;
}

unsigned KalmirController::AddUserSemantic(unsigned material, const char* name,
                                           const SGenericUniformDesc& description)
{
    CEffectManager* effects = GetEffectManager();
    if (!effects || !m_pScene)
        return 0;
    const unsigned id = effects->RegisterUniformSemantic(material, CMOXTString(name ? name : ""));
    // A refused name has no id: storing it under 0 would shadow nothing and leave a stray value.
    if (id == 0)
        return 0;
    m_pScene->SetClientData(material, id, StartingValue(description));
    // Kept with the value, so that every later load of the material's effect knows the name.
    m_pScene->SetUserSemanticName(material, id, name ? name : "");
    return id;
}

void KalmirController::DeleteUserSemantic(unsigned semantic, unsigned material)
{
    if (semantic <= c_lastFixedSemantic)
        return;
    if (m_pScene)
        m_pScene->DeleteClientData(material, semantic);
    if (CEffectManager* effects = GetEffectManager())
        effects->RemoveUniformSemantic(material, semantic);
    DoUpdateForAddRemoveSemantic(semantic);
}

void KalmirController::DoUpdateForAddRemoveSemantic(unsigned)
{
    HandleUpdateTrees(c_treeMaterials);
}

void KalmirController::OnAddUserSemantic()
{
    if (!m_pScene)
        return;
    const auto* action = qobject_cast<const QAction*>(sender());
    const unsigned material = action ? action->data().toUInt() : 0;
    AddSemanticDialog dialog(material, m_pMainWindow);
    if (dialog.exec() == QDialog::Accepted)
        DoUpdateForAddRemoveSemantic(material);
}

void KalmirController::OpenEditSemanticDialog(unsigned material, unsigned semantic, const QString& name,
                                              const SGenericUniformDesc& description, const void* values)
{
    if (!m_pScene)
        return;
    // The name goes on as it is: a Latin-1 round trip would spoil any other character.
    EditSemanticDialog dialog(m_pMainWindow, material, semantic, name, description, values);
    dialog.exec();
}

void KalmirController::OnOpenSemanticInfoDialog()
{
    QDialog* dialog = FindSemanticInfo(m_pMainWindow);
    if (!dialog)
    {
        dialog = new SemanticInfoDialog(m_pMainWindow);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
