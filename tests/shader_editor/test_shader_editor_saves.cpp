// What a save writes: a tab without changes writes nothing (also through Save
// All, which every reload of the effects runs); a changed tab keeps the rest of
// its file as it was, its line ends and its encoding; a file changed or deleted
// outside since the tab read it is written only when the user says so.
#include "../support/CurrentFolderBack.h"
#include "../support/FolderContents.h"
#include "../support/QtTextPrinting.h"
#include "FakeEditorDelegate.h"
#include "TabbedEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/FindReplaceSearch.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderFileWriter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_saves"));

// Answers the save questions from a list and records each.
class CQuestionDelegate : public CFakeEditorDelegate
{
public:
    QList<int> saveAnswers; // first first; none left: Cancel
    QList<QPair<QString, QString>> questions;

    int DoSaveQuestion(const QString& file, const QString& question) override
    {
        questions.append({file, question});
        if (whenAsked)
            whenAsked();
        return saveAnswers.isEmpty() ? Cancel : saveAnswers.takeFirst();
    }
};

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a folder with its bytes and its inode: a file written again,
// even with the same bytes, is a new inode after the rename.
QMap<QString, QPair<QByteArray, qulonglong>> Snapshot(const QString& folder)
{
    QMap<QString, QPair<QByteArray, qulonglong>> state;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    {
        const QString path = QDir(folder).filePath(name);
        struct stat st;
        const qulonglong inode = ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
        state.insert(name, {Read(path), inode});
    }
    return state;
}

struct SLinesCase
{
    const char* name;
    QByteArray original;
    bool originalLatin1;
    bool latin1;
    QStringList lines;
    bool encodable;
    QByteArray expected;
};

TEST(ShaderFileLines, ChangedLinesOnlyTakeTheFilesLineEndAndEncoding)
{
    const QString cafe = QString::fromUtf8("// caf\xc3\xa9");
    const QString arrow = QString::fromUtf8("\xe2\x86\x92");
    const QString feff(QChar(0xFEFF));
    const SLinesCase cases[] = {
        {"LF file, one line changed", "a\nb\nc\n", false, false, {"a", "B", "c", ""}, true, "a\nB\nc\n"},
        {"CRLF file, one line changed",
         "a\r\nb\r\nc\r\n",
         false,
         false,
         {"a", "B", "c", ""},
         true,
         "a\r\nB\r\nc\r\n"},
        {"CRLF file, lines added in the middle",
         "a\r\nb\r\n",
         false,
         false,
         {"a", "x", "y", "b", ""},
         true,
         "a\r\nx\r\ny\r\nb\r\n"},
        {"CRLF file without a final line end, a line added",
         "a\r\nb",
         false,
         false,
         {"a", "b", "c"},
         true,
         "a\r\nb\r\nc"},
        {"CRLF file, the last line removed", "a\r\nb\r\nc", false, false, {"a", "b"}, true, "a\r\nb"},
        {"mixed line ends stay on the lines not changed",
         "a\r\nb\nc\rd\r\n",
         false,
         false,
         {"a", "b", "C", "d", ""},
         true,
         "a\r\nb\nC\r\nd\r\n"},
        // A U+FEFF inside the file is a character of its line, as the editor reads it.
        {"nothing changed gives every byte back",
         "x\r\n\xef\xbb\xbfy\rz\n\xef\xbb\xbfw",
         false,
         false,
         {"x", feff + "y", "z", feff + "w"},
         true,
         "x\r\n\xef\xbb\xbfy\rz\n\xef\xbb\xbfw"},
        {"byte-order mark kept when the first line changes",
         "\xef\xbb\xbf"
         "a\nb\n",
         false,
         false,
         {"A", "b", ""},
         true,
         "\xef\xbb\xbf"
         "A\nb\n"},
        {"byte-order mark kept on an unchanged first line",
         "\xef\xbb\xbf"
         "a\nb\n",
         false,
         false,
         {"a", "B", ""},
         true,
         "\xef\xbb\xbf"
         "a\nB\n"},
        {"Latin-1 bytes kept",
         "// caf\xe9\r\nx\r\n",
         true,
         true,
         {cafe, "y", ""},
         true,
         "// caf\xe9\r\ny\r\n"},
        {"Latin-1 file, a changed line in Latin-1",
         "// caf\xe9\r\nx\r\n",
         true,
         true,
         {cafe, QString::fromUtf8("\xc3\xa9"), ""},
         true,
         "// caf\xe9\r\n\xe9\r\n"},
        {"Latin-1 cannot hold an arrow", "// caf\xe9\r\nx\r\n", true, true, {cafe, arrow, ""}, false, ""},
        {"Latin-1 file written as UTF-8 keeps its line ends",
         "// caf\xe9\r\nx\n",
         true,
         false,
         {cafe, arrow, ""},
         true,
         "// caf\xc3\xa9\r\n\xe2\x86\x92\n"},
        {"byte-order mark stays at the start when a line is added above the first",
         "\xef\xbb\xbf// old\nvoid main() {}\n",
         false,
         false,
         {"#version 300 es", "// old", "void main() {}", ""},
         true,
         "\xef\xbb\xbf#version 300 es\n// old\nvoid main() {}\n"},
        {"byte-order mark stays at the start when Enter is pressed at the very start",
         "\xef\xbb\xbf// old\r\nvoid main() {}\r\n",
         false,
         false,
         {"", "// old", "void main() {}", ""},
         true,
         "\xef\xbb\xbf\r\n// old\r\nvoid main() {}\r\n"},
        {"byte-order mark stays when the first line is deleted",
         "\xef\xbb\xbf// old\nvoid main() {}\n",
         false,
         false,
         {"void main() {}", ""},
         true,
         "\xef\xbb\xbfvoid main() {}\n"},
        {"byte-order mark stays when the whole text is replaced",
         "\xef\xbb\xbf// old\nvoid main() {}\n",
         false,
         false,
         {"// new", "void main() { discard; }", ""},
         true,
         "\xef\xbb\xbf// new\nvoid main() { discard; }\n"},
        {"byte-order mark stays when the whole text is deleted",
         "\xef\xbb\xbf// old\nvoid main() {}\n",
         false,
         false,
         {""},
         true,
         "\xef\xbb\xbf"},
        {"byte-order mark file undone back to the original gives every byte back",
         "\xef\xbb\xbf// old\r\nvoid main() {}\r\n",
         false,
         false,
         {"// old", "void main() {}", ""},
         true,
         "\xef\xbb\xbf// old\r\nvoid main() {}\r\n"},
        // Files an earlier save left with a second mark: the editor shows it
        // as U+FEFF at the start of a line.
        {"a line starting with U+FEFF moved to the top does not make a second mark",
         "\xef\xbb\xbf#version 300 es\n\xef\xbb\xbf// old\n",
         false,
         false,
         {feff + "// old", ""},
         true,
         "\xef\xbb\xbf// old\n"},
        {"two marks at the start and the first line changed: one mark",
         "\xef\xbb\xbf\xef\xbb\xbf"
         "a\nb\n",
         false,
         false,
         {feff + "A", "b", ""},
         true,
         "\xef\xbb\xbf"
         "A\nb\n"},
        {"no mark yet, the text starts with U+FEFF: one mark",
         "a\n",
         false,
         false,
         {feff + "b", ""},
         true,
         "\xef\xbb\xbf"
         "b\n"},
        {"Latin-1 bytes that look like a mark are characters",
         "\xef\xbb\xbf caf\xe9\n",
         true,
         true,
         {QString::fromUtf8("\xc3\xaf\xc2\xbb\xc2\xbf caf\xc3\xa9!"), ""},
         true,
         "\xef\xbb\xbf caf\xe9!\n"},
        {"CRLF file: a line holding U+2029 keeps its bytes while another line is edited",
         "// see\xe2\x80\xa9the note\r\nvoid main()\r\n{\r\n}\r\n",
         false,
         false,
         {"// see", "the note", "void main(void)", "{", "}", ""},
         true,
         "// see\xe2\x80\xa9the note\r\nvoid main(void)\r\n{\r\n}\r\n"},
        {"LF file: a line holding U+2029 keeps its bytes and its own CRLF",
         "a\xe2\x80\xa9"
         "b\r\nc\nd\n",
         false,
         false,
         {"a", "b", "c", "D", ""},
         true,
         "a\xe2\x80\xa9"
         "b\r\nc\nD\n"},
        {"the line before a U+2029 changed: takes the file's line end",
         "a\xe2\x80\xa9"
         "b\r\nc\r\n",
         false,
         false,
         {"A", "b", "c", ""},
         true,
         "A\r\nb\r\nc\r\n"},
        {"no file yet: UTF-8 with LF",
         "",
         false,
         false,
         {"a", QString::fromUtf8("\xc3\xbc")},
         true,
         "a\n\xc3\xbc"},
    };
    for (const SLinesCase& c : cases)
    {
        QByteArray out("untouched");
        EXPECT_EQ(ShaderFileWriter::EncodeLines(c.lines, c.original, c.originalLatin1, c.latin1, out),
                  c.encodable)
            << c.name;
        EXPECT_EQ(out, c.encodable ? c.expected : QByteArray("untouched")) << c.name;
    }
}

