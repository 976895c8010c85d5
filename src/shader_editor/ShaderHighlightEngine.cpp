/*
 * Turns one line of shader text into an ordered list of formats plus the state the next line
 * starts from. A line of code passes through numbers, language patterns, preprocessor and comments
 * in that order, and because later ranges win, a keyword inside a comment ends up in the comment
 * colour. The passes append through a shared pointer to the result being built, which is set on
 * entry and has to be cleared before each return. A second walk, without colouring, computes the
 * same end state and must keep to the same comment and section rules.
 */
#include "shader_editor/ShaderHighlightEngine.h"

#include "shader_editor/ShaderHighlightController.h"

namespace
{
const QString c_commentOrigin = QStringLiteral("comment");
const QString c_numberOrigin = QStringLiteral("number");
const QString c_preprocessorOrigin = QStringLiteral("preprocessor");

// ASCII only, matching what \b treats as a word character in a QRegularExpression without Unicode
// properties. PlainWord and SplitWords both rely on this, so that a word lookup finds what the
// expression would.
bool IsWordCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// The word of a pattern "\bword\b" made only of word characters, or an empty string.
QString PlainWord(const QString& pattern)
{
    // Five is the shortest possible match, one character between two \b markers. For "\bint\b", 7
    // characters, the middle is the 3 characters from index 2, "int". Anything but word characters
    // there sends the pattern to the regular expressions.
    if (pattern.size() < 5 || !pattern.startsWith(QLatin1String("\\b")) ||
        !pattern.endsWith(QLatin1String("\\b")))
        return QString();
    const QString word = pattern.mid(2, pattern.size() - 4);
    for (QChar c : word)
        if (!IsWordCharacter(c))
            return QString();
    return word;
}

QString Origin(ESyntaxMode::Type mode, const QString& rule)
{
    return QString::fromUtf8(ESyntaxMode::names[mode]) + QLatin1Char(':') + rule;
}

int StartingState(int previousState)
{
    // -1 is what Qt reports for a block without a state. With all its bits set, it would otherwise
    // read as inside both a comment and a code section.
    return previousState == -1 ? CShaderHighlightEngine::Normal : previousState;
}
} // namespace

// The source is held by reference and must outlive the engine. The number expression needs word
// boundaries on both sides: "1.5f" matches whole, while "2f" and the 3 of "vec3" do not match.
CShaderHighlightEngine::CShaderHighlightEngine(const CShaderHighlightController& source)
    : m_source(source), m_number(QStringLiteral("\\b([0-9]+(\\.[0-9]+f?)?)\\b"))
{
}

CShaderHighlightEngine::SBlockResult
CShaderHighlightEngine::highlightBlock(const QString& text, int previousState, ESyntaxMode::Type mode)
{
    SBlockResult result;
    m_result = &result;
    m_blockLength = text.size();

    if (mode == ESyntaxMode::PlainText || mode == ESyntaxMode::JEX3)
    {
        const auto plain = m_source.m_syntaxRules.constFind(ESyntaxMode::PlainText);
        QTextCharFormat format;
        if (plain != m_source.m_syntaxRules.cend())
        {
            const auto rule = plain.value().constFind(QStringLiteral("Text"));
            if (rule != plain.value().cend())
                format = rule.value().format;
        }
        Apply(0, text.size(), format, Origin(ESyntaxMode::PlainText, QStringLiteral("Text")));
        m_result = nullptr;
        return result;
    }

    int state = StartingState(previousState);
    bool code = true;
    ESyntaxMode::Type ruleMode = mode;
    // JEX2 text switches language by section. From state 1, a line with the opening marker ends in
    // 1 | 4 = 5, the lines after it are coloured as GLSL, and the closing marker restores 1.
    // Marker lines return without ranges and skip the comment pass, so an open comment carries
    // over unchanged.
    if (mode == ESyntaxMode::JEX2)
    {
        if (state & InCodeSection)
        {
            if (text.contains(QLatin1String("[/GLSL_CODE]")))
            {
                result.stateSet = true;
                result.state = state & ~InCodeSection;
                m_result = nullptr;
                return result;
            }
            ruleMode = ESyntaxMode::GLSL;
        }
        else
        {
            if (text.contains(QLatin1String("[GLSL_CODE]")))
            {
                result.stateSet = true;
                result.state = state | InCodeSection;
                m_result = nullptr;
                return result;
            }
            code = false;
        }
    }

    if (code)
        highlightNumbers(text);
    highlightPatterns(text, ruleMode);
    if (code)
        highlightPreprocessor(text);
    highlightSubstrComment(text, 0, !code, &state);

    result.stateSet = true;
    result.state = state;
    m_result = nullptr;
    return result;
}

