#pragma once

#include "shader_editor/EditorSettings.h"

#include <QColor>
#include <QString>
#include <QWidget>

class ColourSelectButton;
class Ui_EditorSettingsWidget;

/**
 * The editor page of the application's preferences: tab size, tabs as spaces, cursor-word
 * matching and find-result highlighting with their background colours. The controls show a
 * copy of the editor controller's settings taken by LoadSettings (at construction, and again
 * whenever the owner reloads the page); OnSave writes back only the fields whose controls
 * now hold another value than the page showed, so an OK without a change writes nothing.
 */
class CEditorPreferencesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CEditorPreferencesWidget(QWidget* parent = nullptr);
    ~CEditorPreferencesWidget() override;

    /** Copies the controller's editor settings into the page and its controls. */
    void LoadSettings();

signals:
    // Emitted only to fill the page's own controls.
    void TreatTabsAsSpacesChanged(bool enabled);
    void TabSizeChanged(QString tabSize);
    void MatchCursorChanged(bool enabled);
    void CusorMatchColChanged(QColor colour);
    void HighlightFindResultsChanged(bool enabled);
    void FindResultColChanged(QColor colour);

public slots:
    /** Writes the fields the user changed through the editor controller, with the mask of
     *  those fields alone; nothing at all (no save, no signal) when none changed. */
    void OnSave();
    void OnRetranslate();

private:
    void CreateUI();
    static ColourSelectButton* CreateColourButton(const char* name);
    /** The page's settings as the controls hold them, into *edited; returns the controller's
     *  field bits of those that differ from what the page showed. */
    uint EditedFields(Settings::SEditor* edited) const;

    Ui_EditorSettingsWidget* m_pUi = nullptr;
    Settings::SEditor m_settings;
};
