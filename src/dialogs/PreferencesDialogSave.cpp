#include "dialogs/PreferencesDialog.h"

#include "ui_PreferencesDialog.h"

#include "compilers/AvailableCompilers.h"
#include "compilers/ICompilerConfiguration.h"
#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "gui_common/ColourSelectButton.h"
#include "prefs/MOXPreferences.h"
#include "shader_editor/EditorColoursPreferencesWidget.h"
#include "shader_editor/EditorPreferencesWidget.h"
#include "shader_editor/ShaderEditController.h"

#include <QtCore/QDir>
#include <QtWidgets/QMessageBox>

// What OK writes: the API type, the compiler choice, the middle-click flag, the application
// settings, the guide objects and the open scene's background.

namespace
{
// Fields of the editor controller's records that this dialog owns.
constexpr uint c_compilerPath = 0x2;
constexpr uint c_compilerSelection = 0x80;
constexpr uint c_closeTabsMiddleMouse = 0x40;

uint32_t OpaqueArgb(const QColor& colour)
{
    return 0xFF000000u | (colour.rgb() & 0x00FFFFFFu);
}
} // namespace

QString CPreferencesDialog::CompilerPathToSave() const
{
    // A relative path typed now names the program it names now: a scene opened later changes the
    // folder. The path as saved, untouched, keeps its bytes; so does the path saved with the
    // listed entry saved, which runs its own program whatever the path.
    const QString typed = ui->compilerPath->text();
    const Settings::SCompiler& compiler = CShaderEditController::GetController()->CompilerSettings();
    const QString saved = QString::fromUtf8(compiler.GLSLES.c_str());
    const int entry = ui->compilerCombo->currentIndex();
    const bool listedAsShown =
        entry == m_shownCompilerEntry && entry < CompilerWisdom::availableCompilers().size();
    return typed == saved || listedAsShown ? saved : absoluteCompilerPath(typed);
}

