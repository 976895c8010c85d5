#include "app/CKalmirData.h"
#include "app/KalmirController.h"

#include "engine/COutputController.h"
#include "shader_editor/ShaderEditor.h"

#include <QMessageBox>

// The controller's shader editor operations and the find dialog's remembered settings.

void KalmirController::SetShaderEditor(CShaderEditor* editor)
{
    if (m_pShaderEditor)
        disconnect(m_pShaderEditor, &CShaderEditor::OpenSucceeded, this, nullptr);
    m_pShaderEditor = editor;
    if (editor)
        connect(editor, &CShaderEditor::OpenSucceeded, this,
                [this](const QString& path)
                { m_output->TaskListFileOpened(CMOXTString(path.toUtf8().constData())); });
}

bool KalmirController::OpenInEditor(const QString& path)
{
    if (m_pShaderEditor && m_pShaderEditor->OnOpenFile(path))
    {
        emit ShowEditor();
        return true;
    }
    // The editor names the file it could not open in its own box; without an editor this
    // is the one box.
    if (!m_pShaderEditor)
    {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Error opening file."),
                        QMessageBox::Ok);
        box.setInformativeText(path);
        box.setDefaultButton(QMessageBox::NoButton);
        box.exec();
    }
    return false;
}

bool KalmirController::SaveShaderTab(bool saveAs)
{
    if (!m_pShaderEditor)
        return false;
    return saveAs ? m_pShaderEditor->OnSaveCurrentTabAs() : m_pShaderEditor->OnSaveCurrentTab();
}

bool KalmirController::CloseCurrentShaderTab()
{
    return m_pShaderEditor ? m_pShaderEditor->OnCloseCurrentTab() : true;
}

bool KalmirController::CloseAllShaderTabs()
{
    if (!m_pShaderEditor)
        return true;
    while (m_pShaderEditor->TabCount() > 0)
    {
        const int before = m_pShaderEditor->TabCount();
        if (!m_pShaderEditor->OnCloseCurrentTab())
            return false;
        // A tab the editor keeps although it reports success (a page without a
        // panel) would otherwise be asked about for ever.
        if (m_pShaderEditor->TabCount() >= before)
            return false;
    }
    return true;
}

bool KalmirController::SaveAllShaderTabs()
{
    m_output->StatusSet(CMOXTString("Saving Shaders ... "));
    const bool saved = m_pShaderEditor ? m_pShaderEditor->OnSaveAllTabs() : true;
    m_output->StatusReady();
    return saved;
}

const Settings::SFindReplace& KalmirController::FindReplaceSettings() const
{
    return m_data->FindReplaceSettings();
}

void KalmirController::SetFindReplaceSettings(const Settings::SFindReplace& settings, unsigned mask)
{
    m_data->SetFindReplaceSettings(settings, mask);
}