CShaderHighlightEngine::SBlockResult
CShaderHighlightEngine::StateOnly(const QString& text, int previousState, ESyntaxMode::Type mode) const
{
    SBlockResult result;
    if (mode == ESyntaxMode::PlainText || mode == ESyntaxMode::JEX3)
        return result;
    int state = StartingState(previousState);
    result.stateSet = true;
    // Mirrors the section handling of highlightBlock: only the marker that matters in the current
    // state is looked for, and a line holding it returns before the comment walk.
    if (mode == ESyntaxMode::JEX2)
    {
        const bool inCode = state & InCodeSection;
        if (text.contains(inCode ? QLatin1String("[/GLSL_CODE]") : QLatin1String("[GLSL_CODE]")))
        {
            result.state = inCode ? state & ~InCodeSection : state | InCodeSection;
            return result;
        }
    }
    // The comment pass's markers in order: the first of "//" and "/*" outside a comment, then
    // the "*/" that ends it.
    int at = 0;
    while (true)
    {
        if (!(state & InComment))
        {
            // One walk over the slashes finds whichever comes first: looking for each marker
            // over the rest of the line would read a line of megabytes twice, and again after
            // every comment closed in it.
            int opening = -1;
            for (int slash = text.indexOf(QLatin1Char('/'), at); slash >= 0 && slash + 1 < text.size();
                 slash = text.indexOf(QLatin1Char('/'), slash + 1))
            {
                const QChar next = text.at(slash + 1);
                if (next == QLatin1Char('/'))
                    break;
                if (next == QLatin1Char('*'))
                {
                    opening = slash;
                    break;
                }
            }
            if (opening < 0)
                break;
            state |= InComment;
            at = opening + 2;
        }
        const int closing = text.indexOf(QLatin1String("*/"), at);
        if (closing < 0)
            break;
        state &= ~InComment;
        at = closing + 2;
    }
    result.state = state;
    return result;
}

void CShaderHighlightEngine::highlightNumbers(const QString& text)
{
    QRegularExpressionMatchIterator it = m_number.globalMatch(text);
    while (it.hasNext())
    {
        const QRegularExpressionMatch match = it.next();
        Apply(match.capturedStart(), match.capturedLength(), m_source.m_numberFormat, c_numberOrigin);
    }
}

void CShaderHighlightEngine::highlightPatterns(const QString& text, const ESyntaxMode::Type& mode)
{
    const auto modeRules = m_source.m_syntaxRules.constFind(mode);
    if (modeRules == m_source.m_syntaxRules.cend())
        return;
    const QVector<SCompiledRule>& compiled = CompiledRules(mode, modeRules.value());
    SplitWords(text);

    // CompiledRules follows the table, so both walk the rules in name order.
    auto rule = modeRules.value().cbegin();
    for (const SCompiledRule& entry : compiled)
    {
        // The format comes from the live table, so a colour change needs no recompiling. The name
        // order also decides overlaps: with the default names, Types is applied after Keywords,
        // and Keywords after Builtins.
        const QTextCharFormat& format = rule.value().format;
        ++rule;
        if (!entry.words.isEmpty())
        {
            for (int i = 0; i < m_words.size(); ++i)
                if (entry.words.contains(m_words[i]))
                    Apply(m_wordStarts[i], m_words[i].size(), format, entry.origin);
        }
        for (const QRegularExpression& expression : entry.expressions)
        {
            QRegularExpressionMatchIterator it = expression.globalMatch(text);
            while (it.hasNext())
            {
                const QRegularExpressionMatch match = it.next();
                Apply(match.capturedStart(), match.capturedLength(), format, entry.origin);
            }
        }
    }
}

