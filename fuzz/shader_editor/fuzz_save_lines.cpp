// A file's bytes read into a document as a tab reads them, its lines edited
// (deleted, changed, added, joined, split, copied), and given back to the file
// by the save's line mapping: the saved bytes, read again, hold exactly the
// document's lines, and a file saved without an edit keeps every byte.
//
// Input: one byte n, then n pairs of bytes (what to do, where), then the file.
#include "shader_editor/ShaderFileWriter.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

// The lines a document makes of the text, as the editor's panel holds them.
QStringList DocumentLines(const QString& text)
{
    static int argc = 1;
    static char name[] = "fuzz_save_lines";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = []
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    QTextDocument document;
    document.setPlainText(text);
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

// A text starting with U+FEFF is saved behind one byte-order mark, which the read takes for the
// file's, not the line's.
void DropLeadingMarks(QStringList& lines)
{
    while (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
}
} // namespace

// The application object makes fontconfig keep its cache for the life of the
// process; that is not a leak of this code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t edits = data[0];
    if (size < 1 + 2 * edits)
        return 0;
    const QByteArray original(reinterpret_cast<const char*>(data) + 1 + 2 * edits,
                              static_cast<int>(size - 1 - 2 * edits));
    const bool latin1 = !ShaderFileWriter::IsUtf8(original);
    const QString text = ShaderFileWriter::Decode(original, latin1);
    QStringList lines = DocumentLines(text);

    int added = 0;
    for (size_t e = 0; e < edits; ++e)
    {
        const uint8_t what = data[1 + 2 * e] % 6;
        const int at = data[2 + 2 * e] % lines.size();
        const QString fresh = QStringLiteral("new %1").arg(added++);
        switch (what)
        {
        case 0:
            if (lines.size() > 1)
                lines.removeAt(at);
            break;
        case 1:
            lines[at] = fresh;
            break;
        case 2:
            lines.insert(at, fresh);
            break;
        case 3:
            if (at + 1 < lines.size())
                lines[at] += lines.takeAt(at + 1);
            break;
        case 4:
        {
            // Between two characters, as the cursor stands: never inside a surrogate pair.
            int middle = lines[at].size() / 2;
            if (middle > 0 && middle < lines[at].size() && lines[at].at(middle).isLowSurrogate())
                ++middle;
            lines.insert(at + 1, lines[at].mid(middle));
            lines[at].truncate(middle);
            break;
        }
        default:
            lines.insert(at, lines[(at * 7 + 3) % lines.size()]);
            break;
        }
    }

    QByteArray saved;
    Check(ShaderFileWriter::EncodeLines(lines, original, latin1, latin1, saved));
    // Every character came from the file or is ASCII: the file's own encoding holds them.
    Check(latin1 || ShaderFileWriter::IsUtf8(saved));
    QStringList again = DocumentLines(ShaderFileWriter::Decode(saved, latin1));
    if (!latin1)
    {
        DropLeadingMarks(lines);
        DropLeadingMarks(again);
    }
    Check(again == lines);
    // Unedited, only a second mark at the start (an earlier save's) is not the file's to keep.
    if (edits == 0 && !text.startsWith(QChar(0xFEFF)))
        Check(saved == original);
    return 0;
}
