#include "shader_editor/ShaderFileWriter.h"

#include "gui_common/WholeFileWrite.h"

#include <QHash>
#include <QList>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <vector>

namespace
{
const char c_utf8Mark[] = "\xEF\xBB\xBF";

// One line of a file: its bytes and the line end after them (empty for the last).
struct SLine
{
    QByteArray bytes;
    QByteArray end;
};

// The length of the line end at i, 0 when there is none. The editor's document
// ends a line at CR LF, LF or a lone CR, and in a text read as UTF-8 also at
// U+2029 (paragraph separator) and at U+FDD0 and U+FDD1, which it takes for
// frame marks; U+2028 (line separator) stays inside its line. Split otherwise,
// a line holding one of these never matches its document line, and the save
// rewrites it.
int LineEndAt(const QByteArray& bytes, int i, bool latin1)
{
    const char c = bytes.at(i);
    if (c == '\r')
        return (i + 1 < bytes.size() && bytes.at(i + 1) == '\n') ? 2 : 1;
    if (c == '\n')
        return 1;
    if (latin1 || (c != '\xE2' && c != '\xEF') || i + 2 >= bytes.size())
        return 0;
    const QByteArray three = bytes.mid(i, 3);
    return (three == "\xE2\x80\xA9" || three == "\xEF\xB7\x90" || three == "\xEF\xB7\x91") ? 3 : 0;
}

// Split as the editor's document splits the text of the bytes into lines.
QList<SLine> SplitLines(const QByteArray& bytes, bool latin1)
{
    QList<SLine> lines;
    int start = 0;
    for (int i = 0; i < bytes.size(); ++i)
    {
        const int endLength = LineEndAt(bytes, i, latin1);
        if (endLength == 0)
            continue;
        lines.append({bytes.mid(start, i - start), bytes.mid(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    lines.append({bytes.mid(start), QByteArray()});
    return lines;
}

// One line of the original as the document holds it. QString::fromUtf8 would
// drop a U+FEFF at the start of the line, as if it were the file's mark.
QString DecodeLine(const QByteArray& bytes, bool latin1)
{
    if (latin1)
        return QString::fromLatin1(bytes.constData(), bytes.size());
    static QTextCodec* const utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return utf8->toUnicode(bytes.constData(), bytes.size(), &state);
}

QByteArray MostCommonLineEnd(const QList<SLine>& lines)
{
    int crlf = 0, lf = 0, cr = 0;
    for (const SLine& line : lines)
    {
        if (line.end == "\r\n")
            ++crlf;
        else if (line.end == "\n")
            ++lf;
        else if (line.end == "\r")
            ++cr;
    }
    if (crlf > lf && crlf >= cr)
        return QByteArrayLiteral("\r\n");
    if (cr > lf && cr > crlf)
        return QByteArrayLiteral("\r");
    return QByteArrayLiteral("\n");
}

// The most edits the search below weighs at once. Up to it the lines kept are as many as can be;
// past it the search keeps the lines of the path that got furthest and goes on from there, so a
// large rewrite of a large file costs time in proportion to the file, and the record of the steps
// stays under a MiB.
constexpr int c_maxEditsAtOnce = 256;

// For each line of a, the line of b it stays as, or -1 for a line the edit took away; a and b
// hold the lines as numbers, equal for equal text. The lines kept are a longest common
// subsequence (Myers' greedy search over edit counts), found piecewise past c_maxEditsAtOnce: a
// line that an edit left between edited lines is kept, however the edits lie.
std::vector<int> KeptLinesOfShared(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> kept(a.size(), -1);
    int x0 = 0;
    int y0 = 0;
    int x1 = static_cast<int>(a.size());
    int y1 = static_cast<int>(b.size());
    while (x1 > x0 && y1 > y0 && a[x1 - 1] == b[y1 - 1])
    {
        --x1;
        --y1;
        kept[x1] = y1;
    }
    // steps[d][k + d]: the furthest x on diagonal k (x - y) reached with d edits, -1 where none.
    std::vector<std::vector<int>> steps;
    for (;;)
    {
        while (x0 < x1 && y0 < y1 && a[x0] == b[y0])
        {
            kept[x0] = y0;
            ++x0;
            ++y0;
        }
        const int n = x1 - x0;
        const int m = y1 - y0;
        if (n == 0 || m == 0)
            return kept;
        auto snake = [&](int x, int k)
        {
            while (x < n && x - k < m && a[x0 + x] == b[y0 + x - k])
                ++x;
            return x;
        };
        // The x a step d reaches on diagonal k, from the step before: down (a line of b added) or
        // right (a line of a taken away), whichever gets further; -1 when neither stays in bounds.
        auto from = [&](int d, int k, bool* down)
        {
            const std::vector<int>& before = steps[d - 1];
            const int up = (k + 1 <= d - 1) ? before[k + 1 + d - 1] : -1;
            const int left = (k - 1 >= -(d - 1)) ? before[k - 1 + d - 1] : -1;
            const bool downOk = up >= 0 && up - k <= m;
            const bool rightOk = left >= 0 && left + 1 <= n;
            *down = downOk && (!rightOk || up >= left + 1);
            return *down ? up : (rightOk ? left + 1 : -1);
        };
        steps.clear();
        steps.push_back({snake(0, 0)});
        const int maxD = std::min(n + m, c_maxEditsAtOnce);
        int endD = 0;
        int endK = 0;
        bool done = steps[0][0] >= n && steps[0][0] >= m;
        for (int d = 1; d <= maxD && !done; ++d)
        {
            steps.emplace_back(2 * d + 1, -1);
            for (int k = -d; k <= d; k += 2)
            {
                bool down = false;
                const int start = from(d, k, &down);
                if (start < 0)
                    continue;
                const int x = snake(start, k);
                steps[d][k + d] = x;
                if (x >= n && x - k >= m)
                {
                    done = true;
                    endD = d;
                    endK = k;
                    break;
                }
            }
        }
        if (!done)
        {
            // The point furthest along after the most edits weighed at once.
            endD = static_cast<int>(steps.size()) - 1;
            int best = -1;
            for (int k = -endD; k <= endD; k += 2)
            {
                const int x = steps[endD][k + endD];
                if (x >= 0 && 2 * x - k > best)
                {
                    best = 2 * x - k;
                    endK = k;
                }
            }
        }
        // Back along the path to the start, keeping the lines of its runs of equal lines.
        const int endX = steps[endD][endK + endD];
        int x = endX;
        int k = endK;
        for (int d = endD; d >= 0; --d)
        {
            bool down = false;
            const int start = d == 0 ? 0 : from(d, k, &down);
            for (int i = start; i < x; ++i)
                kept[x0 + i] = y0 + i - k;
            if (d == 0)
                break;
            k = down ? k + 1 : k - 1;
            x = steps[d - 1][k + d - 1];
        }
        if (done)
            return kept;
        const int endY = endX - endK;
        x0 += endX;
        y0 += endY;
    }
}

bool EncodeLine(const QString& text, bool latin1, QByteArray& out)
{
    if (!latin1)
    {
        out = text.toUtf8();
        return true;
    }
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    out = text.toLatin1();
    return true;
}

// The bytes line has in the original's encoding, standing for its text: equal to a line of the
// original exactly when the texts are equal. False when no line of the original can hold the text.
bool LineKey(const QString& line, bool latin1, QByteArray& key)
{
    if (!EncodeLine(line, latin1, key))
        return false;
    // A lone surrogate has no UTF-8 of its own: its stand-in would match another text.
    const bool surrogates = std::any_of(line.begin(), line.end(), [](QChar c) { return c.isSurrogate(); });
    return latin1 || !surrogates || DecodeLine(key, false) == line;
}

// As KeptLinesOfShared. A line whose text the other side has nowhere is never kept: left out of
// the search, lines rewritten anew (a replace-all, the whole text replaced) cost no more than the
// lines themselves.
std::vector<int> KeptLines(const std::vector<int>& a, const std::vector<int>& b)
{
    int numbers = 0;
    for (const int number : a)
        numbers = std::max(numbers, number + 1);
    for (const int number : b)
        numbers = std::max(numbers, number + 1);
    std::vector<char> inA(static_cast<size_t>(numbers), 0);
    std::vector<char> inB(static_cast<size_t>(numbers), 0);
    for (const int number : a)
        inA[number] = 1;
    for (const int number : b)
        inB[number] = 1;
    std::vector<int> sharedA;
    std::vector<int> atA; // where each of sharedA lies in a
    for (size_t i = 0; i < a.size(); ++i)
        if (inB[a[i]])
        {
            sharedA.push_back(a[i]);
            atA.push_back(static_cast<int>(i));
        }
    std::vector<int> sharedB;
    std::vector<int> atB;
    for (size_t j = 0; j < b.size(); ++j)
        if (inA[b[j]])
        {
            sharedB.push_back(b[j]);
            atB.push_back(static_cast<int>(j));
        }
    const std::vector<int> keptShared = KeptLinesOfShared(sharedA, sharedB);
    std::vector<int> kept(a.size(), -1);
    for (size_t i = 0; i < keptShared.size(); ++i)
        if (keptShared[i] >= 0)
            kept[atA[i]] = atB[keptShared[i]];
    return kept;
}

} // namespace

bool ShaderFileWriter::WriteText(const QString& path, const QString& text, QString& error)
{
    return WriteBytes(path, text.toUtf8(), error);
}

bool ShaderFileWriter::WriteBytes(const QString& path, const QByteArray& bytes, QString& error)
{
    return WholeFileWrite::WriteBytes(path, bytes, error);
}

bool ShaderFileWriter::IsUtf8(const QByteArray& bytes)
{
    // In slices, the state carrying a sequence cut at a slice's end into the next: decoded whole,
    // the check alone would ask for text twice the file's size.
    constexpr int c_slice = 1 << 16;
    QTextCodec* const utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state;
    for (int at = 0; at < bytes.size() && state.invalidChars == 0; at += c_slice)
        utf8->toUnicode(bytes.constData() + at, std::min(c_slice, bytes.size() - at), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

QString ShaderFileWriter::Decode(const QByteArray& bytes, bool latin1)
{
    // By size: a NUL byte does not end the text.
    if (latin1)
        return QString::fromLatin1(bytes.constData(), bytes.size());
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

bool ShaderFileWriter::EncodeLines(const QStringList& lines, const QByteArray& original, bool originalLatin1,
                                   bool latin1, QByteArray& out)
{
    // The mark belongs to the file, not to its first line: split off with that
    // line, it would follow it wherever it moved, or leave with it.
    const QByteArray mark(c_utf8Mark);
    const bool originalMark = !originalLatin1 && original.startsWith(mark);
    const QList<SLine> was = SplitLines(originalMark ? original.mid(mark.size()) : original, originalLatin1);
    const QByteArray lineEnd = MostCommonLineEnd(was);
    const int n = was.size();
    const int m = lines.size();
    // The lines the edit did not touch: the runs at the start and the end, and those between (untouched
    // lines between two edits) by a line diff over numbers that stand for the lines. A line is
    // compared in the original's bytes, which stand for its text one to one.
    QVector<QByteArray> keys(m);
    QVector<bool> keyed(m);
    for (int j = 0; j < m; ++j)
        keyed[j] = LineKey(lines[j], originalLatin1, keys[j]);
    auto same = [&](int i, int j) { return keyed[j] && keys[j] == was[i].bytes; };
    int head = 0;
    while (head < n && head < m && same(head, head))
        ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail))
        ++tail;
    std::vector<int> wasAt(static_cast<size_t>(m), -1); // the original's line each line of the document is
    for (int j = 0; j < head; ++j)
        wasAt[j] = j;
    for (int j = m - tail; j < m; ++j)
        wasAt[j] = j - m + n;
    {
        QHash<QByteArray, int> numbers;
        numbers.reserve(n - head - tail);
        int next = 0;
        std::vector<int> a;
        for (int i = head; i < n - tail; ++i)
        {
            auto it = numbers.find(was[i].bytes);
            if (it == numbers.end())
                it = numbers.insert(was[i].bytes, next++);
            a.push_back(*it);
        }
        // A line of the document that no line of the original has takes a number none of them has.
        std::vector<int> b;
        for (int j = head; j < m - tail; ++j)
            b.push_back(keyed[j] ? numbers.value(keys[j], next) : next);
        const std::vector<int> kept = KeptLines(a, b);
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i] >= 0)
                wasAt[head + kept[i]] = head + static_cast<int>(i);
    }
    const bool keepBytes = originalLatin1 == latin1;

    QByteArray result;
    for (int j = 0; j < m; ++j)
    {
        const int i = wasAt[j];
        QByteArray bytes;
        if (i >= 0 && keepBytes)
            bytes = was[i].bytes;
        else if (keepBytes && keyed[j])
            bytes = keys[j];
        else if (!EncodeLine(lines[j], latin1, bytes))
            return false;
        // An empty line's LF right after a lone CR would be read as one line end, CR LF, and the
        // line lost: it goes as CR LF. (A line between them deleted, or an empty line added after a
        // line that ends in CR in a file of LFs.)
        const bool afterLoneCr = bytes.isEmpty() && result.endsWith('\r');
        result += bytes;
        // The document's last line has nothing after it.
        if (j + 1 < m)
        {
            const QByteArray& end = (i >= 0 && !was[i].end.isEmpty()) ? was[i].end : lineEnd;
            result += (afterLoneCr && end == "\n") ? QByteArrayLiteral("\r\n") : end;
        }
    }
    if (!latin1)
    {
        // U+FEFF at the start of the text is read as the mark: however the
        // lines came to the top, the file starts with one mark, never two.
        bool withMark = originalMark;
        while (result.startsWith(mark))
        {
            result.remove(0, mark.size());
            withMark = true;
        }
        if (withMark)
            result.prepend(mark);
    }
    out = result;
    return true;
}