// A line is compared with the file's lines in the file's encoding: characters of every UTF-8
// length are written as they are, a line with a character past U+FFFF still matches its line of
// the file, and a lone surrogate (written '?') never matches a line that holds a '?'.
TEST(ShaderFileLines, LinesAreComparedAndWrittenInTheFilesBytes)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QString everyLength = QString(QChar(0x7F)) + QChar(0x80) + QChar(0x7FF) + QChar(0x800) +
                                QChar(0xFFFF) + QString::fromUcs4(U"\U00010000\U0010FFFF");
    const struct
    {
        const char* name;
        QByteArray original;
        QStringList lines;
        QByteArray expected;
    } cases[] = {
        {"a new line with characters of one to four bytes",
         "a\n",
         {everyLength, ""},
         "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\n"},
        {"an unedited line with a character past U+FFFF keeps its own line end",
         "x\r\n\xf0\x9f\x98\x80 smile\ry\n",
         {"X", QString(high) + low + " smile", "y", ""},
         "X\n\xf0\x9f\x98\x80 smile\ry\n"},
        {"lone surrogates are written as '?'", "a\n", {QString(high) + "a" + low + high, ""}, "?a??\n"},
        {"a lone surrogate's line is not the file's line of '?'",
         "?\r\nb\n",
         {QString(low), "B", ""},
         "?\nB\n"},
    };
    for (const auto& c : cases)
    {
        QByteArray out;
        ASSERT_TRUE(ShaderFileWriter::EncodeLines(c.lines, c.original, false, false, out)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// The panel reads a file and, with nothing changed, gives every byte back:
// both sides split the text into the same lines and read a line's U+FEFF alike.
TEST(ShaderFileLines, WhatThePanelReadsItWritesBackByteForByte)
{
    struct SCase
    {
        const char* name;
        QByteArray bytes;
        int lines; // as the panel shows them
    };
    const SCase cases[] = {
        {"byte-order mark", "\xef\xbb\xbf// old\r\nvoid main() {}\r\n", 3},
        {"U+FEFF starting an inner line with its own line end",
         "a\r\n\xef\xbb\xbf"
         "b\nc\r\n",
         4},
        {"U+2029 in a CRLF file", "// see\xe2\x80\xa9the note\r\nx\r\ny\r\n", 5},
        {"U+2029 at the end of a line and of the file", "a\r\xe2\x80\xa9\n\xe2\x80\xa9", 5},
        {"U+2028 stays inside its line",
         "a\xe2\x80\xa8"
         "b\r\nc\nd\n",
         4},
        {"U+FDD0 and U+FDD1 end lines",
         "a\xef\xb7\x90"
         "b\xef\xb7\x91"
         "c\r\nd\ne\n",
         6},
        {"Latin-1: those bytes are characters",
         "a\xe2\x80\xa9\xef\xb7\x90"
         "b\xe9\r\nc\nd\n",
         4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CShaderEditPanel panel(nullptr, QString());
        panel.SetContentFromFile(c.bytes);
        EXPECT_EQ(panel.document()->blockCount(), c.lines);
        QByteArray out;
        ASSERT_TRUE(panel.BytesToSave(false, out));
        EXPECT_EQ(out, c.bytes);
    }
}

// One step of the user's editing of a panel's text.
using PanelEdit = std::function<void(CShaderEditPanel&)>;

// Selects count characters from column of line (across line ends, as a
// selection does) and types text over them, one step of the undo history.
PanelEdit Type(int line, int column, int count, const QString& text)
{
    return [=](CShaderEditPanel& panel)
    {
        QTextCursor cursor(panel.document()->findBlockByNumber(line));
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, count);
        cursor.insertText(text);
        cursor.endEditBlock();
    };
}

PanelEdit ReplaceAll(const QString& find, const QString& replacement)
{
    return [=](CShaderEditPanel& panel)
    {
        CFindReplaceSearch::ReplaceAll(*panel.document(), find, FindOptFlags(eFindForward | eFindTextual),
                                       replacement);
    };
}

PanelEdit Undo()
{
    return [](CShaderEditPanel& panel) { panel.undo(); };
}

// Lines of "vec2" declarations between lines without it, in turn with CR LF,
// LF and CR: a replace-all changes every other line of a long file. replaced:
// as a save writes them after a replace-all to "vec3", the changed lines with
// the most common line end (LF, as no end is more common than another).
QByteArray ManyLines(bool replaced)
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
    {
        const bool vec = i % 2 == 0;
        bytes += (vec ? (replaced ? "vec3 v" : "vec2 v") : "float f") + QByteArray::number(i) + ";";
        if (vec && replaced)
            bytes += "\n";
        else
            bytes += i % 3 == 0 ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
    }
    return bytes;
}

// Blocks of "{" (LF, the most common end), a line of its own (CR) and "}" (CR
// LF) after another "{": the same few lines again and again, as in code.
// Without the first "{" of the first deleted blocks.
QByteArray Blocks(int deleted)
{
    QByteArray bytes;
    for (int block = 0; block < 750; ++block)
    {
        if (block >= deleted)
            bytes += "{\n";
        bytes += "f" + QByteArray::number(block) + ";\r{\n}\r\n";
    }
    return bytes;
}

// Deletes the first line of each of the first blocks of Blocks, as many edits
// among lines of the same text as the save's line diff weighs at once and more.
QList<PanelEdit> DeleteBlockStarts(int deleted)
{
    QList<PanelEdit> edits;
    for (int block = deleted - 1; block >= 0; --block)
        edits.append(Type(4 * block, 0, 2, ""));
    return edits;
}

// Lines the user did not edit keep their bytes and line ends however the edits
// lie around them; the lines edited take the file's most common line end; the
// saved file, read again, holds the document's lines.
TEST(ShaderFileLines, LinesNotEditedKeepTheirLineEndsBetweenEdits)
{
    struct SCase
    {
        const char* name;
        QByteArray original;
        QList<PanelEdit> edits;
        QByteArray expected;
        bool asUtf8 = false; // the save answered "as UTF-8" for a Latin-1 file
    };
    const SCase cases[] = {
        {"lines 1 and 4 edited, the CR LF lines between keep theirs",
         "a\nb\r\nc\r\nd\ne\n",
         {Type(0, 0, 1, "A"), Type(3, 0, 1, "D")},
         "A\nb\r\nc\r\nD\ne\n"},
        {"blank lines between two edits keep their own line ends",
         "a\n\r\n\nb\n",
         {Type(0, 1, 0, "1"), Type(3, 1, 0, "2")},
         "a1\n\r\n\nb2\n"},
        {"the first and the last line edited, the last without a line end",
         "a\r\nb\nc\rd",
         {Type(0, 0, 1, "A"), Type(3, 0, 1, "D")},
         "A\nb\nc\rD"},
        {"a file of lone CRs: an LF line between two edits keeps it",
         "a\rb\nc\rd\r",
         {Type(0, 0, 1, "A"), Type(3, 0, 1, "D")},
         "A\rb\nc\rD\r"},
        {"two lines joined and a later line edited",
         "a\r\nb\nc\r\nd\re\n",
         {Type(0, 1, 1, ""), Type(3, 0, 1, "E")},
         "ab\nc\r\nd\rE\n"},
        {"a line split and a later line edited",
         "ab\rc\r\nd\ne\n",
         {Type(0, 1, 0, "\n"), Type(4, 0, 1, "E")},
         "a\nb\nc\r\nd\nE\n"},
        {"a line added between, after an edited line",
         "a\nb\r\nc\r\nd\n",
         {Type(0, 0, 1, "A"), Type(2, 1, 0, "\nx")},
         "A\nb\r\nc\r\nx\nd\n"},
        {"a whole line deleted between two edits",
         "a\nb\r\nc\r\nd\re\n",
         {Type(0, 0, 1, "A"), Type(2, 0, 2, ""), Type(3, 0, 1, "E")},
         "A\nb\r\nd\rE\n"},
        {"the middle of three edits undone: its line is the file's again",
         "a\r\nb\nc\r\nd\ne\r\n",
         {Type(0, 0, 1, "A"), Type(2, 0, 1, "C"), Type(4, 0, 1, "E"), Undo(), Undo(), Type(4, 0, 1, "E")},
         "A\r\nb\nc\r\nd\nE\r\n"},
        {"every edit undone gives every byte back",
         "a\r\nb\nc\rd\n",
         {Type(0, 0, 1, "A"), Type(3, 0, 1, "D"), Type(1, 1, 0, "\n"), Undo(), Undo(), Undo()},
         "a\r\nb\nc\rd\n"},
        // Written byte for byte, the lone CR and the LF would read as one line end.
        {"an empty line added after a line that ends in a lone CR",
         "a\rb\nc\n",
         {Type(0, 1, 0, "\n")},
         "a\r\r\nb\nc\n"},
        {"the line between a lone CR and an empty line deleted",
         "a\rx\n\nb\n",
         {Type(1, 0, 2, "")},
         "a\r\r\nb\n"},
        {"a replace-all leaves the lines it did not change as they were",
         "vec2 a;\nfloat b;\r\nvec2 c;\nint d;\r\nvec2 e;\n",
         {ReplaceAll("vec2", "vec3")},
         "vec3 a;\nfloat b;\r\nvec3 c;\nint d;\r\nvec3 e;\n"},
        {"a replace-all over many lines", ManyLines(false), {ReplaceAll("vec2", "vec3")}, ManyLines(true)},
        {"many lines deleted among lines of the same text", Blocks(0), DeleteBlockStarts(400), Blocks(400)},
        {"byte-order mark file, the first and last lines edited",
         "\xef\xbb\xbf"
         "a\r\nb\nc\r\n",
         {Type(0, 0, 1, "A"), Type(2, 0, 1, "C")},
         "\xef\xbb\xbf"
         "A\r\nb\nC\r\n"},
        {"Latin-1 file written back as Latin-1",
         "caf\xe9\nb\r\nc\nd\n",
         {Type(0, 4, 0, "s"), Type(2, 0, 1, "C")},
         "caf\xe9s\nb\r\nC\nd\n"},
        {"Latin-1 file written as UTF-8: each line anew, the line ends kept",
         "caf\xe9\nb\r\nc\nd\n",
         {Type(0, 4, 0, QString::fromUtf8("\xe2\x86\x92")), Type(2, 0, 1, "C")},
         "caf\xc3\xa9\xe2\x86\x92\nb\r\nC\nd\n",
         true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CShaderEditPanel panel(nullptr, QString());
        ASSERT_TRUE(panel.SetContentFromFile(c.original));
        for (const PanelEdit& edit : c.edits)
            edit(panel);
        QByteArray out;
        ASSERT_TRUE(panel.BytesToSave(c.asUtf8, out));
        EXPECT_EQ(out, c.expected);
        // Read again, the saved file holds the lines the user had.
        CShaderEditPanel again(nullptr, QString());
        ASSERT_TRUE(again.SetContentFromFile(out));
        EXPECT_EQ(again.toPlainText(), panel.toPlainText());
    }
}

// Files of lines that each have a text of their own (LF, the most common end)
// or one of a few texts that repeat, each always with the same line end; edits
// that delete lines, change them to new text and add new lines, at random
// places, up to hundreds of deletions among the repeating lines. Every line
// left keeps its bytes and line end, the new ones take LF, whichever lines of
// the same text the save takes for the ones left.
TEST(ShaderFileLines, LinesLeftKeepTheirBytesWhereverTheEditsLie)
{
    const QByteArray repeated[][2] = {{"{", "\r\n"}, {"}", "\r"}, {"    return;", "\r\n"}, {"#endif", "\r"}};
    std::mt19937 random(125);
    for (int round = 0; round < 300; ++round)
    {
        const int n = 1 + static_cast<int>(random() % (round < 280 ? 60 : 3000));
        const bool endsWithLineEnd = random() % 2;
        const int percentDeleted = static_cast<int>(random() % 50);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " lines");
        // Each line of the file and of the document: its text, the line end it had (none for new text).
        QList<QPair<QByteArray, QByteArray>> original;
        for (int i = 0; i < n; ++i)
        {
            // The last line may have no line end: a text of its own, so that no line of the
            // same text has another end.
            if (i % 5 < 3 || i == n - 1)
                original.append({"line " + QByteArray::number(i), "\n"});
            else
            {
                const QByteArray* line = repeated[random() % 4];
                original.append({line[0], line[1]});
            }
        }
        if (endsWithLineEnd)
            original.append({QByteArray(), QByteArray()});
        else
            original.last().second.clear();
        QByteArray bytes;
        for (const auto& line : original)
            bytes += line.first + line.second;

        QList<QPair<QByteArray, QByteArray>> edited;
        int added = 0;
        for (const auto& line : original)
        {
            const int dice = static_cast<int>(random() % 100);
            if (dice < percentDeleted)
                continue;
            if (dice < percentDeleted + 10)
                edited.append({"new " + QByteArray::number(added++), QByteArray()});
            else
                edited.append(line);
            if (random() % 100 < 10)
                edited.append({"new " + QByteArray::number(added++), QByteArray()});
        }
        if (edited.isEmpty())
            edited.append({QByteArray(), QByteArray()});
        QStringList lines;
        QByteArray expected;
        for (int j = 0; j < edited.size(); ++j)
        {
            lines.append(QString::fromLatin1(edited[j].first));
            expected += edited[j].first;
            if (j + 1 < edited.size())
                expected += edited[j].second.isEmpty() ? QByteArray("\n") : edited[j].second;
        }
        QByteArray out;
        ASSERT_TRUE(ShaderFileWriter::EncodeLines(lines, bytes, false, false, out));
        ASSERT_EQ(out, expected);
    }
}

// A shader of 900 lines ending in LF, every fourth in CR LF, as a file edited on two systems
// often is: functions of four lines, the closing brace and the blank line after it the same in
// each, and main last; when numbered, every line has a text of its own.
QList<QPair<QByteArray, QByteArray>> TwoSystemsShader(bool numbered)
{
    QList<QPair<QByteArray, QByteArray>> lines;
    for (int i = 0; i < 900; ++i)
    {
        const QByteArray n = QByteArray::number(i);
        const QByteArray texts[] = {"vec4 shade" + n + "(vec2 uv) {",
                                    "    return texture2D(sTexture, uv * " + n + ".0);", "}", ""};
        const QByteArray text = i == 899 ? "void main() { gl_FragColor = shade0(vUv); }" : texts[i % 4];
        lines.append({text + (numbered ? " // " + n : QByteArray()), i % 4 == 3 ? "\r\n" : "\n"});
    }
    return lines;
}

// The lines of bytes, each with its line end (none for the last).
QList<QPair<QByteArray, QByteArray>> LinesWithEnds(const QByteArray& bytes)
{
    QList<QPair<QByteArray, QByteArray>> lines;
    int start = 0;
    for (int i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || bytes[i] == '\r')
        {
            const int end = (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            lines.append({bytes.mid(start, i - start), bytes.mid(i, end)});
            i += end - 1;
            start = i + 1;
        }
    lines.append({bytes.mid(start), QByteArray()});
    return lines;
}

// A block of lines cut and pasted elsewhere through the panel's own commands, on a selection of
// whole lines, far more lines than the save's line diff weighs at once: every line outside the
// block stays where it was among the others and keeps its bytes and line end.
TEST(ShaderFileLines, LinesLeftInPlaceKeepTheirLineEndsWhenABlockMoves)
{
    struct SCase
    {
        const char* name;
        int from;  // the block's first line
        int count; // its lines
        int to;    // the line it goes before, counted in the file without it
    };
    const SCase cases[] = {
        {"100 lines from the top to the end", 0, 100, 800},
        {"200 lines from the top to the end", 0, 200, 700},
        {"300 lines from the top to the end", 0, 300, 600},
        {"400 lines from the top to the end", 0, 400, 500},
        {"300 lines from the end to the top", 600, 300, 0},
        {"400 lines from the end to the top", 500, 400, 0},
        {"200 lines from the middle down", 200, 200, 650},
        {"250 lines from the middle up", 550, 250, 100},
    };
    for (const bool numbered : {false, true})
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (numbered ? ", every line its own text" : ""));
            const QList<QPair<QByteArray, QByteArray>> original = TwoSystemsShader(numbered);
            QByteArray bytes;
            for (const auto& line : original)
                bytes += line.first + line.second;
            CShaderEditPanel panel(nullptr, QString());
            ASSERT_TRUE(panel.SetContentFromFile(bytes));
            QTextCursor cursor(panel.document()->findBlockByNumber(c.from));
            cursor.setPosition(panel.document()->findBlockByNumber(c.from + c.count).position(),
                               QTextCursor::KeepAnchor);
            panel.setTextCursor(cursor);
            panel.cut();
            // The file's last line end leaves an empty last line: the end is the start of that line.
            cursor = QTextCursor(panel.document()->findBlockByNumber(c.to));
            panel.setTextCursor(cursor);
            panel.paste();
            ASSERT_EQ(panel.document()->blockCount(), original.size() + 1);

            // The lines as the user left them, those outside the block with their own line ends.
            QList<QPair<QByteArray, QByteArray>> stayed = original;
            const QList<QPair<QByteArray, QByteArray>> block = stayed.mid(c.from, c.count);
            stayed.erase(stayed.begin() + c.from, stayed.begin() + c.from + c.count);
            QList<bool> moved;
            QList<QPair<QByteArray, QByteArray>> expected;
            for (int i = 0; i <= stayed.size(); ++i)
            {
                if (i == c.to)
                    for (const auto& line : block)
                    {
                        expected.append(line);
                        moved.append(true);
                    }
                if (i < stayed.size())
                {
                    expected.append(stayed[i]);
                    moved.append(false);
                }
            }
            expected.append({QByteArray(), QByteArray()});
            moved.append(false);

            QByteArray out;
            ASSERT_TRUE(panel.BytesToSave(false, out));
            const QList<QPair<QByteArray, QByteArray>> saved = LinesWithEnds(out);
            ASSERT_EQ(saved.size(), expected.size());
            int changed = 0;
            for (int j = 0; j < saved.size(); ++j)
            {
                EXPECT_EQ(saved[j].first, expected[j].first) << "line " << j;
                if (!moved[j] && saved[j].second != expected[j].second)
                    ++changed;
            }
            EXPECT_EQ(changed, 0) << "line ends of lines outside the block changed";
        }
}

