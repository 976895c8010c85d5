#include "shader_editor/LongLineLayout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVarLengthArray>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace
{
// How many pieces of long lines keep their layouts: those in view of a few views, and more.
constexpr size_t c_laidPieces = 48;

// Whether a character starts at position whatever comes before the two characters around it: it
// lies between two characters that no rule of grapheme clusters joins to anything (Latin, Greek,
// Cyrillic, Hebrew and Arabic letters, kana, CJK ideographs; no mark, joiner, regional indicator,
// jamo or UTF-16 pair), other than a CR and its LF.
bool SurelyStarts(const QString& text, int position)
{
    if (position <= 0 || position >= text.size())
        return true;
    const auto plain = [](ushort c)
    {
        return c < 0x300 || (c >= 0x370 && c <= 0x482) || (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A) ||
               (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x4E00 && c <= 0x9FFF);
    };
    const ushort before = text.at(position - 1).unicode();
    const ushort after = text.at(position).unicode();
    return plain(before) && plain(after) && !(before == '\r' && after == '\n');
}

// The first place from position on (up to to, where a character starts) where a character
// starts, known being such a place at or before position. Clusters are found whole from a place
// where one surely starts, at known or after it: looked for from an arbitrary place before, a run
// of flags (pairs of regional indicators) would be paired from the wrong half.
int CharacterStartFrom(const QString& text, int known, int position, int to)
{
    if (position >= to)
        return to;
    if (position <= known || SurelyStarts(text, position))
        return position;
    int from = position - 1;
    while (from > known && !SurelyStarts(text, from))
        --from;
    // A window after position large enough to hold the cluster there, grown while it is not.
    for (int window = 64;; window *= 4)
    {
        const int end = int(std::min<qint64>(text.size(), qint64(position) + window));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, end - from);
        finder.setPosition(position - from);
        if (finder.isAtBoundary())
            return position;
        const int next = finder.toNextBoundary();
        if (next < 0)
            return to;
        if (from + next < end || end >= to || end >= text.size())
            return std::min(to, from + next);
    }
}

// How far a cut looks for the characters that decide the script and direction of those around
// it; a cut whose deciding characters lie further off is not taken.
constexpr int c_contextReach = 64;

// How far a piece grows past its size to reach a cut that changes nothing: a run written against
// the line's direction, or of characters whose script and direction come from their neighbours,
// longer than that is cut all the same.
constexpr int c_pieceGrowth = 16 * CLongLineLayout::SLongText::c_piece;

// The code point at i (of a pair of UTF-16 units at either of them).
uint CodeAt(const QString& text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 1), c);
    return c.unicode();
}

// The bidirectional class of the character at i.
QChar::Direction DirectionAt(const QString& text, int i)
{
    return QChar::direction(CodeAt(text, i));
}

bool Embedding(QChar::Direction d)
{
    return d == QChar::DirLRE || d == QChar::DirLRO || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirPDF ||
           d == QChar::DirLRI || d == QChar::DirRLI || d == QChar::DirFSI || d == QChar::DirPDI;
}

