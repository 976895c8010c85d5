#include "dialogs/PreferencesDialog.h"

#include "ui_PreferencesDialog.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "gui_common/ColourSelectButton.h"
#include "shader_editor/ShaderEditController.h"

#include <QtWidgets/QMessageBox>

// What OK writes: the API type, the compiler choice, the middle-click flag, the application
// settings, the guide objects and the open scene's background.

namespace
{
// Fields of the editor controller's records that this dialog owns.
constexpr uint c_compilerPathAndSelection = 0x82;
constexpr uint c_closeTabsMiddleMouse = 0x40;

uint32_t OpaqueArgb(const QColor& colour)
{
    return 0xFF000000u | (colour.rgb() & 0x00FFFFFFu);
}
} // namespace

void CPreferencesDialog::SaveApiType(IEngineSettings& settings)
{
    // A stored type without a button (OGLES1, DX9, DX10) checks none and is kept as it is.
    EAPIType type = settings.GetAPIType();
    if (CheckedApiType(&type) && type != settings.GetAPIType())
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Restart Required"),
                        QStringLiteral("Changing API type requires restarting MOXKalmir"), QMessageBox::Ok,
                        this);
        box.setInformativeText(QStringLiteral("In order to change the API MOXKalmir needs to be restarted in "
                                              "order for the change to take place."));
        box.exec();
    }
    settings.SetAPIType(type);
}

void CPreferencesDialog::OnSave()
{
    const std::shared_ptr<IEngineSettings> settings = IEngineHost::Get().GetEngineSettings();
    if (settings)
        SaveApiType(*settings);

    CShaderEditController* editor = CShaderEditController::GetController();
    Settings::SCompiler compiler;
    compiler.CompilerSelection = ui->compilerCombo->currentIndex();
    compiler.GLSLES = ui->compilerPath->text().toUtf8().toStdString();
    editor->SetCompilerSettings(compiler, c_compilerPathAndSelection);
    Settings::SEditor editorSettings;
    editorSettings.CloseTabsMiddleMouse = ui->closeTabsWithMiddleMouse->isChecked();
    editor->SetEditorSettings(editorSettings, c_closeTabsMiddleMouse);

    if (settings)
    {
        // The index compile requests and effect validation choose their compiler by; the
        // custom entry compiles with the default configuration and the path above.
        settings->SetSelectedCompilerIndex(compiler.CompilerSelection);
        settings->SetPathTexToolGUI(ui->pathToLumaforge->text().toUtf8().toStdString());
        settings->OverideKivFPS(ui->overrideKIVCheckbox->isChecked());
        settings->SetAnimationInterval(unsigned(ui->animationFPSSpinbox->value()));
        settings->SetGridColourA(OpaqueArgb(m_gridColourA->GetColour()));
        settings->SetGridColourB(OpaqueArgb(m_gridColourB->GetColour()));
        settings->SetDrawLightsAndCameras(ui->drawLightsAndCamsCheckbox->isChecked());
    }
    IEngineHost::Get().UpdateHelperObjects();

    // Only a colour read from the scene open now goes back to it, and only when it was
    // changed: the swatch holds 8 bits a channel, the scene more.
    CScene* scene = IEngineHost::Get().GetScene();
    if (scene && scene == m_backgroundScene && m_backgroundColour->GetColour() != m_loadedBackground)
    {
        const QColor colour = m_backgroundColour->GetColour();
        scene->SetBackgroundColour(
            MOXTVec3(float(colour.redF()), float(colour.greenF()), float(colour.blueF())));
    }
}