TEST(ShaderFileLines, Utf8IsToldFromOtherBytes)
{
    EXPECT_TRUE(ShaderFileWriter::IsUtf8(QByteArray("caf\xc3\xa9\0x", 7)));
    EXPECT_TRUE(ShaderFileWriter::IsUtf8(QByteArray()));
    EXPECT_FALSE(ShaderFileWriter::IsUtf8("caf\xe9"));
    EXPECT_FALSE(ShaderFileWriter::IsUtf8("cut \xc3")) << "a sequence cut off at the end";
}

// Large bytes are told in slices: a sequence across any place a slice may end in is told as a
// whole, a good one as good and a bad one as bad.
TEST(ShaderFileLines, Utf8IsToldAcrossTheSlicesOfLargeBytes)
{
    const struct
    {
        const char* sequence;
        bool utf8;
    } cases[] = {
        {"\xc3\xa9", true},          {"\xe2\x82\xac", true}, {"\xf0\x9f\x98\x80", true},
        {"\xe2\x82" "A", false},     {"\xf0\x9f\x98", false}, {"\xc3", false},
    };
    for (const int boundary : {1 << 12, 1 << 16, 1 << 20})
        for (int before = 1; before <= 3; ++before)
            for (const auto& c : cases)
            {
                SCOPED_TRACE(testing::Message() << boundary << " - " << before << ": " << c.sequence);
                QByteArray bytes(boundary - before, 'a');
                bytes += c.sequence;
                EXPECT_EQ(ShaderFileWriter::IsUtf8(bytes), c.utf8);
                bytes += "tail";
                EXPECT_EQ(ShaderFileWriter::IsUtf8(bytes), c.utf8);
            }
}