bool Mark(uint ucs4)
{
    const QChar::Category category = QChar::category(ucs4);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// The script the character at i starts or goes on with in the text layout's itemizing, or
// Script_Common for one that takes the script of the characters before it (blanks, digits,
// punctuation, emoji, joiners) or of its base (a mark).
QChar::Script OwnScript(const QString& text, int i)
{
    const uint ucs4 = CodeAt(text, i);
    const QChar::Script script = QChar::script(ucs4);
    return script <= QChar::Script_Common || Mark(ucs4) ? QChar::Script_Common : script;
}

bool Blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Whether the script every character of text[p..] gets in a whole line is the one it gets in a
// piece starting at p (from) that ends at a later cut, and the same of text[from..p) in a piece
// ending at p. A character of no script of its own takes the script before it, or at the line's
// start the first one after it: a blank or digit after a word written right to left is shaped
// in that script's font. A tab is shaped as a tab whatever its script.
bool CutKeepsScripts(const QString& text, int from, int p)
{
    QChar::Script before = QChar::Script_Common;
    int beforeAt = -1;
    for (int i = p - 1; i >= std::max(0, p - c_contextReach) && beforeAt < 0; --i)
        if ((before = OwnScript(text, i)) != QChar::Script_Common)
            beforeAt = i;
    // The piece before the cut takes its last script for the characters after it, as the line
    // does; a piece of tabs alone has none and needs none.
    if (beforeAt < from)
        for (int i = from; i < p; ++i)
            if (text.at(i) != QLatin1Char('\t'))
                return false;
    const int reach = std::min(int(text.size()), p + c_contextReach);
    bool lead = false;
    for (int i = p; i < reach; ++i)
    {
        const QChar::Script script = OwnScript(text, i);
        if (script != QChar::Script_Common)
            return !lead || (beforeAt >= 0 && script == before);
        lead = lead || text.at(i) != QLatin1Char('\t');
    }
    // No script follows within reach: characters after the cut shaped as the line's, only when
    // there are none but tabs up to the line's end.
    return !lead && reach == text.size();
}

// Whether the characters on either side of a cut at p (a piece starting at from before it)
// resolve their directions alike in the whole line and in pieces laid out alone in the line's
// direction: the letters and numbers that decide the neutrals and numbers around the cut are the
// ones a piece's start and end stand for, a letter of the line's direction.
bool CutKeepsDirections(const QString& text, int from, int p, bool rightToLeft)
{
    QChar::Direction strong = QChar::DirON;
    QChar::Direction last = QChar::DirON;
    int i = p - 1;
    for (; i >= std::max(0, p - c_contextReach); --i)
    {
        const QChar::Direction d = DirectionAt(text, i);
        if (Embedding(d))
            return false;
        const bool number = d == QChar::DirEN || d == QChar::DirAN;
        const bool letter = d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL;
        if ((number || letter) && last == QChar::DirON)
            last = d;
        if (letter)
        {
            strong = d;
            break;
        }
    }
    if (strong == QChar::DirON)
    {
        // Nothing deciding within reach: the piece's own start stands as a letter of the line's
        // direction when it was cut so, or is the line's start.
        if (i >= from)
            return false;
        strong = rightToLeft ? QChar::DirR : QChar::DirL;
    }
    if (!rightToLeft)
        return strong == QChar::DirL && last != QChar::DirAN;
    if (strong == QChar::DirL)
        return false;
    if (strong == QChar::DirR)
        return true;
    // After an Arabic letter a number becomes an Arabic one, which takes no currency sign or
    // separator along: the piece after the cut, which starts as after a Hebrew letter, must
    // reach a letter before any number.
    const int reach = std::min(int(text.size()), p + c_contextReach);
    for (int j = p; j < reach; ++j)
    {
        const QChar::Direction d = DirectionAt(text, j);
        if (d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL)
            return true;
        if (d == QChar::DirEN || Embedding(d))
            return false;
    }
    return reach == text.size();
}

// Whether no pair of brackets the text layout matches in the whole line (an opening bracket
// and its closing one, the innermost open one taking a closing one) has one bracket before p,
// in the piece starting at from, and the other after it, where the directions of the text
// around them count: a matched pair takes the direction of the text inside it and before it,
// an unmatched bracket in a piece alone that of its neighbours. Only in a line of letters
// written right to left within reach of the pair can the two differ.
bool CutKeepsBrackets(const QString& text, int from, int p, bool rightToLeft)
{
    // The text layout matches no more than 63 brackets open at once.
    constexpr int c_depth = 63;
    struct SOpen
    {
        int at;
        uint closer;
    };
    QVarLengthArray<SOpen, c_depth> open;
    // The brackets open at p, below those opened after it.
    int before = -1;
    const int reach = std::min(int(text.size()), p + c_pieceGrowth);
    for (int i = from; i < reach; ++i)
    {
        if (i == p)
        {
            before = open.size();
            if (before == 0)
                return true;
        }
        const ushort c = text.at(i).unicode();
        const QChar::Category category = QChar::category(uint(c));
        if (category == QChar::Punctuation_Open && QChar::mirroredChar(c) != c)
        {
            if (open.size() >= c_depth)
                return true;
            open.append({i, QChar::mirroredChar(c)});
            continue;
        }
        if (category != QChar::Punctuation_Close)
            continue;
        int k = open.size() - 1;
        while (k >= 0 && open[k].closer != c)
            --k;
        if (k < 0)
            continue;
        if (i >= p && k < before)
        {
            // A pair across the cut: it counts where a letter written right to left stands
            // near it.
            if (rightToLeft)
                return false;
            for (int j = std::max(0, open[k].at - c_contextReach); j <= std::min(int(text.size()) - 1, i + c_contextReach); ++j)
            {
                const QChar::Direction d = DirectionAt(text, j);
                if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN || Embedding(d))
                    return false;
            }
            if (k == 0)
                return true;
            before = k;
        }
        open.resize(k);
    }
    return true;
}

// Whether text[at, at + length) holds a bracket or a character written right to left: what
// decides whether a pair of brackets counts across a cut (CutKeepsBrackets).
bool TouchesBracketPairs(const QString& text, int at, int length)
{
    for (int i = std::max(0, at); i < std::min(int(text.size()), at + length); ++i)
    {
        const QChar::Category category = text.at(i).category();
        const QChar::Direction d = DirectionAt(text, i);
        if (category == QChar::Punctuation_Open || category == QChar::Punctuation_Close || d == QChar::DirR ||
            d == QChar::DirAL || d == QChar::DirAN || Embedding(d))
            return true;
    }
    return false;
}