bool CPreferencesDialog::CompilerChoiceConfirmed()
{
    // A list entry runs the program beside MOXKalmir, and an empty custom path the default
    // entry's: the user gave no path to check. A choice saved before and left as it was is not
    // asked about again at every OK; its compiles say what became of its program.
    const Settings::SCompiler& saved = CShaderEditController::GetController()->CompilerSettings();
    const int entry = ui->compilerCombo->currentIndex();
    const bool custom = entry >= CompilerWisdom::availableCompilers().size();
    const bool changed = entry != saved.CompilerSelection ||
                         ui->compilerPath->text() != QString::fromUtf8(saved.GLSLES.c_str());
    // Text of no word names no program to check; a quoted empty word ('' -O2) is a program of
    // no name, which cannot start.
    const QStringList command = compilerCommandLine(CompilerPathToSave());
    if (!custom || !changed || command.isEmpty())
        return true;
    const QString program = command.first();
    const QString problem = compilerStartProblem(program);
    if (problem.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Compiler Cannot Start"),
                    QStringLiteral("No compiler can start from \"%1\": %2.").arg(program, problem),
                    QMessageBox::Save | QMessageBox::Cancel, this);
    box.setInformativeText(QStringLiteral("Compiles with \"Custom Compiler\" will fail until a program is "
                                          "there. Save this path all the same?"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

void CPreferencesDialog::accept()
{
    // Nothing is saved before the user has seen what the compiler path names.
    if (!CompilerChoiceConfirmed())
        return;
    // The pages save through the shader editor's controllers, which keep the store's answer
    // to themselves; the store's record of failed saves tells whether any of them failed.
    const unsigned long failuresBefore = MOXPreferences::lastSaveFailure().serial;
    m_editorSettings->OnSave();
    OnSave();
    m_editorColours->OnSave();
    const MOXPreferences::SSaveFailure failure = MOXPreferences::lastSaveFailure();
    if (failure.serial == failuresBefore)
    {
        QDialog::accept();
        return;
    }

    // The dialog stays open with the edits, so that OK can try again once the cause is gone.
    const QString file = QDir::toNativeSeparators(QString::fromStdString(failure.file));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Preferences Not Saved"),
                    file.isEmpty()
                        ? QStringLiteral("The preferences could not be saved.")
                        : QStringLiteral("The preferences could not be saved to \"%1\".").arg(file),
                    QMessageBox::Ok, this);
    box.setInformativeText(QString::fromStdString(failure.reason) +
                           QStringLiteral("\n\nYour changes are in use until MOXKalmir quits, but the file "
                                          "still holds the old preferences. Correct the cause (for example, "
                                          "free some disk space), then press OK again to save them."));
    box.exec();
}

void CPreferencesDialog::reject()
{
    // Cancel, Escape and the window's close button all end here.
    m_editorColours->onReject();
    QDialog::reject();
}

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

    // Each setting is written only when the user changed it from what this showing loaded: an
    // untouched one keeps its bytes in the store, even where the control could not show it
    // exactly (a compiler number that names no entry, a rate beyond the spin box's range). The
    // comparison stays with the showing, so an OK again after a save that failed writes again.
    CShaderEditController* editor = CShaderEditController::GetController();
    Settings::SCompiler compiler;
    const int entry = ui->compilerCombo->currentIndex();
    compiler.CompilerSelection = entry;
    const QString path = CompilerPathToSave();
    compiler.GLSLES = path.toUtf8().toStdString();
    uint compilerFields = 0;
    if (entry != m_shownCompilerEntry)
        compilerFields |= c_compilerSelection;
    // A listed entry runs its own program whatever the path: the custom path stays stored for
    // the custom entry, to be shown and run when it is chosen again.
    const bool custom = entry >= CompilerWisdom::availableCompilers().size();
    if (custom && compiler.GLSLES != m_shown.compilerPath)
        compilerFields |= c_compilerPath;
    if (compilerFields)
        editor->SetCompilerSettings(compiler, compilerFields);
    // The editor's compiles run the choice shown from now on, as the scene's checks do.
    editor->m_compilerPath = CompilerWisdom::chosenCompilerPath(entry, path);
    if (ui->closeTabsWithMiddleMouse->isChecked() != m_shown.closeTabsMiddleMouse)
    {
        Settings::SEditor editorSettings;
        editorSettings.CloseTabsMiddleMouse = ui->closeTabsWithMiddleMouse->isChecked();
        editor->SetEditorSettings(editorSettings, c_closeTabsMiddleMouse);
    }

    if (settings)
    {
        // The index compile requests and effect validation choose their compiler by, kept with
        // the path above; the custom entry compiles with the default configuration and that path.
        settings->SetSelectedCompilerIndex(editor->CompilerSettings().CompilerSelection);
        const bool loaded = m_shown.fromSettings;
        if (!loaded || ui->pathToLumaforge->text() != m_shown.texToolPath)
            settings->SetPathTexToolGUI(ui->pathToLumaforge->text().toUtf8().toStdString());
        if (!loaded || ui->overrideKIVCheckbox->isChecked() != m_shown.overrideKivFps)
            settings->OverideKivFPS(ui->overrideKIVCheckbox->isChecked());
        if (!loaded || ui->animationFPSSpinbox->value() != m_shown.animationRate)
            settings->SetAnimationInterval(unsigned(ui->animationFPSSpinbox->value()));
        if (!loaded || m_gridColourA->GetColour() != m_shown.gridColourA)
            settings->SetGridColourA(OpaqueArgb(m_gridColourA->GetColour()));
        if (!loaded || m_gridColourB->GetColour() != m_shown.gridColourB)
            settings->SetGridColourB(OpaqueArgb(m_gridColourB->GetColour()));
        if (!loaded || ui->drawLightsAndCamsCheckbox->isChecked() != m_shown.drawLightsAndCameras)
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
