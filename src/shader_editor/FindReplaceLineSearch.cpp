#include "shader_editor/FindReplaceLineSearch.h"

#include "shader_editor/FindReplaceSearch.h"

#include <QTextBlock>

#include <algorithm>
#include <vector>

namespace
{
// What the whole-word test takes for a character of a word. Exactly what a regular expression's
// [^\W_] takes of a character of one UTF-16 unit, so an expression can make the same test.
bool IsWordCharacter(uint c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

QString Hex(int unit)
{
    return QStringLiteral("\\x%1").arg(unit, 4, 16, QLatin1Char('0'));
}

// The characters of a word written as a surrogate pair, as an alternation of expressions of two
// units: a class of high units and the class of low units that make a character of a word with
// each of them. A regular expression sees each unit alone, and a lone surrogate is not a
// character of a word, so [^\W_] passes such a character by. Built once: the table of the
// characters does not change.
const QString& PairWordCharacters()
{
    static const QString alternation = []
    {
        // Per high unit, the low units that make characters of a word with it, as ranges.
        const auto lowRanges = [](int high)
        {
            QString ranges;
            int start = -1;
            for (int low = 0xDC00; low <= 0xE000; ++low)
            {
                const bool word =
                    low < 0xE000 && IsWordCharacter(QChar::surrogateToUcs4(ushort(high), ushort(low)));
                if (word && start < 0)
                    start = low;
                if (!word && start >= 0)
                {
                    ranges += start == low - 1 ? Hex(start) : Hex(start) + QLatin1Char('-') + Hex(low - 1);
                    start = -1;
                }
            }
            return ranges;
        };
        // Neighbouring high units with the same low ranges (whole planes of ideographs) share one.
        struct SGroup
        {
            int first;
            int last;
            QString lows;
        };
        std::vector<SGroup> groups;
        for (int high = 0xD800; high <= 0xDBFF; ++high)
        {
            const QString lows = lowRanges(high);
            if (!groups.empty() && groups.back().last == high - 1 && groups.back().lows == lows)
                groups.back().last = high;
            else
                groups.push_back({high, high, lows});
        }
        QStringList alternatives;
        for (const SGroup& group : groups)
        {
            if (!group.lows.isEmpty())
                alternatives << QLatin1Char('[') + Hex(group.first) + QLatin1Char('-') + Hex(group.last) +
                                    QStringLiteral("][") + group.lows + QLatin1Char(']');
        }
        return alternatives.join(QLatin1Char('|'));
    }();
    return alternation;
}
} // namespace

CFindLineSearch::CFindLineSearch(const QString& text, const FindOptFlags& options)
    : m_text(text), m_regularExpression(HasOption(options, eFindRegularExpression)),
      m_expression(m_regularExpression ? CFindReplaceSearch::Expression(text, options) : QRegExp()),
      m_sensitivity(HasOption(options, eFindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive),
      m_wholeWord(HasOption(options, eFindWholeWord))
{
    // A pattern that does not parse matches nothing, though wrapped it might.
    if (m_regularExpression && m_wholeWord && m_expression.isValid())
        m_wholeWordExpressions = WholeWordExpressions(m_expression, QStringLiteral("[^\\W_]"));
}

QString CFindLineSearch::Line(const QTextBlock& block)
{
    QString line = block.text();
    line.replace(QChar::Nbsp, QLatin1Char(' '));
    return line;
}

bool CFindLineSearch::WordBefore(const QString& line, int position)
{
    if (position <= 0 || position > line.size())
        return false;
    const QChar c = line.at(position - 1);
    if (c.isLowSurrogate() && position >= 2 && line.at(position - 2).isHighSurrogate())
        return IsWordCharacter(QChar::surrogateToUcs4(line.at(position - 2), c));
    // A position inside a pair: the character before it is the pair.
    if (c.isHighSurrogate() && position < line.size() && line.at(position).isLowSurrogate())
        return IsWordCharacter(QChar::surrogateToUcs4(c, line.at(position)));
    return IsWordCharacter(c.unicode());
}

bool CFindLineSearch::InsidePair(const QString& line, int position)
{
    return position > 0 && position < line.size() && line.at(position - 1).isHighSurrogate() &&
           line.at(position).isLowSurrogate();
}

bool CFindLineSearch::WordAfter(const QString& line, int position)
{
    if (position < 0 || position >= line.size())
        return false;
    const QChar c = line.at(position);
    if (c.isHighSurrogate() && position + 1 < line.size() && line.at(position + 1).isLowSurrogate())
        return IsWordCharacter(QChar::surrogateToUcs4(c, line.at(position + 1)));
    if (c.isLowSurrogate() && position > 0 && line.at(position - 1).isHighSurrogate())
        return IsWordCharacter(QChar::surrogateToUcs4(line.at(position - 1), c));
    return IsWordCharacter(c.unicode());
}

// A regular expression as it is asked to match a whole word only: with a character that is not
// part of a word before it and none after it, so the engine itself passes over candidates that
// are not whole words and backs off to a shorter match at the same start when the longest one
// runs into a word. Left to a test after each candidate, a long candidate rejected again and
// again (a parenthesis after a name, on a line of thousands of calls) made a search of one long
// line take hours. The pattern is wrapped in a group that captures nothing, so its own groups and
// back references keep their numbers. The character before is tested again after the match (the
// expression cannot tell the low half of a pair from a character of its own).
CFindLineSearch::SWholeWordExpressions CFindLineSearch::WholeWordExpressions(const QRegExp& expression,
                                                                             const QString& notWordAfter)
{
    const QString inner = QStringLiteral("(?:") + expression.pattern() + QStringLiteral(")(?!") +
                          notWordAfter + QLatin1Char(')');
    return {QRegExp(QStringLiteral("^") + inner, expression.caseSensitivity()),
            QRegExp(QStringLiteral("[\\W_]") + inner, expression.caseSensitivity())};
}

void CFindLineSearch::Begin(const QString& line)
{
    m_line = &line;
    // Lines without a pair (nearly all) keep the quicker expressions.
    m_lineHasPairs = m_regularExpression && m_wholeWord &&
                     std::any_of(line.begin(), line.end(), [](QChar c) { return c.isHighSurrogate(); });
    if (m_lineHasPairs && !m_pairExpressionsBuilt && m_expression.isValid())
    {
        m_pairExpressions =
            WholeWordExpressions(m_expression, QStringLiteral("[^\\W_]|") + PairWordCharacters());
        m_pairExpressionsBuilt = true;
    }
}

int CFindLineSearch::Next(int offset, int& length)
{
    if (m_text.isEmpty() || !m_line)
        return -1;
    const QString& line = *m_line;
    while (offset <= line.length())
    {
        const int at = Candidate(offset, length);
        if (at < 0)
            return -1;
        if (m_wholeWord && (WordBefore(line, at) || WordAfter(line, at + length)))
        {
            // A whole word may start inside the rejected candidate or right after it, but never
            // right after a character of a word: on from the first place past its start that
            // follows none. No start is tried twice, so a long line of rejected candidates is
            // walked once.
            offset = at + 1;
            while (offset <= line.length() && WordBefore(line, offset))
                ++offset;
            continue;
        }
        // An empty match of a regular expression is stepped over. So is one that begins or ends
        // between the two units of a pair (the engine takes a unit for a character: "a." reaches
        // into the emoji after the a): replaced, it would leave half a character standing alone.
        if (length == 0 || InsidePair(line, at) || InsidePair(line, at + length))
        {
            offset = at + 1;
            continue;
        }
        return at;
    }
    return -1;
}

int CFindLineSearch::Candidate(int offset, int& length)
{
    const QString& line = *m_line;
    if (!m_regularExpression)
    {
        length = m_text.length();
        return line.indexOf(m_text, offset, m_sensitivity);
    }
    if (!m_wholeWord || !m_expression.isValid())
    {
        const int at = m_expression.indexIn(line, offset);
        length = m_expression.matchedLength();
        return at;
    }
    SWholeWordExpressions& expressions = m_lineHasPairs ? m_pairExpressions : m_wholeWordExpressions;
    if (offset == 0 && expressions.atStart.indexIn(line, 0) == 0)
    {
        length = expressions.atStart.matchedLength();
        return 0;
    }
    // The character before the match is matched too, so the search starts one earlier.
    const int before = expressions.afterBoundary.indexIn(line, std::max(offset - 1, 0));
    if (before < 0)
        return -1;
    length = expressions.afterBoundary.matchedLength() - 1;
    return before + 1;
}