// Whether pieces cut at p, the one before starting at from, each laid out alone in the line's
// direction, shape and order their characters as the whole line does: p follows a blank (no
// pair of letters the font moves together, no joined Arabic letters, no cluster is cut), starts
// no blank or mark itself, and neither the script nor the direction of any character around it
// depends on the other side.
bool CutKeepsOrder(const QString& text, int from, int p, bool rightToLeft)
{
    if (p <= 0 || p >= text.size())
        return true;
    // A blank after a blank could take the font of the character before them; after a tab,
    // which the text layout shapes apart, it starts anew as it does in a piece.
    if (!Blank(text.at(p - 1)) || text.at(p).isLowSurrogate() ||
        (text.at(p) == QLatin1Char(' ') && text.at(p - 1) != QLatin1Char('\t')))
        return false;
    // After a blank a cluster starts but where a mark, joiner, skin tone or tag extends it.
    const uint at = CodeAt(text, p);
    if (Mark(at) || at == 0x200C || at == 0x200D || (at >= 0x1F3FB && at <= 0x1F3FF) || (at >= 0xE0000 && at <= 0xE007F))
        return false;
    return CutKeepsScripts(text, from, p) && CutKeepsDirections(text, from, p, rightToLeft) &&
           CutKeepsBrackets(text, from, p, rightToLeft);
}

// Whether p lies between two letters of one script that do not join (Latin, Greek, Cyrillic,
// Hebrew, kana, CJK), both of the line's direction: the place to cut a long run without blanks
// where the font shapes the two apart (no kerning, no ligature between them: CutHolds).
bool CutBetweenLetters(const QString& text, int p, bool rightToLeft)
{
    if (p <= 0 || p >= text.size() || !SurelyStarts(text, p))
        return false;
    const QChar a = text.at(p - 1);
    const QChar b = text.at(p);
    const bool plain = a.unicode() < 0x300 || (a.unicode() >= 0x370 && a.unicode() < 0x530) ||
                       (a.unicode() >= 0x5D0 && a.unicode() <= 0x5EA) || (a.unicode() >= 0x3041 && a.unicode() <= 0x30FA) ||
                       (a.unicode() >= 0x4E00 && a.unicode() <= 0x9FFF);
    const QChar::Direction own = rightToLeft ? QChar::DirR : QChar::DirL;
    return plain && a.isLetter() && b.isLetter() && a.direction() == own && b.direction() == own &&
           a.script() == b.script() && !Mark(b.unicode());
}

// Whether a cut at p, the piece before starting at from, is one Cut takes by choice; apart(p):
// whether the font shapes the letters on either side of p as it shapes each alone.
template <typename Apart>
bool CutHolds(const QString& text, int from, int p, bool rightToLeft, const Apart& apart)
{
    return CutKeepsOrder(text, from, p, rightToLeft) ||
           (CutBetweenLetters(text, p, rightToLeft) && apart(p) && CutKeepsBrackets(text, from, p, rightToLeft));
}

// The stop a tab at x goes to, in 64ths of a pixel, as the text layout takes it on its own stops
// distance apart: the next one past x, or the one after that from within a 128th of a stop short
// of one (its division rounds).
qint64 NextTabStop(qint64 x, qint64 distance)
{
    return ((128 * x + distance) / (128 * distance) + 1) * distance;
}

bool EndsInTab(const CLongLineLayout::SLongText& line, size_t piece)
{
    const int end = line.PieceEnd(piece);
    return end > line.pieces[piece].start && line.text.at(end - 1) == QLatin1Char('\t');
}
} // namespace

CLongLineLayout::CLongLineLayout(QTextDocument* document) : QPlainTextDocumentLayout(document)
{
    m_measureMore = new QTimer(this);
    m_measureMore->setSingleShot(true);
    m_measureMore->setInterval(0);
    connect(m_measureMore, &QTimer::timeout, this, &CLongLineLayout::MeasureMore);
}

CLongLineLayout::~CLongLineLayout() = default;

CLongLineLayout* CLongLineLayout::Of(const QTextDocument* document)
{
    return document ? qobject_cast<CLongLineLayout*>(document->documentLayout()) : nullptr;
}

void CLongLineLayout::Measure() const
{
    const QTextDocument* doc = document();
    const QFont font = doc->defaultFont();
    qreal tab = doc->defaultTextOption().tabStopDistance();
    // A tab stop distance of 0 leaves the text layout at its own default of 80 pixels.
    if (tab <= 0)
        tab = 80;
    const bool spaces = doc->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces;
    if (m_measured && font == m_measuredFont && tab == m_tabDistance && spaces == m_measuredSpaces)
        return;
    // One line of the font, laid out as every short line is, gives the height a long line
    // takes among them.
    QTextLayout probe(QStringLiteral("x"), font);
    probe.setTextOption(doc->defaultTextOption());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1.0e6);
    probe.endLayout();
    m_lineHeight = line.height();
    m_ascent = line.ascent();
    m_tabDistance = tab;
    m_measuredFont = font;
    m_rawFont = QRawFont::fromFont(font);
    m_measuredSpaces = spaces;
    m_measured = true;
    // Widths measured in another font or to other tab stops are no longer the line's, nor is the
    // width the long lines take.
    m_texts.clear();
    m_laid.clear();
    m_advances.clear();
    m_shapedApart.clear();
    m_counted = false;
    const QFontMetricsF metrics(font);
    for (int c = 0; c < 128; ++c)
        m_asciiAdvances[c] = metrics.horizontalAdvance(QChar(c));
}

qreal CLongLineLayout::LineHeight() const
{
    Measure();
    return m_lineHeight;
}