class ShaderEditorSaves : public TabbedEditorFixture<CQuestionDelegate>
{
protected:
    CShaderEditPanel* Open(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(m_editor->OnOpenFile(Write(name, bytes)));
        return m_editor->CurrentEditPanel();
    }
    static void TypeAt(CShaderEditPanel* panel, int position, const QString& text)
    {
        QTextCursor cursor(panel->document());
        cursor.setPosition(position);
        cursor.insertText(text);
    }
    static void TypeAtEnd(CShaderEditPanel* panel, const QString& text)
    {
        QTextCursor cursor(panel->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    QString Title(int index) const { return m_editor->findChild<QTabWidget*>()->tabText(index); }
};

// A file opened is the file's text, unmarked, whatever it holds: an empty one too.
TEST_F(ShaderEditorSaves, AnOpenedFileIsUnchanged)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("x"), QByteArray("\n")})
    {
        SCOPED_TRACE(bytes.toStdString());
        CShaderEditPanel* panel = Open(QStringLiteral("opened.fsh"), bytes);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Title(0), QStringLiteral("opened.fsh"));
        EXPECT_FALSE(panel->HasChanges());
        EXPECT_TRUE(m_editor->OnCloseAllTabs(true));
        EXPECT_TRUE(m_delegate.promptFiles.isEmpty());
    }
}

TEST_F(ShaderEditorSaves, TabsWithoutChangesAreNotWritten)
{
    Open(QStringLiteral("crlf.fsh"), "void main()\r\n{\r\n}\r\n");
    CShaderEditPanel* latin1 = Open(QStringLiteral("latin1.fsh"), "// caf\xe9\nvoid main() {}\n");
    const QString behind = m_dir.filePath(QStringLiteral("behind.fsh"));
    Open(QStringLiteral("behind.fsh"), "old text\n");
    m_editor->AddTab(QStringLiteral("untitled"), "", QString());
    m_editor->ChangePanel(0);
    // Changed behind its tab, as another editor or a checkout does.
    Write(QStringLiteral("behind.fsh"), "new text from elsewhere\r\n");
    EXPECT_EQ(latin1->toPlainText(), QString::fromUtf8("// caf\xc3\xa9\nvoid main() {}\n"))
        << "bytes that are not UTF-8 are shown as Latin-1";

    const auto before = Snapshot(m_dir.path());
    int modified = 0;
    QObject::connect(m_editor.get(), &CShaderEditor::PanelModified, [&modified] { ++modified; });
    EXPECT_TRUE(m_editor->OnSaveAllTabs());
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    EXPECT_EQ(Snapshot(m_dir.path()), before);
    EXPECT_EQ(Read(behind), QByteArray("new text from elsewhere\r\n"));
    EXPECT_TRUE(m_delegate.questions.isEmpty());
    EXPECT_TRUE(m_delegate.ioErrors.isEmpty());
    EXPECT_TRUE(m_delegate.suggestedNames.isEmpty()) << "no save dialog for an untouched untitled tab";
    EXPECT_EQ(modified, 0);
    for (int i = 0; i < m_editor->TabCount(); ++i)
        EXPECT_FALSE(m_editor->GetEditPanelAtIndex(i)->document()->isModified()) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Title(i).endsWith(QLatin1String(" *"))) << Title(i).toStdString();
}

