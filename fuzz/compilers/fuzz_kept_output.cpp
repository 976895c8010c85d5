// What a compiler prints arrives in pieces of any size and shape: whatever the
// bytes and wherever the pipe cuts them, what is kept of them must stay within
// its bounds. The first bytes choose small bounds and the piece sizes, so that
// lines are cut and left out at every size; the rest is the printed text, cut
// into pieces the way the compiler runner cuts its pipe's chunks (a multi-byte
// sequence that runs over a cut waits for the next piece).
#include "compilers/KeptOutput.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    CKeptOutput::SBounds bounds;
    bounds.headLines = 1 + data[0] % 8;
    bounds.headBytes = 1 + data[1] % 200;
    bounds.tailLines = 1 + data[2] % 8;
    bounds.tailBytes = 1 + data[3] % 200;
    bounds.lineBytes = 4 + data[4] % 60;
    unsigned pieceSeed = data[5];
    data += 6;
    size -= 6;

    CKeptOutput kept(bounds);
    QByteArray pending;
    size_t at = 0;
    while (at < size)
    {
        pieceSeed = pieceSeed * 1103515245u + 12345u;
        const size_t piece = 1 + (pieceSeed >> 16) % 97;
        const size_t take = piece < size - at ? piece : size - at;
        QByteArray text = pending + QByteArray(reinterpret_cast<const char*>(data + at), static_cast<int>(take));
        at += take;
        const int tail = CKeptOutput::IncompleteTail(text);
        pending = text.right(tail);
        text.chop(tail);
        kept.Append(text);
    }
    // The runner hands an unfinished sequence at the end on as it stands.
    kept.Append(pending);
    const QByteArray result = kept.Finish().toUtf8();

    // Every kept line is a first or last one, the left-out line, or the last
    // line without its line feed; each holds at most its cut bytes and a note.
    const qint64 lines = result.count('\n') + 1;
    if (lines > bounds.headLines + bounds.tailLines + 2)
        abort();
    // A kept byte may come back as up to three (an unfinished sequence decodes
    // to U+FFFD for each of its bytes).
    const qint64 perLine = 3 * bounds.lineBytes + CKeptOutput::c_longestCutNote + 1;
    const qint64 most = 3 * (bounds.headBytes + bounds.tailBytes) + lines * perLine +
                        CKeptOutput::c_longestLeftOutLine;
    if (result.size() > most)
        abort();
    return 0;
}