qreal CLongLineLayout::LineHeight(const QTextBlock& block) const
{
    return IsLong(block) ? Text(block)->height : LineHeight();
}

qreal CLongLineLayout::TextLeft() const
{
    return document()->documentMargin();
}

qreal CLongLineLayout::TabDistance() const
{
    Measure();
    return m_tabDistance;
}

size_t CLongLineLayout::SLongText::PieceAt(int position) const
{
    if (pieces.empty())
        return 0;
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), position,
                                        [](int at, const SPiece& piece) { return at < piece.start; });
    return after == pieces.begin() ? 0 : size_t(after - pieces.begin()) - 1;
}

size_t CLongLineLayout::SLongText::PieceAtX(qreal x) const
{
    if (pieces.empty())
        return 0;
    const auto after = std::upper_bound(left.begin(), left.begin() + qptrdiff(pieces.size()), x);
    return after == left.begin() ? 0 : size_t(after - left.begin()) - 1;
}

int CLongLineLayout::NextCharacter(const QString& text, int position)
{
    if (position >= text.size())
        return text.size();
    // The position may stand inside a cluster (a Backspace takes one regional indicator of a
    // flag): the clusters are found whole from a place where one surely starts.
    return CharacterStartFrom(text, 0, std::max(0, position) + 1, text.size());
}

int CLongLineLayout::PreviousCharacter(const QString& text, int position)
{
    if (position <= 0)
        return 0;
    position = std::min(position, text.size());
    int start = position - 1;
    while (start > 0 && !SurelyStarts(text, start))
        --start;
    int previous = start;
    for (int next = CharacterStartFrom(text, start, start + 1, text.size()); next < position;
         next = CharacterStartFrom(text, next, next + 1, text.size()))
        previous = next;
    return previous;
}

CLongLineLayout::SLongText::SPiece CLongLineLayout::Shaped(const QString& text, int from, int to,
                                                           bool rightToLeft) const
{
    SLongText::SPiece piece{from, 0, m_ascent, m_lineHeight, true};
    if (to <= from)
        return piece;
    const QFontMetricsF metrics(m_measuredFont);
    // Characters the font lacks come from another font, which may reach higher or lower.
    bool ownFont = !m_measuredSpaces;
    for (int i = from; i < to && ownFont; ++i)
    {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80)
            continue;
        uint ucs4 = c.unicode();
        if (c.isHighSurrogate() && i + 1 < to && text.at(i + 1).isLowSurrogate())
            ucs4 = QChar::surrogateToUcs4(c, text.at(++i));
        ownFont = m_rawFont.supportsCharacter(ucs4);
    }
    if (ownFont)
    {
        piece.width = metrics.horizontalAdvance(text.mid(from, to - from));
        return piece;
    }
    // Laid out as the text layout lays out a short line: shown blanks and tabs in glyphs of
    // their own, other characters from the fonts that have them.
    QTextLayout layout(text.mid(from, to - from), m_measuredFont);
    const QTextLine line = LaidAlone(layout, rightToLeft);
    // The advance of the whole piece: the place after its last character stands elsewhere
    // where it ends in a run of the other direction.
    piece.width = line.horizontalAdvance();
    piece.ascent = std::max(m_ascent, line.ascent());
    piece.height = std::max(m_lineHeight, line.height());
    return piece;
}

qreal CLongLineLayout::Estimated(const QString& text, int from, int to) const
{
    qreal width = 0;
    for (int i = from; i < to; ++i)
    {
        const QChar c = text.at(i);
        if (c.unicode() < 128)
        {
            width += m_asciiAdvances[c.unicode()];
            continue;
        }
        uint ucs4 = c.unicode();
        if (c.isHighSurrogate() && i + 1 < to && text.at(i + 1).isLowSurrogate())
            ucs4 = QChar::surrogateToUcs4(c, text.at(++i));
        auto known = m_advances.constFind(ucs4);
        if (known == m_advances.constEnd())
            known = m_advances.insert(ucs4, QFontMetricsF(m_measuredFont).horizontalAdvance(QString::fromUcs4(&ucs4, 1)));
        width += known.value();
    }
    return width;
}

bool CLongLineLayout::ShapedApart(const QString& text, int p) const
{
    const QChar a = text.at(p - 1);
    const QChar b = text.at(p);
    const uint key = uint(a.unicode()) << 16 | b.unicode();
    const auto known = m_shapedApart.constFind(key);
    if (known != m_shapedApart.constEnd())
        return known.value();
    // The glyphs of the two laid out together, and of each alone: a ligature takes other glyphs,
    // a kerning another advance.
    const auto shaped = [&](const QString& letters, qreal& advance)
    {
        QTextLayout layout(letters, m_measuredFont);
        advance = LaidAlone(layout, a.direction() == QChar::DirR).horizontalAdvance();
        QVector<quint32> glyphs;
        for (const QGlyphRun& run : layout.glyphRuns())
            glyphs += run.glyphIndexes();
        std::sort(glyphs.begin(), glyphs.end());
        return glyphs;
    };
    qreal together = 0, first = 0, second = 0;
    const QVector<quint32> pair = shaped(QString(a) + b, together);
    QVector<quint32> each = shaped(QString(a), first) + shaped(QString(b), second);
    std::sort(each.begin(), each.end());
    const bool apart = pair == each && qRound64(together * 64) == qRound64((first + second) * 64);
    m_shapedApart.insert(key, apart);
    return apart;
}