TEST_F(ShaderEditorSaves, AChangedCrlfTabKeepsItsLineEnds)
{
    const QString path = m_dir.filePath(QStringLiteral("crlf.fsh"));
    CShaderEditPanel* panel = Open(QStringLiteral("crlf.fsh"), "void main()\r\n{\r\n}\r\n");
    TypeAt(panel, 0, QStringLiteral("// first\n"));
    TypeAt(panel, panel->toPlainText().indexOf(QLatin1Char('{')) + 1, QStringLiteral("\n  gl_Position;"));
    EXPECT_TRUE(m_editor->OnSaveAllTabs());
    EXPECT_EQ(Read(path), QByteArray("// first\r\nvoid main()\r\n{\r\n  gl_Position;\r\n}\r\n"));
    EXPECT_EQ(Title(0), QStringLiteral("crlf.fsh"));
    EXPECT_TRUE(m_delegate.questions.isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";

    // Mixed line ends: the lines not changed keep theirs, a lone CR included.
    const QString mixed = m_dir.filePath(QStringLiteral("mixed.fsh"));
    panel = Open(QStringLiteral("mixed.fsh"), "a\r\nb\nc\rd\r\n");
    TypeAt(panel, 0, QStringLiteral("// "));
    EXPECT_TRUE(m_editor->OnSaveAllTabs());
    EXPECT_EQ(Read(mixed), QByteArray("// a\r\nb\nc\rd\r\n"));
}

TEST_F(ShaderEditorSaves, TheByteOrderMarkStaysAtTheStartOfTheFile)
{
    const QByteArray original("\xef\xbb\xbf// old\r\nvoid main() {}\r\n");
    const QString path = m_dir.filePath(QStringLiteral("bom.fsh"));
    CShaderEditPanel* panel = Open(QStringLiteral("bom.fsh"), original);
    EXPECT_EQ(panel->toPlainText(), QStringLiteral("// old\nvoid main() {}\n")) << "the mark is not text";

    TypeAt(panel, 0, QStringLiteral("#version 300 es\n"));
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    EXPECT_EQ(Read(path), QByteArray("\xef\xbb\xbf#version 300 es\r\n// old\r\nvoid main() {}\r\n"));

    panel->document()->undo();
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    EXPECT_EQ(Read(path), original);

    QTextCursor firstLine(panel->document());
    firstLine.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    firstLine.removeSelectedText();
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    EXPECT_EQ(Read(path), QByteArray("\xef\xbb\xbfvoid main() {}\r\n"));
    ASSERT_TRUE(panel->ReloadContents());
    EXPECT_EQ(panel->toPlainText(), QStringLiteral("void main() {}\n"));
    EXPECT_TRUE(m_delegate.questions.isEmpty());
}

TEST_F(ShaderEditorSaves, ALineHoldingAParagraphSeparatorKeepsItsBytes)
{
    const QByteArray original("// see\xe2\x80\xa9the note\r\nvoid main()\r\n{\r\n}\r\n");
    const QString path = m_dir.filePath(QStringLiteral("para.fsh"));
    CShaderEditPanel* panel = Open(QStringLiteral("para.fsh"), original);
    ASSERT_EQ(panel->document()->blockCount(), 6) << "the document ends a line at U+2029";

    // A character typed and deleted again: the file is written as it was.
    TypeAt(panel, 0, QStringLiteral("x"));
    QTextCursor typed(panel->document());
    typed.deleteChar();
    ASSERT_TRUE(panel->document()->isModified());
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    EXPECT_EQ(Read(path), original);

    TypeAt(panel, panel->toPlainText().indexOf(QLatin1Char('{')) + 1,
           QStringLiteral("\n  gl_FragColor = vec4(1.0);"));
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    EXPECT_EQ(
        Read(path),
        QByteArray("// see\xe2\x80\xa9the note\r\nvoid main()\r\n{\r\n  gl_FragColor = vec4(1.0);\r\n}\r\n"));
    EXPECT_TRUE(m_delegate.questions.isEmpty());
}

TEST_F(ShaderEditorSaves, AChangedLatin1TabKeepsItsBytesOrAsksBeforeUtf8)
{
    const QString path = m_dir.filePath(QStringLiteral("latin1.fsh"));
    CShaderEditPanel* panel = Open(QStringLiteral("latin1.fsh"), "// caf\xe9\r\nvoid main() {}\r\n");
    EXPECT_TRUE(panel->IsLatin1());
    TypeAt(panel, panel->toPlainText().indexOf(QLatin1Char('}')) + 1, QStringLiteral(" // fine"));
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    EXPECT_EQ(Read(path), QByteArray("// caf\xe9\r\nvoid main() {} // fine\r\n"));
    EXPECT_TRUE(m_delegate.questions.isEmpty());

    // A character Latin-1 has not: asked first; Cancel writes nothing, and says so.
    TypeAtEnd(panel, QString::fromUtf8("// \xe2\x86\x92"));
    m_delegate.saveAnswers = {CFakeEditorDelegate::Cancel};
    EXPECT_FALSE(m_editor->OnSaveAllTabs());
    ASSERT_EQ(m_delegate.questions.size(), 1);
    EXPECT_EQ(m_delegate.questions[0].first, path);
    EXPECT_TRUE(m_delegate.questions[0].second.contains(QLatin1String("UTF-8")));
    EXPECT_EQ(Read(path), QByteArray("// caf\xe9\r\nvoid main() {} // fine\r\n"));
    EXPECT_TRUE(panel->document()->isModified());
    EXPECT_EQ(Title(0), QStringLiteral("latin1.fsh *"));

    // Save: the whole text in UTF-8, every line end kept.
    m_delegate.saveAnswers = {CFakeEditorDelegate::Save};
    EXPECT_TRUE(m_editor->OnSaveAllTabs());
    EXPECT_EQ(m_delegate.questions.size(), 2);
    EXPECT_EQ(Read(path), QByteArray("// caf\xc3\xa9\r\nvoid main() {} // fine\r\n// \xe2\x86\x92"));
    EXPECT_FALSE(panel->document()->isModified());
    EXPECT_FALSE(panel->IsLatin1());
    TypeAtEnd(panel, QStringLiteral("!"));
    EXPECT_TRUE(m_editor->OnSaveAllTabs());
    EXPECT_EQ(m_delegate.questions.size(), 2) << "the file is UTF-8 now";
    EXPECT_EQ(Read(path), QByteArray("// caf\xc3\xa9\r\nvoid main() {} // fine\r\n// \xe2\x86\x92!"));
}

TEST_F(ShaderEditorSaves, AFileChangedOutsideIsWrittenOnlyWhenTheUserSaysSo)
{
    struct SCase
    {
        const char* name;
        bool background;
        int answer;
    };
    const SCase cases[] = {
        {"background tab, Cancel", true, CFakeEditorDelegate::Cancel},
        {"background tab, Save", true, CFakeEditorDelegate::Save},
        {"current tab, Cancel", false, CFakeEditorDelegate::Cancel},
        {"current tab, Save", false, CFakeEditorDelegate::Save},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        CQuestionDelegate delegate;
        CShaderEditor editor(CShaderEditor::Tabbed, &delegate);
        auto write = [&dir](const char* name, const QByteArray& bytes)
        {
            QFile file(dir.filePath(QLatin1String(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            return file.fileName();
        };
        const QString a = write("a.fsh", "tab text\r\n");
        const QString b = write("b.fsh", "other\n");
        ASSERT_TRUE(editor.OnOpenFile(a));
        CShaderEditPanel* panel = editor.CurrentEditPanel();
        TypeAt(panel, 0, QStringLiteral("my "));
        ASSERT_TRUE(editor.OnOpenFile(b));
        if (!c.background)
            editor.ChangePanel(0);
        write("a.fsh", "written outside\r\n");
        const auto before = Snapshot(dir.path());

        delegate.saveAnswers = {c.answer};
        // The question is asked with the tab it is about in front, also from Save All.
        QString inFront;
        delegate.whenAsked = [&] { inFront = editor.CurrentEditPanel()->GetFileName(); };
        // Cancel saves nothing, which the save reports: a reload must not follow it.
        EXPECT_EQ(c.background ? editor.OnSaveAllTabs() : editor.OnSaveCurrentTab(),
                  c.answer == CFakeEditorDelegate::Save);
        ASSERT_EQ(delegate.questions.size(), 1);
        EXPECT_EQ(delegate.questions[0].first, a);
        EXPECT_EQ(inFront, a);
        EXPECT_EQ(delegate.questions[0].second,
                  QStringLiteral("This file has been modified outside of Quillwork.\n\nDo you want to save "
                                 "and lose the changes made outside?"));
        QTabWidget* tabs = editor.findChild<QTabWidget*>();
        if (c.answer == CFakeEditorDelegate::Cancel)
        {
            EXPECT_EQ(Snapshot(dir.path()), before);
            EXPECT_TRUE(panel->document()->isModified());
            EXPECT_EQ(tabs->tabText(0), QStringLiteral("a.fsh *"));
        }
        else
        {
            EXPECT_EQ(Read(a), QByteArray("my tab text\r\n"));
            EXPECT_EQ(Read(b), QByteArray("other\n"));
            EXPECT_FALSE(panel->document()->isModified());
            EXPECT_EQ(tabs->tabText(0), QStringLiteral("a.fsh"));
            // What the tab wrote is what it knows of the file now.
            TypeAtEnd(panel, QStringLiteral("more"));
            EXPECT_TRUE(editor.OnSaveAllTabs());
            EXPECT_EQ(delegate.questions.size(), 1);
            EXPECT_EQ(Read(a), QByteArray("my tab text\r\nmore"));
        }
        EXPECT_TRUE(delegate.ioErrors.isEmpty());
    }
}

TEST_F(ShaderEditorSaves, AFileDeletedOutsideIsWrittenAgainOnlyWhenTheUserSaysSo)
{
    const QString path = m_dir.filePath(QStringLiteral("gone.fsh"));
    CShaderEditPanel* panel = Open(QStringLiteral("gone.fsh"), "x\n");
    ASSERT_TRUE(QFile::remove(path));
    m_delegate.saveAnswers = {CFakeEditorDelegate::Cancel};
    EXPECT_FALSE(m_editor->OnSaveAllTabs());
    ASSERT_EQ(m_delegate.questions.size(), 1);
    EXPECT_TRUE(m_delegate.questions[0].second.contains(QLatin1String("deleted")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(panel->HasChanges());

    m_delegate.saveAnswers = {CFakeEditorDelegate::Save};
    EXPECT_TRUE(m_editor->OnSaveAllTabs());
    EXPECT_EQ(m_delegate.questions.size(), 2);
    EXPECT_EQ(Read(path), QByteArray("x\n"));
    EXPECT_FALSE(panel->HasChanges());
}

// A tab, unchanged, whose file went while it stood behind others: a save declines to write the
// file again. The text stays in the tab and in no file, so the tab shows the mark at once, and
// stays a changed tab when a file of the name then comes back with other text: Save All asks
// before writing over it and answers false when told not to, a close asks about it.
TEST_F(ShaderEditorSaves, ATabWhoseFileWentAndWasNotWrittenAgainStaysChangedWhenTheFileComesBack)
{
    enum class ERoad
    {
        SaveAll,
        SaveCurrent,
        CloseQuestionSave,
    };
    const struct
    {
        const char* road;
        ERoad which;
    } cases[] = {
        {"Save All", ERoad::SaveAll},
        {"Save", ERoad::SaveCurrent},
        {"the close question's Save", ERoad::CloseQuestionSave},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.road);
        const QString path = m_dir.filePath(QStringLiteral("went.fsh"));
        CShaderEditPanel* panel = Open(QStringLiteral("went.fsh"), "mine\n");
        ASSERT_TRUE(QFile::remove(path));
        m_delegate.questions.clear();
        m_delegate.saveAnswers = {CFakeEditorDelegate::Cancel};
        m_delegate.answers = {CFakeEditorDelegate::Save};
        switch (c.which)
        {
        case ERoad::SaveAll:
            EXPECT_FALSE(m_editor->OnSaveAllTabs());
            break;
        case ERoad::SaveCurrent:
            EXPECT_FALSE(m_editor->OnSaveCurrentTab());
            break;
        case ERoad::CloseQuestionSave:
            EXPECT_FALSE(m_editor->OnCloseCurrentTab());
            break;
        }
        ASSERT_EQ(m_delegate.questions.size(), 1);
        EXPECT_TRUE(m_delegate.questions[0].second.contains(QLatin1String("deleted")));
        ASSERT_EQ(m_editor->TabCount(), 1);
        EXPECT_EQ(Title(0), QStringLiteral("went.fsh *"));

        Write(QStringLiteral("went.fsh"), "outside\n");
        EXPECT_TRUE(panel->HasChanges());
        m_delegate.questions.clear();
        m_delegate.saveAnswers = {CFakeEditorDelegate::Cancel};
        EXPECT_FALSE(m_editor->OnSaveAllTabs());
        ASSERT_EQ(m_delegate.questions.size(), 1);
        EXPECT_TRUE(m_delegate.questions[0].second.contains(QLatin1String("modified outside")));
        EXPECT_EQ(Read(path), QByteArray("outside\n"));
        m_delegate.promptFiles.clear();
        m_delegate.answers = {CFakeEditorDelegate::Cancel};
        EXPECT_FALSE(m_editor->OnCloseCurrentTab());
        EXPECT_EQ(m_delegate.promptFiles, QStringList{path});
        EXPECT_EQ(panel->toPlainText(), QStringLiteral("mine\n"));

        m_delegate.answers.clear();
        EXPECT_TRUE(m_editor->OnCloseAllTabs(false));
    }
}

// A tab whose file another program deleted asks, when the window is next activated, whether to
// keep it: only the No button closes it; Escape and the box's close button keep the tab and the
// edits it holds, which may be the only copy left.
TEST_F(ShaderEditorSaves, OnlyNoClosesATabWhoseFileWasDeleted)
{
    struct SCase
    {
        const char* way;
        std::function<void(QMessageBox*)> answer;
        bool closes;
    };
    const SCase cases[] = {
        {"Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, false},
        {"No", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, true},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {"close button", [](QMessageBox* box) { box->close(); }, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.way);
        const QString path = m_dir.filePath(QStringLiteral("gone.fsh"));
        CShaderEditPanel* panel = Open(QStringLiteral("gone.fsh"), "x\n");
        TypeAtEnd(panel, QStringLiteral("edited"));
        // A tab asks about its file once it is shown and painted, as the user sees it.
        m_editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
        ASSERT_TRUE(QFile::remove(path));

        QString asked;
        bool answered = false;
        // Answers the box as soon as it shows, however long the machine takes to show it.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || answered)
                return;
            answered = true;
            asked = box->informativeText();
            c.answer(box);
        });
        watch.start();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(panel, &activate);
        // The bound only stops a test whose question never comes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 60000));
        watch.stop();
        EXPECT_TRUE(asked.contains(QLatin1String("deleted")));
        // The close the answer asks for runs from the event loop.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (c.closes)
        {
            EXPECT_EQ(m_editor->TabCount(), 0);
        }
        else
        {
            ASSERT_EQ(m_editor->TabCount(), 1);
            EXPECT_EQ(m_editor->CurrentEditPanel()->toPlainText(), QStringLiteral("x\nedited"));
            EXPECT_TRUE(m_editor->CurrentEditPanel()->HasChanges());
            EXPECT_FALSE(QFile::exists(path));
            ASSERT_TRUE(m_editor->OnCloseAllTabs(false));
        }
        EXPECT_TRUE(m_delegate.questions.isEmpty());
    }
}

// A tab whose text is in no file (its file deleted outside and the tab kept, or restored from the
// last session while the file was gone) shows the changed mark; a file of that name then comes
// back with other text and the offer to read it is answered No. The tab is still a changed tab to
// every command: a close asks about it, Save All asks before writing over the file that came
// back, writes the tab's text when told to and answers true only then.
TEST_F(ShaderEditorSaves, AKeptTabWhoseFileCameBackIsStillChanged)
{
    const struct
    {
        const char* way;
        bool restored;
        bool reload; // the offer to read the file that came back taken
        int answer;  // to Save All's question about the file that came back
    } cases[] = {
        {"kept at the question, Save All saved", false, false, CFakeEditorDelegate::Save},
        {"kept at the question, Save All declined", false, false, CFakeEditorDelegate::Cancel},
        {"restored while gone, Save All saved", true, false, CFakeEditorDelegate::Save},
        {"kept at the question, the file read again", false, true, CFakeEditorDelegate::Save},
    };
    // Answers the next question the tab asks about its file with button, once it shows.
    auto answerNext = [](QMessageBox::StandardButton button, QString& asked)
    {
        auto* watch = new QTimer;
        watch->setInterval(10);
        QObject::connect(watch, &QTimer::timeout, [watch, button, &asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            watch->stop();
            watch->deleteLater();
            asked = box->informativeText();
            box->button(button)->click();
        });
        watch->start();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.way);
        const QString path = m_dir.filePath(QStringLiteral("kept.fsh"));
        m_editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
        QString asked;
        if (c.restored)
        {
            QFile::remove(path);
            m_editor->hotExitOpenDoc(QStringLiteral("mine\n"), path, QStringLiteral("kept.fsh"), false);
        }
        else
        {
            Open(QStringLiteral("kept.fsh"), "mine\n");
            ASSERT_TRUE(QFile::remove(path));
            answerNext(QMessageBox::Yes, asked);
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(m_editor->CurrentEditPanel(), &activate);
            // The bound only stops a test whose question never comes.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 60000));
            EXPECT_TRUE(asked.contains(QLatin1String("deleted")));
        }
        ASSERT_EQ(m_editor->TabCount(), 1);
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        EXPECT_EQ(Title(0), QStringLiteral("kept.fsh *"));

        // The file comes back with other text, an hour old so its time differs at any grain.
        Write(QStringLiteral("kept.fsh"), "outside\n");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                         QFileDevice::FileModificationTime));
        }
        asked.clear();
        answerNext(c.reload ? QMessageBox::Yes : QMessageBox::No, asked);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(panel, &activate);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 60000));
        EXPECT_FALSE(asked.contains(QLatin1String("deleted")));
        if (c.reload)
        {
            // Read again, the tab is the file's text and nothing is left to save or ask about.
            EXPECT_EQ(panel->toPlainText(), QStringLiteral("outside\n"));
            EXPECT_EQ(Title(0), QStringLiteral("kept.fsh"));
            m_delegate.questions.clear();
            m_delegate.promptFiles.clear();
            EXPECT_TRUE(m_editor->OnSaveAllTabs());
            EXPECT_TRUE(m_delegate.questions.isEmpty());
            EXPECT_EQ(Read(path), QByteArray("outside\n"));
            EXPECT_TRUE(m_editor->OnCloseCurrentTab());
            EXPECT_TRUE(m_delegate.promptFiles.isEmpty());
            m_editor->hide();
            continue;
        }
        EXPECT_EQ(panel->toPlainText(), QStringLiteral("mine\n"));
        EXPECT_EQ(Title(0), QStringLiteral("kept.fsh *"));
        EXPECT_TRUE(panel->HasChanges());

        // A close asks about the tab; Cancel keeps it.
        m_delegate.promptFiles.clear();
        m_delegate.answers = {CFakeEditorDelegate::Cancel};
        EXPECT_FALSE(m_editor->OnCloseCurrentTab());
        EXPECT_EQ(m_delegate.promptFiles, QStringList{path});
        ASSERT_EQ(m_editor->TabCount(), 1);

        m_delegate.questions.clear();
        m_delegate.saveAnswers = {c.answer};
        const bool saved = c.answer == CFakeEditorDelegate::Save;
        EXPECT_EQ(m_editor->OnSaveAllTabs(), saved);
        ASSERT_EQ(m_delegate.questions.size(), 1);
        EXPECT_EQ(m_delegate.questions[0].first, path);
        EXPECT_TRUE(m_delegate.questions[0].second.contains(QLatin1String("modified outside")));
        EXPECT_EQ(Read(path), saved ? QByteArray("mine\n") : QByteArray("outside\n"));
        EXPECT_EQ(Title(0), saved ? QStringLiteral("kept.fsh") : QStringLiteral("kept.fsh *"));
        EXPECT_EQ(panel->HasChanges(), !saved);

        m_delegate.answers.clear();
        EXPECT_TRUE(m_editor->OnCloseAllTabs(false));
        m_editor->hide();
    }
}

