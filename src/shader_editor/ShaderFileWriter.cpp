#include "shader_editor/ShaderFileWriter.h"

#include "gui_common/WholeFileWrite.h"
#include "shader_editor/LineDiff.h"

#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const char c_utf8Mark[] = "\xEF\xBB\xBF";

// One line of a byte buffer, without a copy of its bytes: where they start, how many there are,
// and the length of the line end after them (0 for the last line). A save of a file at a tab's
// size limit has millions of lines; a heap block for each was most of its time.
struct SLineView
{
    int start;
    int length;
    int endLength;
};

// One line of the document in the original's encoding: where its bytes lie in the buffer of all
// of them; keyed when they stand for its text one to one, so that equal bytes mean equal text.
struct SKeyView
{
    int start;
    int length;
    bool keyed;
};

// The length of the line end at data[i], 0 when there is none. The editor's document ends a
// line at CR LF, LF or a lone CR, and in a text read as UTF-8 also at U+2029 (paragraph
// separator) and at U+FDD0 and U+FDD1, which it takes for frame marks; U+2028 (line separator)
// stays inside its line. Split otherwise, a line holding one of these never matches its
// document line, and the save rewrites it.
int LineEndAt(const char* data, int size, int i, bool latin1)
{
    const char c = data[i];
    if (c == '\r')
        return (i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
    if (c == '\n')
        return 1;
    if (latin1 || (c != '\xE2' && c != '\xEF') || i + 2 >= size)
        return 0;
    const char b1 = data[i + 1];
    const char b2 = data[i + 2];
    if (c == '\xE2')
        return (b1 == '\x80' && b2 == '\xA9') ? 3 : 0;
    return (b1 == '\xB7' && (b2 == '\x90' || b2 == '\x91')) ? 3 : 0;
}

bool MayEndALine(char c, bool latin1)
{
    return c == '\n' || c == '\r' || (!latin1 && (c == '\xE2' || c == '\xEF'));
}

// Split as the editor's document splits the text of the bytes into lines; the list is sized
// once, from the bytes that may end a line.
std::vector<SLineView> SplitLines(const char* data, int size, bool latin1)
{
    size_t most = 1;
    for (int i = 0; i < size; ++i)
        most += MayEndALine(data[i], latin1);
    std::vector<SLineView> lines;
    lines.reserve(most);
    int start = 0;
    for (int i = 0; i < size; ++i)
    {
        if (!MayEndALine(data[i], latin1))
            continue;
        const int endLength = LineEndAt(data, size, i, latin1);
        if (endLength == 0)
            continue;
        lines.push_back({start, i - start, endLength});
        i += endLength - 1;
        start = i + 1;
    }
    lines.push_back({start, size - start, 0});
    return lines;
}

// One line of the original as the document holds it. QString::fromUtf8 would
// drop a U+FEFF at the start of the line, as if it were the file's mark.
QString DecodeLine(const char* bytes, int size, bool latin1)
{
    if (latin1)
        return QString::fromLatin1(bytes, size);
    static QTextCodec* const utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return utf8->toUnicode(bytes, size, &state);
}

// The line end most of the lines have (LF when none is more common).
QByteArray MostCommonLineEnd(const char* data, const std::vector<SLineView>& lines)
{
    int crlf = 0, lf = 0, cr = 0;
    for (const SLineView& line : lines)
    {
        if (line.endLength == 2)
            ++crlf;
        else if (line.endLength == 1)
            ++(data[line.start + line.length] == '\n' ? lf : cr);
    }
    if (crlf > lf && crlf >= cr)
        return QByteArrayLiteral("\r\n");
    if (cr > lf && cr > crlf)
        return QByteArrayLiteral("\r");
    return QByteArrayLiteral("\n");
}

// Every line encoded, one after the other, into bytes sized once for the most they can take: in
// Latin-1 when latin1, otherwise in UTF-8 as QString::toUtf8 encodes it (a lone surrogate as
// '?'). A line is keyed when its bytes stand for its text one to one: Latin-1 holds each of its
// characters (those it lacks are written '?'), or its UTF-8 decodes to it again (a lone
// surrogate's stand-in would match another text). False when a line is not keyed.
bool EncodeAll(const QStringList& lines, bool latin1, std::unique_ptr<char[]>& bytes,
               std::unique_ptr<SKeyView[]>& keys)
{
    size_t most = 0;
    for (const QString& line : lines)
        most += static_cast<size_t>(line.size()) * (latin1 ? 1 : 3);
    // Left unfilled: the pages past what the lines take are never touched.
    bytes.reset(new char[std::max<size_t>(most, 1)]);
    keys.reset(new SKeyView[static_cast<size_t>(std::max(lines.size(), 1))]);
    char* const base = bytes.get();
    char* p = base;
    bool allKeyed = true;
    for (int j = 0; j < lines.size(); ++j)
    {
        const QString& line = lines[j];
        const QChar* const text = line.constData();
        const int size = line.size();
        char* const start = p;
        bool keyed = true;
        bool surrogates = false;
        for (int k = 0; k < size; ++k)
        {
            const ushort u = text[k].unicode();
            if (u < 0x80)
                *p++ = static_cast<char>(u);
            else if (latin1)
            {
                keyed = keyed && u <= 0xFF;
                *p++ = u <= 0xFF ? static_cast<char>(u) : '?';
            }
            else if (u < 0x800)
            {
                *p++ = static_cast<char>(0xC0 | (u >> 6));
                *p++ = static_cast<char>(0x80 | (u & 0x3F));
            }
            else if (!QChar::isSurrogate(u))
            {
                *p++ = static_cast<char>(0xE0 | (u >> 12));
                *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (u & 0x3F));
            }
            else
            {
                surrogates = true;
                if (QChar::isHighSurrogate(u) && k + 1 < size && text[k + 1].isLowSurrogate())
                {
                    const uint c = QChar::surrogateToUcs4(u, text[++k].unicode());
                    *p++ = static_cast<char>(0xF0 | (c >> 18));
                    *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                    *p++ = static_cast<char>(0x80 | (c & 0x3F));
                }
                else
                    *p++ = '?';
            }
        }
        const int length = static_cast<int>(p - start);
        // Rare (characters past U+FFFF): such a line is decoded again to be sure.
        if (surrogates)
            keyed = DecodeLine(start, length, false) == line;
        keys[j] = {static_cast<int>(start - base), length, keyed};
        allKeyed = allKeyed && keyed;
    }
    return allKeyed;
}