qreal CLongLineLayout::TabbedAdvance(const QString& text, int from, int to) const
{
    QTextLayout layout(text.mid(from, to - from), m_measuredFont);
    return LaidAlone(layout, false).horizontalAdvance();
}

QTextLine CLongLineLayout::LaidAlone(QTextLayout& layout, bool rightToLeft) const
{
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1.0e7);
    layout.endLayout();
    return line;
}

bool CLongLineLayout::MeasurePieces(SLongText& line, size_t first, size_t last, bool place) const
{
    bool measured = false;
    last = std::min(last, line.pieces.size() - 1);
    for (size_t i = first; i <= last && i < line.pieces.size(); ++i)
    {
        SLongText::SPiece& piece = line.pieces[i];
        if (piece.measured)
            continue;
        if (piece.innerTabs)
        {
            // Shaped where it is placed: its tabs reach stops from there.
            piece.measured = true;
            piece.phase = -1;
            measured = true;
            continue;
        }
        const int end = line.PieceEnd(i);
        const bool tab = end > piece.start && line.text.at(end - 1) == QLatin1Char('\t');
        const int start = piece.start;
        piece = Shaped(line.text, start, tab ? end - 1 : end, line.rightToLeft);
        piece.start = start;
        // In a line written right to left the text layout places tabs by rules of its own,
        // which a piece laid out alone does not show: there the sum of widths stands.
        if (tab && !line.rightToLeft)
            piece.tabEnd = TabbedAdvance(line.text, start, end);
        measured = true;
    }
    if (!measured)
        return false;
    while (line.measuredUpTo < line.pieces.size() && line.pieces[line.measuredUpTo].measured)
        ++line.measuredUpTo;
    if (place)
    {
        Place(line, first);
        line.generation = ++m_generation;
    }
    return true;
}

void CLongLineLayout::Cut(const QString& text, int from, int to, bool rightToLeft,
                          std::vector<SLongText::SPiece>& pieces) const
{
    const auto apart = [&](int p) { return ShapedApart(text, p); };
    int position = from;
    while (position < to)
    {
        const int limit = std::min(to, position + SLongText::c_piece);
        int end = -1;
        // A tab ends its piece where the text after it is shaped and ordered alike alone.
        for (int i = position; i < limit && end < 0; ++i)
            if (text.at(i) == QLatin1Char('\t') && (i + 1 >= to || CutKeepsOrder(text, position, i + 1, rightToLeft)))
                end = i + 1;
        if (end < 0 && limit >= to)
            end = to;
        if (end < 0)
        {
            // After a blank near the limit; else between two letters there; else further on,
            // the piece growing over a run whose cut would change it, up to a bound.
            const int near = std::min(to - 1, limit + 32);
            for (int p = limit; p <= near && end < 0; ++p)
                if (CutKeepsOrder(text, position, p, rightToLeft))
                    end = p;
            for (int p = limit; p <= near && end < 0; ++p)
                if (CutBetweenLetters(text, p, rightToLeft) && ShapedApart(text, p) &&
                    CutKeepsBrackets(text, position, p, rightToLeft))
                    end = p;
            // The end of the text cut is a cut that holds (the line's end, or a kept one).
            const int grown = std::min(to, position + c_pieceGrowth);
            for (int p = near + 1; p <= grown && end < 0; ++p)
                if (p == to || CutHolds(text, position, p, rightToLeft, apart))
                    end = p;
            // A run longer than that is cut all the same, where a character starts.
            if (end < 0)
                end = CharacterStartFrom(text, position, limit, to);
            if (end <= position)
                end = limit;
        }
        const bool endTab = text.at(end - 1) == QLatin1Char('\t');
        const bool innerTabs = text.midRef(position, end - 1 - position).contains(QLatin1Char('\t'));
        // Measured when it is shown, or between events: the line's text is in view at once.
        SLongText::SPiece piece{position, Estimated(text, position, endTab && !innerTabs ? end - 1 : end), m_ascent,
                                m_lineHeight, false};
        piece.innerTabs = innerTabs;
        pieces.push_back(piece);
        position = end;
    }
}