// Lines added to the file by another program, the offer to read it again declined: the tab keeps
// its text, which is then not the file's; it is marked, and each way of saving asks about the
// outside change and writes the tab's text only when told to.
TEST_F(ShaderEditorSaves, ATextKeptOverAnOutsideChangeIsAChangedText)
{
    const struct
    {
        const char* way;
        bool all; // Save All, else Save
        int answer;
    } cases[] = {
        {"Save, saved", false, CFakeEditorDelegate::Save},
        {"Save, declined", false, CFakeEditorDelegate::Cancel},
        {"Save All, saved", true, CFakeEditorDelegate::Save},
        {"Save All, declined", true, CFakeEditorDelegate::Cancel},
    };
    const QString path = m_dir.filePath(QStringLiteral("day.vsh"));
    const QByteArray outside("// one\n// two\n// three\nbroken;\n");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.way);
        m_editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
        CShaderEditPanel* panel = Open(QStringLiteral("day.vsh"), "broken;\n");
        ASSERT_NE(panel, nullptr);
        QSignalSpy attributes(m_editor.get(), &CShaderEditor::PanelAttributeChanged);
        Write(QStringLiteral("day.vsh"), outside);
        {
            // An hour old, so its time differs at any grain.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                         QFileDevice::FileModificationTime));
        }
        QString asked;
        auto* watch = new QTimer;
        watch->setInterval(10);
        QObject::connect(watch, &QTimer::timeout, [watch, &asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            watch->stop();
            watch->deleteLater();
            asked = box->informativeText();
            box->button(QMessageBox::No)->click();
        });
        watch->start();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(panel, &activate);
        // The bound only stops a test whose question never comes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 60000));
        EXPECT_TRUE(asked.contains(QLatin1String("modified")));

        EXPECT_EQ(panel->toPlainText(), QStringLiteral("broken;\n"));
        EXPECT_EQ(Title(0), QStringLiteral("day.vsh *"));
        EXPECT_TRUE(panel->HasChanges());
        // The window enables Save from what this tells.
        ASSERT_FALSE(attributes.isEmpty());
        EXPECT_EQ(attributes.last().at(1).toBool(), false);

        m_delegate.questions.clear();
        m_delegate.saveAnswers = {c.answer};
        const bool saved = c.answer == CFakeEditorDelegate::Save;
        EXPECT_EQ(c.all ? m_editor->OnSaveAllTabs() : m_editor->OnSaveCurrentTab(), saved);
        ASSERT_EQ(m_delegate.questions.size(), 1);
        EXPECT_TRUE(m_delegate.questions[0].second.contains(QLatin1String("modified outside")));
        EXPECT_EQ(Read(path), saved ? QByteArray("broken;\n") : outside);
        EXPECT_EQ(Title(0), saved ? QStringLiteral("day.vsh") : QStringLiteral("day.vsh *"));
        EXPECT_EQ(panel->HasChanges(), !saved);

        m_delegate.answers.clear();
        EXPECT_TRUE(m_editor->OnCloseAllTabs(false));
        m_editor->hide();
    }
}

