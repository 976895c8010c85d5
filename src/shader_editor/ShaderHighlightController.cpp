/*
 * Holds the colours and font used to highlight shader text, as one process-wide object that fills
 * itself with built-in defaults and then lays stored preferences over them. The order is fixed:
 * the default table comes first, since loading edits the formats already in it. Callers then
 * change rules and font in memory, and a save writes the chosen fields from that same memory.
 * Loading and saving meet only in the stored keys, so both build rule keys with the same helper
 * and convert colours with a matching pair of functions.
 */
#include "shader_editor/ShaderHighlightController.h"

#include "prefs/MOXPreferences.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/SyntaxRuleLists.h"

#include <QBrush>
#include <QColor>

#include <string>

namespace
{
const int c_plainWeight = 50;
const int c_boldWeight = 75;

QTextCharFormat ColourFormat(const QColor& foreground, const QColor& background)
{
    QTextCharFormat format;
    format.setForeground(QBrush(foreground, Qt::SolidPattern));
    format.setBackground(QBrush(background, Qt::SolidPattern));
    return format;
}

// A colour format that also states plain weight and no underline.
QTextCharFormat PlainFormat(const QColor& foreground)
{
    QTextCharFormat format = ColourFormat(foreground, Qt::white);
    format.setFontWeight(c_plainWeight);
    format.setFontUnderline(false);
    return format;
}

// Patterns go into a set, so duplicates in the array collapse into one. Assigning the finished
// rule replaces any rule already held under that mode and name, patterns and format alike.
void insertRule(SyntaxRulesTable* table, const QString& name, ESyntaxMode::Type mode,
                const char* const* patterns, int count, const QTextCharFormat& format)
{
    HighlightingRule rule;
    for (int i = 0; i < count; ++i)
        rule.patterns.insert(QString::fromUtf8(patterns[i]));
    rule.format = format;
    (*table)[mode][name] = rule;
}

// Rule names whose stored attributes are read back, per mode.
QStringList StoredRuleNames(ESyntaxMode::Type mode)
{
    // These names have to match the ones getDefaultRulesTable inserts. LoadPreferences indexes the
    // table with them, so an unknown name would create a rule without patterns, while a rule left
    // out here would be written by a full save but not read back. JEX3 has no default rules and
    // gets the empty list.
    switch (mode)
    {
    case ESyntaxMode::PlainText:
        return {QStringLiteral("Text")};
    case ESyntaxMode::GLSL:
    case ESyntaxMode::HLSL:
    case ESyntaxMode::OpenCL:
    case ESyntaxMode::KVN_ray_tracing:
        return {QStringLiteral("Keywords"), QStringLiteral("Builtins"), QStringLiteral("Types")};
    case ESyntaxMode::JEX2:
        return {QStringLiteral("Keywords"), QStringLiteral("Values"), QStringLiteral("Tags")};
    case ESyntaxMode::JEX3:
        break;
    }
    return {};
}

// "Colours/" + mode name + rule name + "/" + attribute: no separator between
// mode and rule, as existing stores hold them.
std::string ColourKey(ESyntaxMode::Type mode, const QString& rule, const char* attribute)
{
    return std::string("Colours/") + ESyntaxMode::names[mode] + rule.toUtf8().toStdString() + "/" + attribute;
}

// The alpha byte is the top one, so opaque colours come out negative: opaque blue is 0xFF0000FF,
// stored as -16776961.
int ColourToInt(const QColor& colour)
{
    return static_cast<int>(colour.rgba());
}

// Reverses ColourToInt. fromRgba keeps the alpha byte, which fromRgb would replace with full
// opacity.
QBrush IntToBrush(int value)
{
    return QBrush(QColor::fromRgba(static_cast<QRgb>(value)), Qt::SolidPattern);
}

// LoadPreferences walks this list, so a new mode has to be added here before its stored colours
// are read.
const ESyntaxMode::Type c_allModes[] = {ESyntaxMode::PlainText,      ESyntaxMode::GLSL, ESyntaxMode::HLSL,
                                        ESyntaxMode::OpenCL,         ESyntaxMode::JEX2, ESyntaxMode::JEX3,
                                        ESyntaxMode::KVN_ray_tracing};
} // namespace

CShaderHighlightController* CShaderHighlightController::GetController()
{
    static CShaderHighlightController controller;
    return &controller;
}

CShaderHighlightController::CShaderHighlightController() : QObject(nullptr)
{
    qRegisterMetaType<ESyntaxMode::Type>("ESyntaxMode::Type");
    getDefaultRulesTable(&m_syntaxRules);
    LoadPreferences();
}