void CLongLineLayout::Place(SLongText& line, size_t from) const
{
    // As the text layout takes a tab, in 64ths of a pixel: on to the next stop past x.
    const qint64 distance = TabDistance64();
    if (from == 0 || line.left.size() != line.pieces.size() + 1)
    {
        from = 0;
        line.left.resize(line.pieces.size() + 1);
        line.ascent = m_ascent;
        line.height = m_lineHeight;
    }
    qreal x = from < line.left.size() ? line.left[from] : 0;
    for (size_t i = from; i < line.pieces.size(); ++i)
    {
        SLongText::SPiece& piece = line.pieces[i];
        line.left[i] = x;
        if (piece.innerTabs && piece.measured && piece.phase != qRound64(x * 64) % distance)
        {
            // Its tabs reach other stops from here: its width is measured again.
            const std::unique_ptr<QTextLayout> laid = NewPieceLayout(line, i, nullptr);
            const QTextLine shaped = laid->lineAt(0);
            piece.width = shaped.horizontalAdvance();
            piece.ascent = std::max(m_ascent, shaped.ascent());
            piece.height = std::max(m_lineHeight, shaped.height());
            piece.phase = qRound64(x * 64) % distance;
        }
        x += piece.width;
        // From a stop the piece's tab goes where the text layout sends it, which a sum of widths
        // cannot tell (it sends a tab a stop further from a little short of one).
        const bool atStop = i == 0 || EndsInTab(line, i - 1);
        if (piece.innerTabs)
        {
        }
        else if (EndsInTab(line, i) && atStop && piece.tabEnd >= 0)
            x = line.left[i] + piece.tabEnd;
        else if (EndsInTab(line, i))
            x = qreal(NextTabStop(qRound64(x * 64), distance)) / 64;
        // As a short line takes the highest and the lowest of its characters (a piece measured
        // only ever reaches further than its estimate).
        line.ascent = std::max(line.ascent, piece.ascent);
        line.height = std::max(line.height, piece.height);
    }
    line.left[line.pieces.size()] = x;
}

std::shared_ptr<CLongLineLayout::SLongText> CLongLineLayout::Made(const QString& text, const SLongText* kept,
                                                                  int from, int removed, int added) const
{
    auto made = std::make_shared<SLongText>();
    made->text = text;
    made->generation = ++m_generation;
    made->rightToLeft = RightToLeft(text);
    const int keptSize = kept ? kept->text.size() : -1;
    // A line that turned its direction is laid out and cut again whole.
    if (!kept || kept->pieces.empty() || from < 0 || removed < 0 || added < 0 || from + removed > keptSize ||
        keptSize - removed + added != text.size() || kept->rightToLeft != made->rightToLeft)
    {
        Cut(text, 0, text.size(), made->rightToLeft, made->pieces);
        Place(*made);
        if (!made->pieces.empty())
            m_measureMore->start();
        return made;
    }
    // The pieces before the piece holding the character before the edit and after the piece
    // holding the character after it keep their widths; those between are cut and measured
    // again (a character there may have taken an accent or lost one).
    size_t first = kept->PieceAt(std::max(0, from - 1));
    size_t last = kept->PieceAt(std::min(from + removed, keptSize - 1));
    // A kept cut whose deciding characters (within reach of it) the edit changed may now shape
    // or order the text around it otherwise than the whole line: the pieces around it are cut
    // again too.
    const int delta = added - removed;
    // A bracket typed or taken away, or a letter written right to left, may make or undo a
    // pair of brackets that counts across a kept cut anywhere within a piece's growth of it.
    const auto apart = [&](int p) { return ShapedApart(text, p); };
    const int reach = TouchesBracketPairs(kept->text, from, removed) || TouchesBracketPairs(text, from, added)
                          ? c_pieceGrowth
                          : c_contextReach;
    for (size_t j = first; j > 0 && kept->pieces[j].start + reach >= from; --j)
        if (!CutHolds(text, kept->pieces[j - 1].start, kept->pieces[j].start, made->rightToLeft, apart))
            first = j - 1;
    const int start = kept->pieces[first].start;
    made->pieces.reserve(kept->pieces.size() + 4);
    // A cut inside a run too long to keep whole (taken by force) holds nowhere: a few pieces
    // after the edit are cut again at most.
    const size_t lastAtMost = last + 4 + size_t(reach / SLongText::c_piece);
    for (;;)
    {
        int end = kept->PieceEnd(last) + delta;
        // A kept piece's start after the edit may start no character any more: half a flag typed
        // or deleted before it pairs the rest of the run anew. Those pieces are cut again too.
        for (int known = start; last + 1 < kept->pieces.size();)
        {
            const int character = CharacterStartFrom(text, known, end, text.size());
            if (character == end)
                break;
            known = character;
            end = kept->PieceEnd(++last) + delta;
        }
        made->pieces.assign(kept->pieces.begin(), kept->pieces.begin() + qptrdiff(first));
        Cut(text, start, end, made->rightToLeft, made->pieces);
        // The kept cuts after the edit within reach of it, from the pieces now before them.
        size_t changed = 0;
        int before = made->pieces.empty() ? 0 : made->pieces.back().start;
        for (size_t j = last + 1; j < kept->pieces.size() &&
                                  (j == last + 1 || kept->pieces[j].start + delta < from + added + reach);
             ++j)
        {
            if (!CutHolds(text, before, kept->pieces[j].start + delta, made->rightToLeft, apart))
                changed = j;
            before = kept->pieces[j].start + delta;
        }
        if (changed == 0 || last >= lastAtMost)
            break;
        last = std::min(changed, lastAtMost);
    }
    made->measuredUpTo = std::min(kept->measuredUpTo, first);
    for (size_t i = last + 1; i < kept->pieces.size(); ++i)
    {
        made->pieces.push_back(kept->pieces[i]);
        made->pieces.back().start += added - removed;
    }
    Place(*made);
    if (made->measuredUpTo < made->pieces.size())
        m_measureMore->start();
    return made;
}

