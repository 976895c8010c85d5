#include "compilers/KeptOutput.h"

#include <algorithm>
#include <cstring>

CKeptOutput::CKeptOutput(const SBounds& bounds) : m_bounds(bounds) {}

int CKeptOutput::IncompleteTail(const QByteArray& bytes)
{
    const int size = bytes.size();
    for (int back = 1; back <= 3 && back <= size; ++back)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte: look further back for the lead byte
        const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

void CKeptOutput::Append(const char* data, int size)
{
    const char* const end = data + size;
    while (data < end)
    {
        const char* const lineFeed = static_cast<const char*>(std::memchr(data, '\n', size_t(end - data)));
        const char* const stop = lineFeed ? lineFeed : end;
        const qint64 length = stop - data;
        // Only the start of a long line is held, however long it grows.
        const qint64 room = m_bounds.lineBytes - m_line.size();
        if (room > 0)
            m_line.append(data, int(std::min(length, room)));
        m_lineOriginal += length;
        if (!lineFeed)
            return;
        EndLine(true);
        data = lineFeed + 1;
    }
}

void CKeptOutput::EndLine(bool lineFeed)
{
    SLine line;
    line.original = m_lineOriginal + (lineFeed ? 1 : 0);
    line.kept.swap(m_line);
    if (m_lineOriginal > line.kept.size())
    {
        // The cut falls between characters, not inside one.
        line.kept.chop(IncompleteTail(line.kept));
        line.kept += CutNote(m_lineOriginal - line.kept.size());
    }
    if (lineFeed)
        line.kept += '\n';
    m_lineOriginal = 0;

    if (!m_headClosed && m_headLines < m_bounds.headLines && m_head.size() + line.kept.size() <= m_bounds.headBytes)
    {
        m_head += line.kept;
        ++m_headLines;
        return;
    }
    // The first lines end with the first line that does not fit; from here on
    // the newest lines push the oldest out.
    m_headClosed = true;
    m_tailBytes += line.kept.size();
    m_tail.push_back(std::move(line));
    while (!m_tail.empty() && (m_tail.size() > size_t(m_bounds.tailLines) || m_tailBytes > m_bounds.tailBytes))
    {
        ++m_leftOutLines;
        m_leftOutBytes += m_tail.front().original;
        m_tailBytes -= m_tail.front().kept.size();
        m_tail.pop_front();
    }
}

QString CKeptOutput::Finish()
{
    if (m_lineOriginal > 0)
        EndLine(false);
    QByteArray kept;
    kept.swap(m_head);
    if (m_leftOutLines > 0)
        kept += LeftOutLine(m_leftOutLines, m_leftOutBytes);
    for (const SLine& line : m_tail)
        kept += line.kept;
    m_tail.clear();
    m_tailBytes = 0;
    return QString::fromUtf8(kept);
}

QByteArray CKeptOutput::LeftOutLine(qint64 lines, qint64 bytes)
{
    return "... " + QByteArray::number(lines) + (lines == 1 ? " line (" : " lines (") + QByteArray::number(bytes) +
           (bytes == 1 ? " byte" : " bytes") + ") of the compiler's output left out ...\n";
}

QByteArray CKeptOutput::CutNote(qint64 bytes)
{
    return " ... (" + QByteArray::number(bytes) + (bytes == 1 ? " byte" : " bytes") + " of this line left out)";
}

bool CKeptOutput::Fits(const QString& text, const SBounds& bounds)
{
    int lines = 0;
    qint64 bytes = 0;
    qint64 lineBytes = 0;
    for (const QChar c : text)
    {
        const ushort u = c.unicode();
        // Each half of a surrogate pair stands for two of its four bytes.
        const int length = u < 0x80 ? 1 : u < 0x800 || c.isSurrogate() ? 2 : 3;
        bytes += length;
        if (u == '\n')
        {
            ++lines;
            lineBytes = 0;
        }
        else if ((lineBytes += length) > bounds.lineBytes)
        {
            return false;
        }
        if (bytes > bounds.headBytes)
            return false;
    }
    if (lineBytes > 0)
        ++lines;
    return lines <= bounds.headLines;
}

QString CKeptOutput::Keep(const QString& text, const SBounds& bounds)
{
    if (Fits(text, bounds))
        return text;
    // Converted piece by piece, so that a long text is never held twice over.
    constexpr int c_piece = 64 * 1024;
    CKeptOutput kept(bounds);
    for (int at = 0; at < text.size();)
    {
        int length = std::min(c_piece, text.size() - at);
        // A surrogate pair stays in one piece.
        if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
            ++length;
        kept.Append(text.midRef(at, length).toUtf8());
        at += length;
    }
    return kept.Finish();
}