void CShaderHighlightController::getDefaultRulesTable(SyntaxRulesTable* table)
{
    table->clear();

    // These three formats state neither weight nor underline. Until something sets them, a save
    // records both as false, since an unset weight is not the bold one.
    const QTextCharFormat keywords = ColourFormat(QColor(0, 0, 255), Qt::white);
    const QTextCharFormat builtins = ColourFormat(QColor(200, 0, 0), Qt::white);
    const QTextCharFormat types = ColourFormat(QColor(96, 0, 96), Qt::white);
    const QString kw = QStringLiteral("Keywords");
    const QString bi = QStringLiteral("Builtins");
    const QString ty = QStringLiteral("Types");

    insertRule(table, kw, ESyntaxMode::GLSL, RX_GLSLESKeywords, RX_GLSLESNumKeywords, keywords);
    insertRule(table, bi, ESyntaxMode::GLSL, RX_GLSLESBuiltins, RX_GLSLESNumBuiltins, builtins);
    insertRule(table, ty, ESyntaxMode::GLSL, RX_GLSLESTypes, RX_GLSLESNumTypes, types);
    insertRule(table, kw, ESyntaxMode::KVN_ray_tracing, RX_KVNRAYKeywords, RX_KVNRAYNumKeywords, keywords);
    insertRule(table, bi, ESyntaxMode::KVN_ray_tracing, RX_KVNRAYBuiltins, RX_KVNRAYNumBuiltins, builtins);
    insertRule(table, ty, ESyntaxMode::KVN_ray_tracing, RX_KVNRAYTypes, RX_KVNRAYNumTypes, types);
    insertRule(table, kw, ESyntaxMode::HLSL, RX_HLSLKeywords, RX_HLSLNumKeywords, keywords);
    insertRule(table, bi, ESyntaxMode::HLSL, RX_HLSLBuiltins, RX_HLSLNumBuiltins, builtins);
    insertRule(table, ty, ESyntaxMode::HLSL, RX_HLSLTypes, RX_HLSLNumTypes, types);
    insertRule(table, kw, ESyntaxMode::OpenCL, RX_OPENCLKeywords, RX_OPENCLNumKeywords, keywords);
    insertRule(table, bi, ESyntaxMode::OpenCL, RX_OPENCLBuiltins, RX_OPENCLNumBuiltins, builtins);
    insertRule(table, ty, ESyntaxMode::OpenCL, RX_OPENCLTypes, RX_OPENCLNumTypes, types);

    const QColor jexBackground(251, 251, 251);
    insertRule(table, kw, ESyntaxMode::JEX2, RX_JEXKeywords, RX_JEXNumKeywords,
               ColourFormat(QColor(0, 0, 160), jexBackground));
    insertRule(table, QStringLiteral("Values"), ESyntaxMode::JEX2, RX_JEXValues, RX_JEXNumValues,
               ColourFormat(QColor(255, 0, 160), jexBackground));
    insertRule(table, QStringLiteral("Tags"), ESyntaxMode::JEX2, RX_JEXTags, RX_JEXNumTags,
               ColourFormat(QColor(0, 100, 180), QColor(244, 244, 244)));

    // The engine colours plain text as a whole with this rule's format and does not run the
    // pattern.
    const char* const anyCharacter[] = {"."};
    insertRule(table, QStringLiteral("Text"), ESyntaxMode::PlainText, anyCharacter, 1,
               PlainFormat(Qt::black));

    // These three stay outside the table, so neither loading nor saving preferences touches them.
    m_commentFormat = PlainFormat(QColor(0, 108, 0));
    m_numberFormat = PlainFormat(QColor(0, 80, 160));
    m_preprocessorFormat = PlainFormat(QColor(96, 96, 96));
}

void CShaderHighlightController::LoadPreferences()
{
    MOXPreferences store(CShaderEditController::getAppName(), MOXPreferences::eUser);
    std::string error;
    // A store that cannot be read fails every query below, which keeps the defaults.
    store.load(error, true);

    // The font restarts from the default, not from m_font, so a reload drops an unsaved font
    // choice. Rule formats below restart from the current table, so there an unsaved change
    // survives where the store has no key for it.
    QFont font = DefaultFont();
    std::string family;
    if (store.getValue("Editor/FontFace", &family) == MOXPreferences::eSuccess)
        font.setFamily(QString::fromUtf8(family.c_str()));
    int size = 0;
    // QFont refuses sizes of 0 or less; checking first spares its warning.
    if (store.getValue("Editor/FontSize", &size) == MOXPreferences::eSuccess && size > 0)
        font.setPointSize(size);
    m_font = font;

    for (ESyntaxMode::Type mode : c_allModes)
    {
        for (const QString& rule : StoredRuleNames(mode))
        {
            // Works on a copy and overlays the four attributes one by one, so a store holding only
            // some of the keys changes just those and leaves the rest of the format alone.
            QTextCharFormat format = m_syntaxRules[mode][rule].format;
            int colour = 0;
            if (store.getValue(ColourKey(mode, rule, "Foreground"), &colour) == MOXPreferences::eSuccess)
                format.setForeground(IntToBrush(colour));
            if (store.getValue(ColourKey(mode, rule, "Background"), &colour) == MOXPreferences::eSuccess)
                format.setBackground(IntToBrush(colour));
            bool flag = false;
            if (store.getValue(ColourKey(mode, rule, "Bold"), &flag) == MOXPreferences::eSuccess)
                format.setFontWeight(flag ? c_boldWeight : c_plainWeight);
            if (store.getValue(ColourKey(mode, rule, "Underline"), &flag) == MOXPreferences::eSuccess)
                format.setUnderlineStyle(flag ? QTextCharFormat::SingleUnderline
                                              : QTextCharFormat::NoUnderline);
            m_syntaxRules[mode][rule].format = format;
        }
    }
}

