#pragma once

#include "shader_editor/ShaderHighlightController.h"
#include "shader_editor/SyntaxMode.h"

#include <QFont>
#include <QHash>
#include <QPair>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>

class ColourSelectButton;
class Ui_EditorColoursWidget;

/**
 * The editor colours page of the application's preferences: the editor font and, per rule
 * of every language mode, foreground and background colours, bold and underline, with a
 * one-line sample. Edits stay on the page until OnSave hands them to the highlight
 * controller (which saves them and re-colours every editor) or onReject drops them and shows
 * the stored values again; the controller is not touched before OnSave. OnSave hands over
 * and writes only the font parts and rule attributes whose value the user changed from what
 * the page showed: without a change it writes nothing and announces nothing.
 */
class CEditorColoursPreferencesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CEditorColoursPreferencesWidget(QWidget* parent = nullptr);
    ~CEditorColoursPreferencesWidget() override;

public slots:
    void OnSave();
    void onReject();
    void OnRetranslate();
    void OnOptionChanged();
    void slt_fontOptionChanged();
    void slt_resetDefaultFont();
    void slt_resetCurrentToDefault();
    void slt_syntaxTreeItemChanged();

private:
    /** A rule of a mode, chosen in the element tree. */
    struct SElement
    {
        ESyntaxMode::Type mode = ESyntaxMode::PlainText;
        QString rule;
    };

    void CreateUI();
    void ConnectUI();
    void LoadSettings();
    /** The tree's current rule; false while a mode row (or nothing) is current. */
    bool SelectedElement(SElement* element) const;
    /** The pending format of an element, else the controller's (empty when it has none). */
    QTextCharFormat ShownFormat(const SElement& element) const;
    void ShowFormat(const QTextCharFormat& format);
    /** Puts a font into the family and size controls (size limited to the list's 6 to 24). */
    void ShowFont(const QFont& font);
    /** The point size the size list shows for a font (its size limited to 6 to 24). */
    static int ShownSize(const QFont& font);
    /** The font parts and rule attributes whose pending value differs from what the page
     *  loaded; *font gets the font to apply, the loaded one's in the parts not changed. */
    SStoredColourFields ChangedFields(QFont* font) const;
    /** Shows the controller's font and makes it the pending one, at the size shown. */
    void ShowStoredFont();
    void redrawSampleText();

    QHash<ESyntaxMode::Type, QHash<QString, QTextCharFormat>> m_changedFormats;
    QFont m_selectedFont;
    /** The controller's font and rules as the page last loaded them. */
    QFont m_shownFont;
    SyntaxRulesTable m_shownRules;
    /** The family the family list shows for the one last put into it, and that one. */
    QPair<QString, QString> m_standIn;
    Ui_EditorColoursWidget* m_ui = nullptr;
    ColourSelectButton* m_foregroundButton = nullptr;
    ColourSelectButton* m_backgroundButton = nullptr;
};
