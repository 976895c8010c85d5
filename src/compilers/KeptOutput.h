#pragma once

#include <QByteArray>
#include <QString>

#include <deque>

/// What is kept of a text too long to keep whole, such as a compiler that
/// floods its output: the first lines and the last lines, with one line in
/// between saying how many lines (and bytes) were left out, and every line cut
/// at a length with a note of the bytes cut off.
///
/// The first lines are kept because a compiler's first errors are usually the
/// cause of the ones after them; the last lines because a compiler prints its
/// summary and figures (cycle counts, register use) after its diagnostics.
///
/// The text is taken in pieces as it comes; memory stays within the bounds
/// however much arrives, a single line of any length included.
class CKeptOutput
{
public:
    struct SBounds
    {
        int headLines; ///< at most this many lines from the start
        int headBytes; ///< and at most this many bytes of them
        int tailLines; ///< at most this many lines from the end
        int tailBytes; ///< and at most this many bytes of them
        int lineBytes; ///< a longer line is cut to this many bytes, and a note of the rest added
    };

    /// What a compiler run keeps of the compiler's output: thousands of lines
    /// at each end, as many as the log dock (at most 10,000 lines) shows of one
    /// result, and room for the disassembly listing some compilers print;
    /// about two megabytes in all.
    static constexpr SBounds c_compilerBounds = {4000, 1024 * 1024, 4000, 1024 * 1024, 4096};
    /// The longest note a cut line gets (before its line feed), and the
    /// longest "left out" line (with its line feed).
    static constexpr int c_longestCutNote = 64;
    static constexpr int c_longestLeftOutLine = 96;

    explicit CKeptOutput(const SBounds& bounds);

    /// Takes the next bytes of the text (UTF-8). A line may go on over any
    /// number of calls; a multi-byte sequence must not be split between calls.
    void Append(const char* data, int size);
    void Append(const QByteArray& bytes) { Append(bytes.constData(), bytes.size()); }

    /// The kept text, decoded; a last line without a line feed is kept as one.
    /// Ends the text: nothing is appended after it.
    QString Finish();

    /// Whole lines left out between the first and the last ones, and their bytes.
    qint64 LeftOutLines() const { return m_leftOutLines; }
    qint64 LeftOutBytes() const { return m_leftOutBytes; }

    /// The line that stands for what was left out, with its line feed.
    static QByteArray LeftOutLine(qint64 lines, qint64 bytes);
    /// What follows a cut line's kept bytes, before its line feed.
    static QByteArray CutNote(qint64 bytes);

    /// What `bounds` keep of a whole text: the text itself when it Fits.
    static QString Keep(const QString& text, const SBounds& bounds);
    /// Whether `bounds` keep the whole text, as their first lines.
    static bool Fits(const QString& text, const SBounds& bounds);

    /// Number of bytes at the end of `bytes` that begin a UTF-8 sequence whose
    /// remaining bytes are not there.
    static int IncompleteTail(const QByteArray& bytes);

private:
    struct SLine
    {
        QByteArray kept; ///< with the cut note and the line feed
        qint64 original; ///< bytes the line had, its line feed included
    };

    void EndLine(bool lineFeed);

    SBounds m_bounds;
    QByteArray m_head;
    int m_headLines = 0;
    bool m_headClosed = false;
    std::deque<SLine> m_tail;
    qint64 m_tailBytes = 0;
    QByteArray m_line;          ///< the kept start of the line being read
    qint64 m_lineOriginal = 0;  ///< bytes of the line being read so far
    qint64 m_leftOutLines = 0;
    qint64 m_leftOutBytes = 0;
};