void CShaderHighlightController::savePreferences()
{
    savePreferences(allStoredFields());
}

SStoredColourFields CShaderHighlightController::allStoredFields() const
{
    SStoredColourFields fields;
    fields.fontFace = true;
    fields.fontSize = true;
    const unsigned all = SStoredColourFields::eForeground | SStoredColourFields::eBackground |
                         SStoredColourFields::eBold | SStoredColourFields::eUnderline;
    // Walks the live table rather than StoredRuleNames, so rules added through setRuleFormat are
    // written too. Each gets all four bits, 0x1 + 0x2 + 0x4 + 0x8 = 0xF.
    for (auto mode = m_syntaxRules.cbegin(); mode != m_syntaxRules.cend(); ++mode)
        for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule)
            fields.rules[mode.key()][rule.key()] = all;
    return fields;
}

void CShaderHighlightController::savePreferences(const SStoredColourFields& fields)
{
    if (fields.isEmpty())
        return;
    MOXPreferences store(CShaderEditController::getAppName(), MOXPreferences::eUser);
    std::string error;
    if (!store.load(error, true))
        return;

    for (auto mode = fields.rules.cbegin(); mode != fields.rules.cend(); ++mode)
    {
        for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule)
        {
            // value() reads without inserting. A mode or rule name the table lacks yields a
            // default-constructed format, and the requested attributes are then written from that.
            const QTextCharFormat format = m_syntaxRules.value(mode.key()).value(rule.key()).format;
            // Each bit guards one key: a mask of 0x5 writes Foreground and Bold and sets nothing
            // for Background or Underline.
            const unsigned which = rule.value();
            if (which & SStoredColourFields::eForeground)
                store.setValue(ColourKey(mode.key(), rule.key(), "Foreground"),
                               ColourToInt(format.foreground().color()));
            if (which & SStoredColourFields::eBackground)
                store.setValue(ColourKey(mode.key(), rule.key(), "Background"),
                               ColourToInt(format.background().color()));
            // Only the exact bold weight counts as bold; any other weight is stored as false and
            // comes back as the plain weight.
            if (which & SStoredColourFields::eBold)
                store.setValue(ColourKey(mode.key(), rule.key(), "Bold"),
                               format.fontWeight() == c_boldWeight);
            if (which & SStoredColourFields::eUnderline)
                store.setValue(ColourKey(mode.key(), rule.key(), "Underline"), format.fontUnderline());
        }
    }

    emit SyntaxColoursChanged();

    if (fields.fontFace)
        store.setValue("Editor/FontFace", m_font.family().toUtf8().toStdString());
    if (fields.fontSize)
        store.setValue("Editor/FontSize", m_font.pointSize());
    store.save(false);
}

QFont CShaderHighlightController::DefaultFont() const
{
    QFont font(QStringLiteral("Menlo"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    return font;
}

void CShaderHighlightController::OnSetFont(const QFont& font)
{
    // The member is set before the signal goes out, so a listener that calls Font() already sees
    // the new font. The signal is sent even when the font is unchanged.
    m_font = font;
    // A family the system lacks ("Menlo" outside macOS) falls back to its fixed-pitch font,
    // not to a proportional one; the family itself is kept, and stored as chosen.
    m_font.setStyleHint(QFont::Monospace);
    emit FontChanged(m_font);
}

void CShaderHighlightController::setRuleFormat(ESyntaxMode::Type mode, const QString& ruleName,
                                               const QTextCharFormat& format)
{
    // Only the format changes; the patterns stay, so the engine can go on using its compiled
    // patterns and picks up the new colours at the next block.
    m_syntaxRules[mode][ruleName].format = format;
}

QMap<QString, HighlightingRule>
CShaderHighlightController::getSyntaxRules(const ESyntaxMode::Type& mode) const
{
    return m_syntaxRules.value(mode);
}
