// What a save writes: a tab without changes writes nothing (also through Save
// All, which every reload of the effects runs); a changed tab keeps the rest of
// its file as it was, its line ends and its encoding; a file changed or deleted
// outside since the tab read it is written only when the user says so.
#include "FakeEditorDelegate.h"
#include "TabbedEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderFileWriter.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>

#include <memory>
#include <sys/stat.h>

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
        {"nothing changed gives every byte back",
         "x\r\ny\rz\n\xef\xbb\xbfw",
         false,
         false,
         {"x", "y", "z", QString::fromUtf8("\xef\xbb\xbfw")},
         true,
         "x\r\ny\rz\n\xef\xbb\xbfw"},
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

TEST(ShaderFileLines, Utf8IsToldFromOtherBytes)
{
    EXPECT_TRUE(ShaderFileWriter::IsUtf8(QByteArray("caf\xc3\xa9\0x", 7)));
    EXPECT_TRUE(ShaderFileWriter::IsUtf8(QByteArray()));
    EXPECT_FALSE(ShaderFileWriter::IsUtf8("caf\xe9"));
    EXPECT_FALSE(ShaderFileWriter::IsUtf8("cut \xc3")) << "a sequence cut off at the end";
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
        // Cancel saves nothing, which the save reports: a reload must not follow it.
        EXPECT_EQ(c.background ? editor.OnSaveAllTabs() : editor.OnSaveCurrentTab(),
                  c.answer == CFakeEditorDelegate::Save);
        ASSERT_EQ(delegate.questions.size(), 1);
        EXPECT_EQ(delegate.questions[0].first, a);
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
