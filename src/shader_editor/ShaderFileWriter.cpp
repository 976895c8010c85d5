#include "shader_editor/ShaderFileWriter.h"

#include "gui_common/WholeFileWrite.h"

#include <QList>
#include <QTextCodec>

namespace
{
const char c_utf8Mark[] = "\xEF\xBB\xBF";

// One line of a file: its bytes and the line end after them (empty for the last).
struct SLine
{
    QByteArray bytes;
    QByteArray end;
};

// Split as the editor's document splits a text into lines: at CR LF, LF or a lone CR.
QList<SLine> SplitLines(const QByteArray& bytes)
{
    QList<SLine> lines;
    int start = 0;
    for (int i = 0; i < bytes.size(); ++i)
    {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        const int endLength = (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') ? 2 : 1;
        lines.append({bytes.mid(start, i - start), bytes.mid(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    lines.append({bytes.mid(start), QByteArray()});
    return lines;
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
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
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
    const QList<SLine> was = SplitLines(original);
    const QByteArray lineEnd = MostCommonLineEnd(was);
    const int n = was.size();
    const int m = lines.size();
    auto same = [&](int i, int j) { return Decode(was[i].bytes, originalLatin1) == lines[j]; };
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
        if (j == 0 && i < 0 && !latin1 && !originalLatin1 && original.startsWith(c_utf8Mark))
            bytes.prepend(c_utf8Mark);
        result += bytes;
        // The document's last line has nothing after it.
        if (j + 1 < m)
            result += (i >= 0 && !was[i].end.isEmpty()) ? was[i].end : lineEnd;
    }
    out = result;
    return true;
}
