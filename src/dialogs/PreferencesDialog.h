#pragma once

#include "engine/EAPIType.h"

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QDialog>

#include <memory>
#include <string>

class CEditorColoursPreferencesWidget;
class CEditorPreferencesWidget;
class CScene;
class ColourSelectButton;
class IEngineSettings;
class Ui_PreferencesDialog;

/**
 * The application's preferences on four tabs: "General" (middle-click closing of editor
 * tabs, the texture tool's path, the animation rate override, the API type, the offline
 * compiler and its path), "Viewport" (background colour of the open scene, grid colours,
 * light and camera symbols) and the shader editor's settings and colours pages. Built once
 * with the main window and shown modally again and again; every showing reloads the
 * controls from the settings as they are then. OK writes the editor settings page, this
 * dialog's settings and the colours page, in that order, each only what the user changed from
 * what the showing loaded (OK without a change writes nothing), and closes the dialog once they
 * are stored; when the preferences file cannot be written it says why and stays open with the
 * edits, for another OK. A listed compiler shows the program beside this MOXKalmir, which it
 * runs. A custom compiler path given that names no executable file is said at OK, with its
 * program and why, before anything is saved. Cancel, Escape and the window's close
 * button drop every page's pending edits. The application settings and the open scene are the
 * engine host's; the editor settings are the shader editor controller's.
 */
class CPreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CPreferencesDialog(QWidget* parent = nullptr);
    ~CPreferencesDialog() override;

    /** A swatch button with the dialog as parent, named name, 30 x 24 pixels. */
    ColourSelectButton* CreateColourButton(const char* name);

signals:
    void CloseWithMiddleMouseChanged(bool enabled);
    void Save();

public slots:
    /** Saves every page; closes the dialog only when the preferences file took them. */
    void accept() override;
    /** Drops every page's pending edits and closes the dialog. */
    void reject() override;
    void OnSave();
    void OnOverrideKIVFPS(bool on);
    void OnBrowseLumaforge();
    void onCompilerComboIndexChanged(int index);
    void slt_browseCompilerPath();
    void slt_compilerPathChanged(QString text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateUI();
    void ConnectUI();
    /** Fills every control from the settings, the editor controller and the open scene. */
    void LoadSettings();
    void LoadApiType(EAPIType type);
    /** The checked API radio button's type; false when none is checked. */
    bool CheckedApiType(EAPIType* type) const;
    /** The API choice saved: a change asks for a restart first. */
    void SaveApiType(IEngineSettings& settings);
    /** The compiler path OK saves: the field's text taken as the user gave it
     *  (absoluteCompilerPath); the saved path, untouched, when the field holds it or when the
     *  listed entry shown at this showing's load is still chosen. */
    QString CompilerPathToSave() const;
    /** Whether OK may save the compiler choice: true unless "Custom Compiler", chosen or given
     *  another path in this showing, names a program that cannot start and the user, asked with
     *  its path and why, goes back to the dialog. */
    bool CompilerChoiceConfirmed();

    std::unique_ptr<Ui_PreferencesDialog> ui;
    CEditorPreferencesWidget* m_editorSettings = nullptr;
    CEditorColoursPreferencesWidget* m_editorColours = nullptr;
    ColourSelectButton* m_backgroundColour = nullptr;
    ColourSelectButton* m_gridColourA = nullptr;
    ColourSelectButton* m_gridColourB = nullptr;
    /** The scene whose background the button shows, read at the last load; null when none
     *  was open. OK writes the colour back only to that scene. */
    CScene* m_backgroundScene = nullptr;
    /** The colour the button showed for that scene. */
    QColor m_loadedBackground;
    /** The compiler entry the last load showed. */
    int m_shownCompilerEntry = -1;
    /** The entry whose path the path field shows now. */
    int m_pathEntry = -1;
    /** The custom entry's path while a listed entry is shown: the stored one, or the one the
     *  user typed before choosing a listed entry. */
    QString m_customPath;
    /** What the last load showed of the settings OK writes only when changed. */
    struct SShown
    {
        bool closeTabsMiddleMouse = true;
        std::string compilerPath;  // as stored
        bool fromSettings = false; // the rest was read from the application settings
        QString texToolPath;
        int animationRate = 0;
        bool overrideKivFps = false;
        bool drawLightsAndCameras = false;
        QColor gridColourA;
        QColor gridColourB;
    } m_shown;
};