bool CLongLineLayout::RightToLeft(const QString& text) const
{
    // As the text layout of a short line takes its direction: the option's, or from the line's
    // first letter that has one.
    switch (document()->defaultTextOption().textDirection())
    {
    case Qt::LeftToRight:
        return false;
    case Qt::RightToLeft:
        return true;
    default:
        return text.isRightToLeft();
    }
}

std::shared_ptr<CLongLineLayout::SLongText> CLongLineLayout::Text(const QTextBlock& block) const
{
    Measure();
    if (IsLong(block))
    {
        // An edit is told to those who follow the document's contents before this layout hears
        // of it: a text of another length is not the line's any more.
        const auto known = m_texts.constFind(block.blockNumber());
        if (known != m_texts.constEnd() && known.value()->text.size() == block.length() - 1)
            return known.value();
    }
    std::shared_ptr<SLongText> made = Made(block.text(), nullptr, 0, 0, 0);
    if (IsLong(block))
        m_texts.insert(block.blockNumber(), made);
    return made;
}

std::shared_ptr<const CLongLineLayout::SLongText> CLongLineLayout::LongText(const QTextBlock& block) const
{
    return Text(block);
}

bool CLongLineLayout::Measuring() const
{
    for (const std::shared_ptr<SLongText>& line : m_texts)
        if (line->measuredUpTo < line->pieces.size())
            return true;
    return false;
}

void CLongLineLayout::MeasureMore()
{
    QElapsedTimer clock;
    clock.start();
    bool measured = false;
    for (const std::shared_ptr<SLongText>& line : qAsConst(m_texts))
    {
        bool placed = true;
        const size_t first = line->measuredUpTo;
        while (line->measuredUpTo < line->pieces.size() && clock.elapsed() < 8)
        {
            const size_t from = line->measuredUpTo;
            if (MeasurePieces(*line, from, from + 15, false))
                placed = false;
        }
        // Placed once a slice: every piece after those measured moves.
        if (!placed)
        {
            Place(*line, first);
            line->generation = ++m_generation;
            measured = true;
        }
    }
    // Pieces measured here or where they were shown: the lines may have grown or shrunk, and
    // what is shown after them moves.
    const qreal widthBefore = m_longWidth;
    m_counted = false;
    Recount();
    if (m_longWidth != widthBefore)
        emit documentSizeChanged(documentSize());
    if (measured)
        emit update();
    if (Measuring())
        m_measureMore->start();
}

qint64 CLongLineLayout::TabDistance64() const
{
    return std::max<qint64>(1, qRound64(TabDistance() * 64));
}

