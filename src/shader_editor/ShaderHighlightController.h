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

    QFont m_font;
    QTextCharFormat m_commentFormat;
    QTextCharFormat m_numberFormat;
    QTextCharFormat m_preprocessorFormat;
    SyntaxRulesTable m_syntaxRules;
};