// A tab open on a symbolic link into a shared folder, whose file another program deleted: Save
// makes the file where the link leads and the link stays; where the folder it leads into is gone
// too, the save says so and nothing changes.
TEST_F(ShaderEditorSaves, AFileDeletedBehindALinkIsWrittenWhereTheLinkLeads)
{
    const QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("shared")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("moved")));
    const QString kept = Write(QStringLiteral("shared/kept.fsh"), "void main()\n");
    const QString lost = Write(QStringLiteral("moved/lost.fsh"), "old\n");
    const QString link = m_dir.filePath(QStringLiteral("kept.fsh"));
    const QString lostLink = m_dir.filePath(QStringLiteral("lost.fsh"));
    ASSERT_EQ(::symlink("shared/kept.fsh", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("moved/lost.fsh", QFile::encodeName(lostLink).constData()), 0);
    const auto isLink = [](const QString& path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    };

    ASSERT_TRUE(m_editor->OnOpenFile(link));
    CShaderEditPanel* panel = m_editor->CurrentEditPanel();
    TypeAt(panel, 0, QStringLiteral("// mine\n"));
    ASSERT_TRUE(QFile::remove(kept));
    m_delegate.saveAnswers = {CFakeEditorDelegate::Save};
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    ASSERT_EQ(m_delegate.questions.size(), 1);
    EXPECT_TRUE(m_delegate.questions[0].second.contains(QLatin1String("deleted")));
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(QFile::symLinkTarget(link), kept);
    EXPECT_EQ(Read(kept), QByteArray("// mine\nvoid main()\n"));
    EXPECT_FALSE(panel->HasChanges());
    EXPECT_TRUE(m_delegate.ioErrors.isEmpty());

    ASSERT_TRUE(m_editor->OnOpenFile(lostLink));
    panel = m_editor->CurrentEditPanel();
    TypeAt(panel, 0, QStringLiteral("// mine\n"));
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("moved"))).removeRecursively());
    const auto before = Snapshot(m_dir.path());
    m_delegate.saveAnswers = {CFakeEditorDelegate::Save};
    EXPECT_FALSE(m_editor->OnSaveCurrentTab());
    EXPECT_EQ(m_delegate.questions.size(), 2);
    ASSERT_EQ(m_delegate.ioErrors.size(), 1);
    EXPECT_EQ(m_delegate.ioErrors[0].first, lostLink);
    EXPECT_TRUE(m_delegate.ioErrors[0].second.contains(QLatin1String("No such file or directory")))
        << m_delegate.ioErrors[0].second.toStdString();
    EXPECT_TRUE(m_delegate.ioErrors[0].second.contains(QLatin1String("moved/lost.fsh")))
        << m_delegate.ioErrors[0].second.toStdString();
    EXPECT_TRUE(isLink(lostLink));
    EXPECT_EQ(Snapshot(m_dir.path()), before);
    EXPECT_FALSE(QFile::exists(lost));
    EXPECT_TRUE(panel->HasChanges());
}

// An effect named by a scene in a folder reached through a link, "work/scenes" to "data/scenes",
// as "../effects/water.jex": the tab reads "data/effects/water.jex", where the kernel takes the
// path (the link first, then ".."), and its saves write that file, never one where the same text
// tidied would lead. The next save finds on disk what the last one wrote: no question of a change
// made outside.
TEST_F(ShaderEditorSaves, ATabOpenedThroughALinkedFolderAndDotDotSavesTheFileItRead)
{
    const struct
    {
        const char* what;
        bool workFolder; // "work/effects" is there
        bool olderCopy;  // and holds an older "water.jex"
    } cases[] = {
        {"no folder where the tidied text leads", false, false},
        {"an empty folder where the tidied text leads", true, false},
        {"an older copy where the tidied text leads", true, true},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString layout = QStringLiteral("layout%1/").arg(++n);
        const QDir root(m_dir.filePath(layout));
        ASSERT_TRUE(root.mkpath(QStringLiteral("data/scenes")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("work")));
        ASSERT_EQ(
            ::symlink("../data/scenes", QFile::encodeName(root.filePath(QStringLiteral("work/scenes")))), 0);
        ASSERT_TRUE(root.mkpath(QStringLiteral("data/effects")));
        const QString effect = Write(layout + QStringLiteral("data/effects/water.jex"), "[EFFECT]\n");
        if (c.workFolder)
        {
            ASSERT_TRUE(root.mkpath(QStringLiteral("work/effects")));
        }
        if (c.olderCopy)
            Write(layout + QStringLiteral("work/effects/water.jex"), "[OLD]\n");
        const auto before = moxtest::Tree(root.path());
        const QString named = root.filePath(QStringLiteral("work/scenes/../effects/water.jex"));

        ASSERT_TRUE(m_editor->OnOpenFile(named));
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        ASSERT_EQ(panel->toPlainText(), QStringLiteral("[EFFECT]\n"));
        TypeAt(panel, 0, QStringLiteral("// mine\n"));
        EXPECT_TRUE(m_editor->OnSaveCurrentTab());
        auto expected = before;
        expected["data/effects/water.jex"] = "// mine\n[EFFECT]\n";
        EXPECT_EQ(moxtest::Tree(root.path()), expected);
        EXPECT_FALSE(panel->HasChanges());

        TypeAtEnd(panel, QStringLiteral("// again\n"));
        EXPECT_TRUE(m_editor->OnSaveCurrentTab());
        expected["data/effects/water.jex"] = "// mine\n[EFFECT]\n// again\n";
        EXPECT_EQ(moxtest::Tree(root.path()), expected);
        EXPECT_EQ(Read(effect).toStdString(), "// mine\n[EFFECT]\n// again\n");
        EXPECT_TRUE(m_delegate.questions.isEmpty()) << m_delegate.questions.value(0).second.toStdString();
        EXPECT_TRUE(m_delegate.ioErrors.isEmpty()) << m_delegate.ioErrors.value(0).second.toStdString();
        EXPECT_FALSE(panel->HasChanges());
        m_delegate.questions.clear();
        m_delegate.ioErrors.clear();
    }
}