QTextOption CLongLineLayout::PieceOption(const SLongText& line, size_t piece, qreal room) const
{
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    // The line's direction, not the one its first letter would give the piece; from the piece's
    // left edge, where it is placed among the others.
    option.setTextDirection(line.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    if (line.pieces[piece].innerTabs)
    {
        // The line's stops from the piece's left edge (its start, in a line written right to
        // left too: the text layout takes a tab from where it stands in the text's order), as
        // many as its tabs and text can reach. A right tab is what the text layout turns into
        // a left one in a line written right to left.
        const int start = line.pieces[piece].start;
        const int end = line.PieceEnd(piece);
        const qint64 distance = TabDistance64();
        const qint64 left = qRound64(line.left[piece] * 64);
        const int tabs = int(line.text.midRef(start, end - start).count(QLatin1Char('\t')));
        const qreal wide = 2 * Estimated(line.text, start, end) + 2 * room;
        const qint64 stops = tabs + qint64(std::ceil(wide * 64 / distance)) + 2;
        QList<QTextOption::Tab> positions;
        for (qint64 k = left / distance + 1, n = 0; n < stops; ++k, ++n)
            positions.append(QTextOption::Tab(qreal(k * distance - left) / 64,
                                              line.rightToLeft ? QTextOption::RightTab : QTextOption::LeftTab));
        option.setTabs(positions);
    }
    else if (EndsInTab(line, piece))
        option.setTabs({QTextOption::Tab(line.left[piece + 1] - line.left[piece], QTextOption::LeftTab)});
    return option;
}

std::unique_ptr<QTextLayout> CLongLineLayout::NewPieceLayout(const SLongText& line, size_t piece,
                                                             const SPreedit* preedit) const
{
    const int start = line.pieces[piece].start;
    const int end = line.PieceEnd(piece);
    auto layout = std::make_unique<QTextLayout>(line.text.mid(start, end - start), m_measuredFont);
    layout->setTextOption(PieceOption(line, piece, preedit ? Estimated(preedit->text, 0, preedit->text.size()) : 0));
    layout->setCacheEnabled(true);
    if (preedit)
    {
        layout->setPreeditArea(preedit->position - start, preedit->text);
        QVector<QTextLayout::FormatRange> formats;
        for (QTextLayout::FormatRange range : preedit->formats)
        {
            const int from = std::max(range.start - start, 0);
            const int to = std::min(range.start + range.length - start, end - start + preedit->text.size());
            if (to <= from)
                continue;
            range.start = from;
            range.length = to - from;
            formats.append(range);
        }
        layout->setFormats(formats);
    }
    else if (layout->textOption().flags() & QTextOption::ShowTabsAndSpaces)
    {
        // The text layout draws a shown tab's arrow only in a text that carries formats, as
        // every line of the document does: the piece is given one that changes nothing.
        QTextLayout::FormatRange whole;
        whole.start = 0;
        whole.length = end - start;
        layout->setFormats({whole});
    }
    const auto lay = [&]
    {
        layout->beginLayout();
        QTextLine laid = layout->createLine();
        laid.setLeadingIncluded(true);
        laid.setLineWidth(1.0e7);
        laid.setPosition(QPointF(0, 0));
        layout->endLayout();
    };
    lay();
    if (!line.pieces[piece].innerTabs || preedit)
        return layout;
    // The text layout sends a tab on its own stops a stop further from within a 128th of a stop
    // short of one (its division rounds), which a list of stops does not: such a stop is taken
    // out of the list, each tab in the text's order. In a line written right to left too the
    // text layout takes a tab from the width of the text before it in the text's order.
    const qint64 distance = TabDistance64();
    const QString& text = layout->text();
    for (int from = 0;;)
    {
        const QTextLine laid = layout->lineAt(0);
        QTextOption option = layout->textOption();
        QList<QTextOption::Tab> stops = option.tabs();
        // A tab stands at the paragraph's level, after every character before it in the line's
        // direction: its leading edge is the width the text layout sends it on from (from the
        // piece's right edge in a line written right to left), and the list takes it to the
        // first stop past that width.
        const qreal right = laid.horizontalAdvance();
        int tab = text.indexOf(QLatin1Char('\t'), from);
        auto reached = stops.end();
        for (; tab >= 0 && reached == stops.end(); tab = text.indexOf(QLatin1Char('\t'), tab + 1))
        {
            const qreal x = laid.cursorToX(tab);
            const qint64 lead = qRound64((line.rightToLeft ? right - x : x) * 64);
            const auto next = std::find_if(stops.begin(), stops.end(), [&](const QTextOption::Tab& stop)
                                           { return qRound64(stop.position * 64) > lead; });
            if (next != stops.end() && 128 * (qRound64(next->position * 64) - lead) <= distance)
            {
                reached = next;
                from = tab + 1;
            }
        }
        if (reached == stops.end())
            break;
        stops.erase(reached);
        option.setTabs(stops);
        layout->setTextOption(option);
        lay();
    }
    return layout;
}

const QTextLayout& CLongLineLayout::PieceLayout(const SLongText& line, size_t piece) const
{
    for (const SLaidPiece& laid : m_laid)
        if (laid.generation == line.generation && laid.piece == piece)
            return *laid.layout;
    if (m_laid.size() >= c_laidPieces)
        m_laid.erase(m_laid.begin());
    m_laid.push_back({line.generation, piece, NewPieceLayout(line, piece, nullptr)});
    return *m_laid.back().layout;
}

qreal CLongLineLayout::XAt(const QTextBlock& block, int position) const
{
    const std::shared_ptr<SLongText> line = Text(block);
    if (line->pieces.empty())
        return 0;
    position = std::max(0, std::min(position, int(line->text.size())));
    // Also at a piece's start or the line's end: a run of the other direction there puts the
    // place at its far side.
    const size_t piece = line->PieceAt(position);
    MeasurePieces(*line, piece, piece);
    const int start = line->pieces[piece].start;
    return line->PieceX(piece) + PieceLayout(*line, piece).lineAt(0).cursorToX(position - start);
}

int CLongLineLayout::PositionAtX(const QTextBlock& block, qreal x) const
{
    const std::shared_ptr<SLongText> line = Text(block);
    if (line->pieces.empty())
        return 0;
    // The piece at x measured, and the one at x then; beyond the line's ends the piece there
    // answers, as the text layout answers from the run there.
    size_t piece = line->PieceDrawnAt(x);
    for (int i = 0; i < 3 && MeasurePieces(*line, piece, piece); ++i)
        piece = line->PieceDrawnAt(x);
    const QTextLine laid = PieceLayout(*line, piece).lineAt(0);
    return line->pieces[piece].start + laid.xToCursor(x - line->PieceX(piece), QTextLine::CursorBetweenCharacters);
}

std::pair<int, int> CLongLineLayout::ShownPositions(const QPlainTextEdit& editor, const QTextBlock& block)
{
    const CLongLineLayout* layout = Of(block.document());
    if (!layout || !IsLong(block))
        return {block.position(), block.position() + block.length()};
    // The view's x 0 stands this far into the line's text.
    const qreal left = editor.horizontalScrollBar()->value() - layout->TextLeft();
    const int width = editor.viewport() ? editor.viewport()->width() : 0;
    const int a = layout->PositionAtX(block, left);
    const int b = layout->PositionAtX(block, left + width);
    // A line written right to left has its start at the right.
    return {block.position() + std::min(a, b), block.position() + std::max(a, b)};
}
