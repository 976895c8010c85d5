#pragma once

#include "shader_editor/HighlightingRule.h"
#include "shader_editor/SyntaxMode.h"

#include <QFont>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTextCharFormat>

class CShaderHighlightEngine;

/** Per mode, the highlighting rules keyed by rule name. */
using SyntaxRulesTable = QMap<ESyntaxMode::Type, QMap<QString, HighlightingRule>>;

/** Which stored settings of the editor colours a save writes. */
struct SStoredColourFields
{
    /** Attributes of a rule, each a key of its own in the store. */
    enum : unsigned
    {
        eForeground = 0x1,
        eBackground = 0x2,
        eBold = 0x4,
        eUnderline = 0x8
    };
    bool fontFace = false;
    bool fontSize = false;
    /** Per mode and rule name, the attribute bits to write. */
    QMap<ESyntaxMode::Type, QMap<QString, unsigned>> rules;

    bool isEmpty() const { return !fontFace && !fontSize && rules.isEmpty(); }
};

/**
 * Process-wide keeper of how shader text is coloured: the rules of every
 * language mode, the fixed comment, number and preprocessor formats and the
 * editor font. Built from the default rules overlaid with the colours and font
 * of the editor's preferences store (read once, at creation); written back by
 * savePreferences.
 */
class CShaderHighlightController : public QObject
{
    Q_OBJECT

public:
    /** The controller, created on the first call; the editor's store name
     * (CShaderEditController::SetAppName) must be set before that. */
    static CShaderHighlightController* GetController();

    /** Clears *table and fills it with the default rules; also resets this
     * controller's fixed formats to their defaults. */
    void getDefaultRulesTable(SyntaxRulesTable* table);

    /** Overlays the stored font and rule attributes; emits nothing. */
    void LoadPreferences();
    /** Writes the font and every rule's attributes, emitting
     * SyntaxColoursChanged; does nothing when the store cannot be read. */
    void savePreferences();
    /** Writes only the named fields, as the controller holds them now, and emits
     * SyntaxColoursChanged; does nothing (no save, no signal) when none is named or when
     * the store cannot be read. */
    void savePreferences(const SStoredColourFields& fields);

    /** "Menlo", 10 point, falling back to the system's fixed-pitch font where Menlo is
     *  not installed. */
    QFont DefaultFont() const;
    const QFont& Font() const { return m_font; }

    /** Replaces the format of a rule, creating it (without patterns) when
     * absent. Neither saves nor signals. */
    void setRuleFormat(ESyntaxMode::Type mode, const QString& ruleName, const QTextCharFormat& format);
    /** A copy of the mode's rules; empty for a mode without rules. */
    QMap<QString, HighlightingRule> getSyntaxRules(const ESyntaxMode::Type& mode) const;
    const SyntaxRulesTable& getSyntaxRulesTable() const { return m_syntaxRules; }

signals:
    void SyntaxColoursChanged();
    void FontChanged(QFont font);

public slots:
    /** Takes the font and announces it; nothing is saved. */
    void OnSetFont(const QFont& font);

private:
    // The highlighting engine reads the fixed formats directly.
    friend class CShaderHighlightEngine;

    CShaderHighlightController();
    ~CShaderHighlightController() override = default;
    CShaderHighlightController(const CShaderHighlightController&) = delete;
    CShaderHighlightController& operator=(const CShaderHighlightController&) = delete;

    /** The settings every full save writes: the font and each rule's four attributes. */
    SStoredColourFields allStoredFields() const;

    QFont m_font;
    QTextCharFormat m_commentFormat;
    QTextCharFormat m_numberFormat;
    QTextCharFormat m_preprocessorFormat;
    SyntaxRulesTable m_syntaxRules;
};