// A tab opened, or restored from a session, under a name relative to the current folder, after
// which another folder becomes current (opening a scene makes its folder current; an effect of a
// built-in scene makes the effect's): the tab holds the file it read, taken where the kernel takes
// the name at the open (a linked folder first, then ".."), so its check before a save finds it
// unchanged, a reload reads it and a save writes it, whatever the other folder holds under the
// same name. The same file named again, relatively or absolutely, is the same tab.
TEST_F(ShaderEditorSaves, ATabHoldsTheFileItReadWhenAnotherFolderBecomesCurrent)
{
    enum ERoad
    {
        eOpened,
        eRestored
    };
    const struct
    {
        const char* what;
        ERoad road;
        const char* name;      // relative to the folder current at the open ("" the absolute path)
        const char* file;      // the file the name means there
        bool otherHasTheName;  // the folder current at the save holds files of the same names
    } cases[] = {
        {"a bare name", eOpened, "water.jex", "water.jex", true},
        {"a bare name none of the other folder's", eOpened, "water.jex", "water.jex", false},
        {"a name through a linked folder and ..", eOpened, "link/../x.jex", "real/x.jex", true},
        {"an absolute name", eOpened, "", "water.jex", true},
        {"a bare name restored", eRestored, "water.jex", "water.jex", true},
        {"a name through a linked folder and .. restored", eRestored, "link/../x.jex", "real/x.jex", true},
    };
    // The folder current before comes back however the test ends.
    const moxtest::CurrentFolderBack back;
    const QString& before = back.path;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString root = m_dir.filePath(QStringLiteral("case%1").arg(++n));
        // Each folder: its water.jex, a folder "real/inner" with "link" leading into it, the
        // x.jex that "link/../x.jex" means, and the x.jex where that text tidied would lead.
        for (const QString& folder : {QStringLiteral("first"), QStringLiteral("other")})
        {
            if (folder == QLatin1String("other") && !c.otherHasTheName)
            {
                ASSERT_TRUE(QDir(root).mkpath(folder));
                continue;
            }
            const QDir dir(root + QLatin1Char('/') + folder);
            ASSERT_TRUE(dir.mkpath(QStringLiteral("real/inner")));
            ASSERT_EQ(::symlink("real/inner", QFile::encodeName(dir.filePath(QStringLiteral("link"))).constData()), 0);
            const QByteArray mark = "[" + folder.toLatin1() + "]\n";
            Write(QStringLiteral("case%1/%2/water.jex").arg(n).arg(folder), "water " + mark);
            Write(QStringLiteral("case%1/%2/real/x.jex").arg(n).arg(folder), "linked " + mark);
            Write(QStringLiteral("case%1/%2/x.jex").arg(n).arg(folder), "tidied " + mark);
        }
        const QString first = root + QStringLiteral("/first");
        const QString other = root + QStringLiteral("/other");
        const QString named = *c.name ? QString::fromLatin1(c.name) : first + QStringLiteral("/water.jex");
        const QString held = *c.name ? first + QLatin1Char('/') + named : named;
        const QString file = first + QLatin1Char('/') + QLatin1String(c.file);
        const QByteArray original = Read(file);
        const auto tree = moxtest::Tree(root);

        ASSERT_TRUE(QDir::setCurrent(first));
        if (c.road == eOpened)
            ASSERT_TRUE(m_editor->OnOpenFile(named));
        else
            m_editor->hotExitOpenDoc(QString::fromUtf8(original), named, QFileInfo(named).fileName(), false);
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        const int tabs = m_editor->TabCount();
        const int index = m_editor->findChild<QTabWidget*>()->currentIndex();
        EXPECT_EQ(panel->toPlainText(), QString::fromUtf8(original));
        // The name of the file the kernel takes: ".." after the link is the parent of its folder.
        EXPECT_EQ(panel->GetFileName(), file);
        EXPECT_EQ(m_editor->findChild<QTabWidget*>()->tabToolTip(index), file);
        // Named again, relatively or absolutely, the file is the tab it has.
        ASSERT_TRUE(m_editor->OnOpenFile(named));
        ASSERT_TRUE(m_editor->OnOpenFile(held));
        EXPECT_EQ(m_editor->TabCount(), tabs);

        ASSERT_TRUE(QDir::setCurrent(other));
        EXPECT_EQ(panel->FileOnDisk(), CShaderEditPanel::FileAsRead);
        TypeAt(panel, 0, QStringLiteral("// mine\n"));
        const bool saved = m_editor->OnSaveCurrentTab();
        const QByteArray afterSave = Read(file);
        // Changed outside, then read again: the tab's file, not the other folder's.
        Write(QDir(m_dir.path()).relativeFilePath(file), "theirs\n");
        const bool reloaded = panel->ReloadContents();
        const QString reloadedText = panel->toPlainText();
        ASSERT_TRUE(m_editor->OnOpenFile(held));
        const int tabsAfter = m_editor->TabCount();
        ASSERT_TRUE(QDir::setCurrent(before));

        EXPECT_TRUE(saved);
        EXPECT_TRUE(m_delegate.questions.isEmpty()) << m_delegate.questions.value(0).second.toStdString();
        EXPECT_TRUE(m_delegate.ioErrors.isEmpty()) << m_delegate.ioErrors.value(0).second.toStdString();
        auto expected = tree;
        expected[QDir(root).relativeFilePath(file).toStdString()] = "theirs\n";
        EXPECT_EQ(moxtest::Tree(root), expected);
        EXPECT_EQ(afterSave.toStdString(), "// mine\n" + original.toStdString());
        EXPECT_TRUE(reloaded);
        EXPECT_EQ(reloadedText, QStringLiteral("theirs\n"));
        EXPECT_EQ(tabsAfter, tabs);
        m_delegate.questions.clear();
        m_delegate.ioErrors.clear();
        m_editor->OnCloseAllTabs(false);
    }
}

TEST_F(ShaderEditorSaves, ReadingTheFileAgainIsWhatTheNextSaveKnows)
{
    const QString path = m_dir.filePath(QStringLiteral("r.fsh"));
    CShaderEditPanel* panel = Open(QStringLiteral("r.fsh"), "one\n");
    Write(QStringLiteral("r.fsh"), "two\r\n");
    ASSERT_TRUE(panel->ReloadContents());
    TypeAt(panel, 0, QStringLiteral("// "));
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    EXPECT_TRUE(m_delegate.questions.isEmpty());
    EXPECT_EQ(Read(path), QByteArray("// two\r\n"));
}

TEST_F(ShaderEditorSaves, WithoutADelegateAFileChangedOutsideStaysAsItIs)
{
    CShaderEditor editor(CShaderEditor::Tabbed, nullptr);
    const QString path = Write(QStringLiteral("n.fsh"), "mine\n");
    ASSERT_TRUE(editor.OnOpenFile(path));
    TypeAt(editor.CurrentEditPanel(), 0, QStringLiteral("x"));
    Write(QStringLiteral("n.fsh"), "theirs\n");
    EXPECT_FALSE(editor.OnSaveAllTabs());
    EXPECT_EQ(Read(path), QByteArray("theirs\n"));
    EXPECT_TRUE(editor.CurrentEditPanel()->document()->isModified());
}

TEST_F(ShaderEditorSaves, SaveInTheClosePromptOverAFileChangedOutsideKeepsTheTabWhenDeclined)
{
    const QString path = m_dir.filePath(QStringLiteral("c.fsh"));
    CShaderEditPanel* panel = Open(QStringLiteral("c.fsh"), "mine\n");
    TypeAt(panel, 0, QStringLiteral("x"));
    Write(QStringLiteral("c.fsh"), "theirs\n");
    m_delegate.answers = {CFakeEditorDelegate::Save};
    m_delegate.saveAnswers = {CFakeEditorDelegate::Cancel};
    EXPECT_FALSE(m_editor->OnCloseCurrentTab());
    EXPECT_EQ(m_editor->TabCount(), 1);
    EXPECT_EQ(m_editor->CurrentEditPanel()->toPlainText(), QStringLiteral("xmine\n"));
    EXPECT_EQ(Read(path), QByteArray("theirs\n"));
}
} // namespace