void CShaderHighlightEngine::highlightPreprocessor(const QString& text)
{
    // The first # counts wherever it stands in the line: in "  #define A 1" the range starts at 2
    // and covers the remaining 11 characters.
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        Apply(hash, text.size() - hash, m_source.m_preprocessorFormat, c_preprocessorOrigin);
}

void CShaderHighlightEngine::highlightSubstrComment(const QString& text, int position, bool sectionText,
                                                    int* state)
{
    const QTextCharFormat& format = m_source.m_commentFormat;
    int opening = 0;
    int searchClose = 0;
    if (!(*state & InComment))
    {
        // Whichever marker comes first opens the comment: a "//" inside a block
        // comment ("/* see http://host */") does not hide the block comment's end.
        const int line = text.indexOf(QLatin1String("//"));
        opening = text.indexOf(QLatin1String("/*"));
        if (line >= 0 && (opening < 0 || line < opening))
        {
            Apply(position + line, m_blockLength - (position + line), format, c_commentOrigin);
            highlightSubstrComment(text.left(line), position, sectionText, state);
            return;
        }
        if (opening < 0)
            return;
        // The "/" of "/*" cannot also close it: "/*/" stays open.
        searchClose = opening + 2;
    }

    *state |= InComment;
    const int closing = text.indexOf(QLatin1String("*/"), searchClose);
    if (closing >= 0)
    {
        const int end = closing + 2;
        *state &= ~InComment;
        highlightSubstrComment(text.mid(end), position + end, sectionText, state);
        Apply(position + opening, end - opening, format, c_commentOrigin);
    }
    else
    {
        Apply(position + opening, text.size() - opening, format, c_commentOrigin);
    }
}

const QVector<CShaderHighlightEngine::SCompiledRule>&
CShaderHighlightEngine::CompiledRules(ESyntaxMode::Type mode, const QMap<QString, HighlightingRule>& rules)
{
    // Holds one entry per rule in name order, even for a rule without patterns: highlightPatterns
    // steps through the table in parallel and would otherwise pair formats with the wrong rule.
    QVector<SCompiledRule>& compiled = m_compiled[mode];

    bool current = compiled.size() == rules.size();
    if (current)
    {
        int i = 0;
        for (auto rule = rules.cbegin(); rule != rules.cend() && current; ++rule, ++i)
        {
            SCompiledRule& entry = compiled[i];
            if (entry.name != rule.key() || entry.patterns != rule.value().patterns)
                current = false;
            else
                entry.patterns = rule.value().patterns; // share, so later comparisons are quick
        }
    }
    if (current)
        return compiled;

    compiled.clear();
    for (auto rule = rules.cbegin(); rule != rules.cend(); ++rule)
    {
        SCompiledRule entry;
        entry.name = rule.key();
        entry.origin = Origin(mode, rule.key());
        entry.patterns = rule.value().patterns;
        for (const QString& pattern : entry.patterns)
        {
            const QString word = PlainWord(pattern);
            if (!word.isEmpty())
                entry.words.insert(word);
            else
            {
                QRegularExpression expression(pattern);
                expression.optimize();
                entry.expressions.append(expression);
            }
        }
        compiled.append(entry);
    }
    return compiled;
}

void CShaderHighlightEngine::SplitWords(const QString& text)
{
    // The two lists run in parallel: "float4 x1;" gives the starts 0 and 7 with the words "float4"
    // and "x1".
    m_words.clear();
    m_wordStarts.clear();
    const int length = text.size();
    int i = 0;
    while (i < length)
    {
        if (!IsWordCharacter(text[i]))
        {
            ++i;
            continue;
        }
        const int start = i;
        while (i < length && IsWordCharacter(text[i]))
            ++i;
        m_wordStarts.append(start);
        m_words.append(text.mid(start, i - start));
    }
}

void CShaderHighlightEngine::Apply(int start, int length, const QTextCharFormat& format,
                                   const QString& origin)
{
    // Without a block under way there is no result to append to, so a pass called on its own,
    // outside highlightBlock, adds nothing.
    if (length <= 0 || !m_result)
        return;
    m_result->ranges.append(SFormatRange{start, length, format, origin});
}