// The hash of a line's bytes. Seeded as QHash seeds its keys: unseeded, qHashBits is a plain
// polynomial in which "Aa" and "BB" (and so any line built of them) hash alike, and a file of such
// lines would make every search of the table below walk all the lines before it.
uint HashOfLine(const char* bytes, int length)
{
    static const uint seed = static_cast<uint>(qGlobalQHashSeed());
    return qHashBits(bytes, static_cast<size_t>(length), seed);
}

// Numbers for the lines of a and of b, equal exactly when their bytes are: a's by first
// appearance, b's that a has nowhere all the number after a's. Each line is hashed once and
// compared by hash and then by bytes with the first line of a of its text, in a table that grows
// with the texts that differ, not with the lines (a file of braces has two).
void NumberLines(const char* aData, const std::vector<SLineView>& aLines, int aFrom, int aTo,
                 const char* bData, const SKeyView* bLines, int bFrom, int bTo, std::vector<int>& a,
                 std::vector<int>& b)
{
    struct SSlot
    {
        uint hash;
        int first; // the first line of a with the text, -1 for none
    };
    std::vector<SSlot> slots(64, SSlot{0, -1});
    size_t mask = slots.size() - 1;
    auto find = [&](const char* bytes, int length, uint hash) -> SSlot&
    {
        for (size_t at = hash & mask;; at = (at + 1) & mask)
        {
            SSlot& slot = slots[at];
            if (slot.first < 0)
                return slot;
            const SLineView& other = aLines[slot.first];
            if (slot.hash == hash && other.length == length &&
                memcmp(aData + other.start, bytes, static_cast<size_t>(length)) == 0)
                return slot;
        }
    };
    a.resize(static_cast<size_t>(aTo - aFrom));
    int next = 0;
    for (int i = aFrom; i < aTo; ++i)
    {
        const SLineView& line = aLines[i];
        const char* const bytes = aData + line.start;
        const uint hash = HashOfLine(bytes, line.length);
        SSlot& slot = find(bytes, line.length, hash);
        if (slot.first >= 0)
        {
            a[i - aFrom] = a[slot.first - aFrom];
            continue;
        }
        slot = {hash, i};
        a[i - aFrom] = next++;
        // Kept at most half full, so that a search ends soon.
        if (2 * static_cast<size_t>(next) > slots.size())
        {
            std::vector<SSlot> old(slots.size() * 2, SSlot{0, -1});
            old.swap(slots);
            mask = slots.size() - 1;
            for (const SSlot& moved : old)
                if (moved.first >= 0)
                    for (size_t at = moved.hash & mask;; at = (at + 1) & mask)
                        if (slots[at].first < 0)
                        {
                            slots[at] = moved;
                            break;
                        }
        }
    }
    b.resize(static_cast<size_t>(bTo - bFrom));
    for (int j = bFrom; j < bTo; ++j)
    {
        const SKeyView& line = bLines[j];
        int number = next;
        if (line.keyed)
        {
            const char* const bytes = bData + line.start;
            const SSlot& slot = find(bytes, line.length, HashOfLine(bytes, line.length));
            if (slot.first >= 0)
                number = a[slot.first - aFrom];
        }
        b[j - bFrom] = number;
    }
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
    const char* const was = original.constData() + (originalMark ? mark.size() : 0);
    const std::vector<SLineView> wasLines =
        SplitLines(was, original.size() - (originalMark ? mark.size() : 0), originalLatin1);
    const QByteArray lineEnd = MostCommonLineEnd(was, wasLines);
    const int n = static_cast<int>(wasLines.size());
    const int m = lines.size();
    // The document's lines in the original's bytes, which stand for their text one to one.
    std::unique_ptr<char[]> keyBytes;
    std::unique_ptr<SKeyView[]> keys;
    const bool allKeyed = EncodeAll(lines, originalLatin1, keyBytes, keys);
    const bool keepBytes = originalLatin1 == latin1;
    // Latin-1 holds no more characters than it did when the bytes were read.
    if (keepBytes && latin1 && !allKeyed)
        return false;
    auto same = [&](int i, int j)
    {
        const SLineView& a = wasLines[i];
        const SKeyView& b = keys[j];
        return b.keyed && a.length == b.length &&
               memcmp(was + a.start, keyBytes.get() + b.start, static_cast<size_t>(a.length)) == 0;
    };
    // The lines the edit did not touch: the runs at the start and the end (all of them but a few
    // in the common case, so only the few are diffed), and those between (untouched lines between
    // two edits) by a line diff over numbers that stand for the lines.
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
    if (head < n - tail && head < m - tail)
    {
        std::vector<int> a;
        std::vector<int> b;
        NumberLines(was, wasLines, head, n - tail, keyBytes.get(), keys.get(), head, m - tail, a, b);
        const std::vector<int> kept = LineDiff::KeptLines(a, b);
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i] >= 0)
                wasAt[head + kept[i]] = head + static_cast<int>(i);
    }

    // Read as one encoding and written as the other, every line is encoded anew.
    std::unique_ptr<char[]> freshBytes;
    std::unique_ptr<SKeyView[]> fresh;
    if (!keepBytes && !EncodeAll(lines, latin1, freshBytes, fresh) && latin1)
        return false;
    const char* const newBytes = keepBytes ? keyBytes.get() : freshBytes.get();
    const SKeyView* const newLines = keepBytes ? keys.get() : fresh.get();

    // Each line's bytes and line end, walked twice: once to size the result, once to fill it.
    auto walk = [&](auto&& put)
    {
        bool afterLoneCr = false;
        for (int j = 0; j < m; ++j)
        {
            const int i = wasAt[j];
            const char* bytes;
            int length;
            if (i >= 0 && keepBytes)
            {
                bytes = was + wasLines[i].start;
                length = wasLines[i].length;
            }
            else
            {
                bytes = newBytes + newLines[j].start;
                length = newLines[j].length;
            }
            // An empty line's LF right after a lone CR would be read as one line end, CR LF, and
            // the line lost: it goes as CR LF. (A line between them deleted, or an empty line
            // added after a line that ends in CR in a file of LFs.)
            afterLoneCr = afterLoneCr && length == 0;
            put(j, bytes, length);
            // The document's last line has nothing after it.
            if (j + 1 == m)
                break;
            const char* end = lineEnd.constData();
            int endLength = lineEnd.size();
            if (i >= 0 && wasLines[i].endLength > 0)
            {
                end = was + wasLines[i].start + wasLines[i].length;
                endLength = wasLines[i].endLength;
            }
            if (afterLoneCr && endLength == 1 && *end == '\n')
            {
                end = "\r\n";
                endLength = 2;
            }
            put(-1, end, endLength);
            afterLoneCr = endLength == 1 && *end == '\r';
        }
    };
    // U+FEFF at the start of the text is read as the mark: however the lines came to the top,
    // the file starts with one mark, never two. Marks at the start can only be the first line's
    // (no line end starts with the rest of one).
    int marks = 0;
    walk(
        [&](int j, const char* bytes, int length)
        {
            if (j != 0 || latin1)
                return;
            while ((marks + 1) * mark.size() <= length &&
                   memcmp(bytes + marks * mark.size(), mark.constData(), mark.size()) == 0)
                ++marks;
        });
    const bool withMark = !latin1 && (originalMark || marks > 0);
    const int skip = marks * mark.size(); // of the first line's bytes
    qint64 size = withMark ? mark.size() : 0;
    walk([&](int j, const char*, int length) { size += length - (j == 0 ? skip : 0); });
    QByteArray result(static_cast<int>(size), Qt::Uninitialized);
    char* p = result.data();
    if (withMark)
    {
        memcpy(p, mark.constData(), static_cast<size_t>(mark.size()));
        p += mark.size();
    }
    walk(
        [&](int j, const char* bytes, int length)
        {
            const int from = j == 0 ? skip : 0;
            memcpy(p, bytes + from, static_cast<size_t>(length - from));
            p += length - from;
        });
    out = result;
    return true;
}
