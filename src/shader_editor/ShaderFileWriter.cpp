#include "shader_editor/ShaderFileWriter.h"

#include "gui_common/WholeFileWrite.h"

#include <QList>
#include <QTextCodec>

#include <algorithm>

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
    auto same = [&](int i, int j) { return DecodeLine(was[i].bytes, originalLatin1) == lines[j]; };
    int head = 0;
    while (head < n && head < m && same(head, head))
        ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail))
        ++tail;
    const bool keepBytes = originalLatin1 == latin1;

    QByteArray result;
    for (int j = 0; j < m; ++j)
    {
        const int i = j < head ? j : (j >= m - tail ? j - m + n : -1);
        QByteArray bytes;
        if (i >= 0 && keepBytes)
            bytes = was[i].bytes;
        else if (!EncodeLine(lines[j], latin1, bytes))
            return false;
        result += bytes;
        // The document's last line has nothing after it.
        if (j + 1 < m)
            result += (i >= 0 && !was[i].end.isEmpty()) ? was[i].end : lineEnd;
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
