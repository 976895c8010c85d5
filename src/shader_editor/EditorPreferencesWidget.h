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
 * whenever the owner reloads the page); OnSave writes every field of that copy back, the
 * shown ones as the controls hold them.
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
    /** Writes the controls back through the editor controller (every field but none). */
    void OnSave();
    void OnRetranslate();

private:
    void CreateUI();
    static ColourSelectButton* CreateColourButton(const char* name);

    Ui_EditorSettingsWidget* m_pUi = nullptr;
    Settings::SEditor m_settings;
};
