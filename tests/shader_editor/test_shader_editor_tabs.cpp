// The tabbed shader editor over a fake delegate: opening, naming untitled
// tabs, titles, saving (atomically, every character and line end kept),
// closing behind the save prompt, and the hot-exit records.
#include "FakeEditorDelegate.h"
#include "TabbedEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditorTabBar.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_tabs"));

// Adds short helpers for reading files, tabs and typing to the base fixture, from which the tests
// take the editor, the fake delegate and the temporary folder.
class ShaderEditorTabs : public TabbedEditorFixture<>
{
protected:
    // Opened without text mode, so line ends come back exactly as stored. A file that cannot be
    // opened gives the same empty result as an empty file.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTabWidget* Tabs() const { return m_editor->findChild<QTabWidget*>(); }
    QString Title(int index) const { return Tabs()->tabText(index); }
    // Inserts at the cursor of the tab in front. In a file just opened the cursor is at the start,
    // so typing "1" into "a" gives "1a".
    void Type(const QString& text) { m_editor->CurrentEditPanel()->insertPlainText(text); }
    // a.fsh ("a") and b.fsh ("b") open, "1" and "2" typed into them, b.fsh current.
    void OpenTwoChangedTabs(QString& a, QString& b)
    {
        a = Write(QStringLiteral("a.fsh"), "a");
        b = Write(QStringLiteral("b.fsh"), "b");
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(m_editor->OnOpenFile(a));
        Type(QStringLiteral("1"));
        ASSERT_TRUE(m_editor->OnOpenFile(b));
        Type(QStringLiteral("2"));
    }
};

TEST(ShaderEditorNames, NewFileDuplicationNumbers)
{
    EXPECT_EQ(CreateNewFileDuplication(0), QStringLiteral("New File"));
    // A number below 1 gives the plain name, the same as 0.
    EXPECT_EQ(CreateNewFileDuplication(-2), QStringLiteral("New File"));
    EXPECT_EQ(CreateNewFileDuplication(3), QStringLiteral("New File (3)"));
    EXPECT_EQ(ExtractNewFileDuplication(QStringLiteral("New File (3).fsh *")), 3);
    // The last number in brackets counts, so the result is 12 and not 1. A title without one gives
    // 0.
    EXPECT_EQ(ExtractNewFileDuplication(QStringLiteral("a (1) b (12)")), 12);
    EXPECT_EQ(ExtractNewFileDuplication(QStringLiteral("New File.txt")), 0);
}

TEST_F(ShaderEditorTabs, UntitledTabsAreNumberedFromTheLastMatchingTab)
{
    QSignalSpy state(m_editor.get(), &CShaderEditor::StateChanged);
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
    EXPECT_EQ(Title(0), QStringLiteral("New File *"));
    ASSERT_EQ(state.size(), 1);
    // The state is 2 once the first tab exists; the tests further down see 1 when the last tab has
    // closed.
    EXPECT_EQ(state[0][0].toInt(), 2);
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
    EXPECT_EQ(Title(1), QStringLiteral("New File (1) *"));
    // The numbering ignores the extension: a txt tab after two fsh tabs still gets the next
    // number, 2.
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    EXPECT_EQ(Title(2), QStringLiteral("New File (2) *"));
    EXPECT_EQ(state.size(), 1) << "only the first tab changes the state";
    EXPECT_FALSE(m_editor->CurrentEditPanel()->m_bCompileEnabled);

    // The last matching tab decides, not the highest number.
    CShaderEditor other(CShaderEditor::Tabbed, &m_delegate);
    QTabWidget* tabs = other.findChild<QTabWidget*>();
    other.onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
    other.onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
    other.onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
    other.onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
    ASSERT_EQ(tabs->tabText(3), QStringLiteral("New File (3) *"));
    // The bar now reads (3), plain, (1), (2). Closing indexes 3, 2 and 1, from the right so that
    // the remaining indexes do not shift, leaves the (3) tab alone.
    tabs->tabBar()->moveTab(3, 0);
    EXPECT_TRUE(other.OnCloseTabRequest(3, true));
    EXPECT_TRUE(other.OnCloseTabRequest(2, true));
    EXPECT_TRUE(other.OnCloseTabRequest(1, true));
    other.onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
    other.onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("New File (3) *"));
    // The next number is 3 + 1 = 4. The numbers freed by the closed tabs are not used again.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("New File (4) *"));
}

TEST_F(ShaderEditorTabs, TemplateContentAndTheFirstSaveAsSuggestion)
{
    const QString templatePath = Write(QStringLiteral("template.jex"), "[HEADER]\n");
    m_editor->onNewFileWithPathtoTemplate(templatePath, QStringLiteral("jex"));
    EXPECT_EQ(Title(0), QStringLiteral("New File *"));
    EXPECT_EQ(m_editor->CurrentEditPanel()->toPlainText(), QStringLiteral("[HEADER]\n"));
    EXPECT_EQ(m_editor->CurrentEditPanel()->getSyntaxMode(), ESyntaxMode::GLSL);

    // The path the fake delegate gives back when the editor asks where to save.
    m_delegate.saveAsPath = m_dir.filePath(QStringLiteral("saved.jex"));
    QSignalSpy attributes(m_editor.get(), &CShaderEditor::PanelAttributeChanged);
    EXPECT_TRUE(m_editor->OnSaveCurrentTab());
    // The suggested name is the bare title, without the star for unsaved changes and without an
    // extension.
    ASSERT_EQ(m_delegate.suggestedNames, QStringList{QStringLiteral("New File")});
    EXPECT_EQ(Read(m_delegate.saveAsPath), QByteArray("[HEADER]\n"));
    EXPECT_EQ(Title(0), QStringLiteral("saved.jex"));
    EXPECT_EQ(m_editor->CurrentEditPanel()->GetFileName(), m_delegate.saveAsPath);
    EXPECT_EQ(Tabs()->tabToolTip(0), m_delegate.saveAsPath);
    EXPECT_EQ(attributes.size(), 1);
    EXPECT_EQ(m_editor->CurrentEditPanel()->getSyntaxMode(), ESyntaxMode::GLSL) << "a tab keeps its mode";
}

TEST_F(ShaderEditorTabs, OpeningFilesAndOpeningOneTwice)
{
    const QString path = Write(QStringLiteral("blur.fsh"), "void main() {}\r\n");
    QSignalSpy opened(m_editor.get(), &CShaderEditor::FileOpened);
    EXPECT_TRUE(m_editor->OnOpenFile(path));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), QDir::toNativeSeparators(path));
    EXPECT_EQ(Title(0), QStringLiteral("blur.fsh"));
    EXPECT_FALSE(m_editor->CurrentEditPanel()->document()->isModified());

    // Brings another tab to the front, so that opening the first file again has to switch back to
    // index 0 for the check below to hold.
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    EXPECT_TRUE(m_editor->OnOpenFile(path));
    EXPECT_EQ(m_editor->TabCount(), 2);
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    EXPECT_EQ(opened.size(), 1) << "an open file is not read again";

    // A missing file: reported, no tab.
    const QString missing = m_dir.filePath(QStringLiteral("missing.fsh"));
    EXPECT_FALSE(m_editor->OnOpenFile(missing));
    ASSERT_EQ(m_delegate.ioErrors.size(), 1);
    EXPECT_EQ(m_delegate.ioErrors[0].first, missing);
    // No reason is given for a missing file, unlike a failed write, which comes with an error
    // text.
    EXPECT_TRUE(m_delegate.ioErrors[0].second.isEmpty());
    EXPECT_EQ(m_editor->TabCount(), 2);

    // The open dialog: every chosen file, the result true only when all opened.
    m_delegate.openPaths = QStringList{Write(QStringLiteral("a.vsh"), "a"), missing};
    // The first file opens and the second fails. The result is false, yet the good file keeps its
    // tab, which makes three.
    EXPECT_FALSE(m_editor->OnOpenFile());
    EXPECT_EQ(m_editor->TabCount(), 3);
    m_delegate.openCancelled = true;
    // Cancelling the dialog is not a failure: the result is true and no tab is added.
    EXPECT_TRUE(m_editor->OnOpenFile());
    EXPECT_EQ(m_editor->TabCount(), 3);
}

TEST_F(ShaderEditorTabs, SavingKeepsTheFilesLineEndsAndEveryCharacter)
{
    // The length is passed because the zero byte would otherwise end the literal early. The three
    // lines take 10, 9 and 11 bytes, 30 in all.
    const QByteArray original("line one\r\nzwei \xc3\xbc\r\nnul\0after\r\n", 30);
    const QString path = Write(QStringLiteral("s.fsh"), original);
    ASSERT_TRUE(m_editor->OnOpenFile(path));
    // The editor holds bare line feeds, so the three carriage returns are gone: 30 - 3 = 27 bytes.
    // The zero character stays in the text.
    EXPECT_EQ(m_editor->CurrentEditPanel()->toPlainText(),
              QString::fromUtf8("line one\nzwei \xc3\xbc\nnul\0after\n", 27));
    Type(QStringLiteral("// "));
    EXPECT_EQ(Title(0), QStringLiteral("s.fsh *"));
    QSignalSpy modified(m_editor.get(), &CShaderEditor::PanelModified);
    EXPECT_TRUE(m_editor->OnSaveAllTabs());
    // The three typed characters bring the file to 33 bytes, and every line has its carriage
    // return again.
    EXPECT_EQ(Read(path), QByteArray("// line one\r\nzwei \xc3\xbc\r\nnul\0after\r\n", 33));
    EXPECT_EQ(Title(0), QStringLiteral("s.fsh"));
    // One signal for the save, whose second argument says that the panel is no longer modified.
    ASSERT_EQ(modified.size(), 1);
    EXPECT_FALSE(modified[0][1].toBool());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ShaderEditorTabs, ReadOnlyFilesAreMarkedAndFailToSave)
{
    const QString path = Write(QStringLiteral("ro.fsh"), "x");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
    // Some accounts, such as root, can write in spite of the permissions, and then there is no
    // read-only file to test with.
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "running with rights that ignore file permissions";
    ASSERT_TRUE(m_editor->OnOpenFile(path));
    EXPECT_EQ(Title(0), QStringLiteral("ro.fsh (read only)"));
    Type(QStringLiteral("y"));
    EXPECT_EQ(Title(0), QStringLiteral("ro.fsh (read only) *"));
    EXPECT_FALSE(m_editor->OnSaveCurrentTab());
    ASSERT_EQ(m_delegate.ioErrors.size(), 1);
    EXPECT_EQ(m_delegate.ioErrors[0].first, path);
    // This time the delegate gets a reason along with the path.
    EXPECT_FALSE(m_delegate.ioErrors[0].second.isEmpty());
    EXPECT_EQ(Read(path), QByteArray("x"));
    // After the failed save the text still counts as changed, so closing the tab has to ask about
    // it.
    EXPECT_TRUE(m_editor->CurrentEditPanel()->document()->isModified());

    m_delegate.answers = {CFakeEditorDelegate::Cancel};
    EXPECT_FALSE(m_editor->OnCloseCurrentTab());
    ASSERT_EQ(m_delegate.promptWritable.size(), 1);
    // The prompt is told that the file cannot be written, so it can offer answers that fit.
    EXPECT_FALSE(m_delegate.promptWritable[0]);
}

TEST_F(ShaderEditorTabs, ClosePromptAnswers)
{
    for (int i = 0; i < 3; ++i)
    {
        m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
        Type(QStringLiteral("text %1").arg(i));
    }
    QSignalSpy closed(m_editor.get(), &CShaderEditor::sig_panelClosed);
    QSignalSpy state(m_editor.get(), &CShaderEditor::StateChanged);
    // The answers are used in order. Discard closes "text 0"; Cancel at "text 1" stops the walk,
    // so that tab and "text 2" remain.
    m_delegate.answers = {CFakeEditorDelegate::Discard, CFakeEditorDelegate::Cancel};
    EXPECT_FALSE(m_editor->OnCloseAllTabs(true));
    EXPECT_EQ(m_editor->TabCount(), 2);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(m_editor->GetEditPanelAtIndex(0)->toPlainText(), QStringLiteral("text 1"));

    // With false the tabs close without questions, which is why the count of prompts below is
    // still 2.
    EXPECT_TRUE(m_editor->OnCloseAllTabs(false));
    EXPECT_EQ(m_editor->TabCount(), 0);
    EXPECT_EQ(m_delegate.promptWritable.size(), 2);
    ASSERT_FALSE(state.isEmpty());
    EXPECT_EQ(state.last()[0].toInt(), 1);
    EXPECT_EQ(m_editor->CurrentEditPanel(), nullptr);
}

TEST_F(ShaderEditorTabs, SaveInThePromptSavesTheClosingTabAndKeepsItWhenTheSaveFails)
{
    QString a;
    QString b;
    OpenTwoChangedTabs(a, b);
    // The tab being closed is not the current one.
    m_delegate.answers = {CFakeEditorDelegate::Save};
    // The tab in front is b.fsh, so a save that took the current tab would write "2b" and leave
    // a.fsh as it was.
    EXPECT_TRUE(m_editor->OnCloseTabRequest(0));
    EXPECT_EQ(Read(a), QByteArray("1a"));
    EXPECT_EQ(Read(b), QByteArray("b"));
    EXPECT_EQ(m_editor->TabCount(), 1);

    // A save that fails keeps the tab and its text.
    ASSERT_TRUE(QFile::remove(b));
    // A folder of the same name makes the write fail whatever rights the test runs with.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("b.fsh"))); // a folder where the file was
    m_delegate.answers = {CFakeEditorDelegate::Save};
    // Index 0 is b.fsh now, since a.fsh was closed above.
    EXPECT_FALSE(m_editor->OnCloseTabRequest(0));
    EXPECT_EQ(m_editor->TabCount(), 1);
    EXPECT_EQ(m_editor->CurrentEditPanel()->toPlainText(), QStringLiteral("2b"));
    EXPECT_EQ(m_delegate.ioErrors.size(), 1);

    // A cancelled save-as dialog keeps an untitled tab too.
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    Type(QStringLiteral("unsaved"));
    m_delegate.answers = {CFakeEditorDelegate::Save};
    // An empty path stands for a cancelled dialog. The Save answer then has nowhere to write, so
    // the close is given up.
    m_delegate.saveAsPath.clear();
    EXPECT_FALSE(m_editor->OnCloseCurrentTab());
    EXPECT_EQ(m_editor->TabCount(), 2);
    EXPECT_EQ(m_editor->CurrentEditPanel()->toPlainText(), QStringLiteral("unsaved"));
}

// A close question is asked with its tab in front and names that tab's file, so Save and
// Discard are chosen for the text the user sees: a.fsh behind b.fsh, both changed.
TEST_F(ShaderEditorTabs, ACloseQuestionShowsItsTabAndNamesIt)
{
    const struct
    {
        const char* command;
        std::function<bool(CShaderEditor&)> close;
        bool result;
        // What a.fsh holds afterwards. In both cases its question comes first and is answered
        // Save, so the typed "1" reaches the file.
        QByteArray aAfter;
        int tabsLeft;
    } cases[] = {
        // Save for the first question, Cancel for the second.
        {"Close All", [](CShaderEditor& e) { return e.OnCloseAllTabs(); }, false, "1a", 1},
        {"the close button of the tab behind", [](CShaderEditor& e) { return e.OnCloseTabRequest(0); }, true,
         "1a", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        QString a;
        QString b;
        OpenTwoChangedTabs(a, b);
        QStringList inFront;
        // Notes which tab is in front at the moment of each question; looking after the call would
        // show only the final state.
        m_delegate.whenAsked = [&] { inFront << m_editor->CurrentEditPanel()->GetFileName(); };
        m_delegate.promptFiles.clear();
        // The second case asks a single question and leaves the Cancel unused.
        m_delegate.answers = {CFakeEditorDelegate::Save, CFakeEditorDelegate::Cancel};

        EXPECT_EQ(c.close(*m_editor), c.result);
        // Both lists fill in the order of the questions, so equal lists mean that each question
        // named the file then in front.
        EXPECT_EQ(inFront, m_delegate.promptFiles);
        ASSERT_FALSE(m_delegate.promptFiles.isEmpty());
        EXPECT_EQ(m_delegate.promptFiles[0], a);
        EXPECT_EQ(Read(a), c.aAfter);
        EXPECT_EQ(Read(b), QByteArray("b"));
        EXPECT_EQ(m_editor->TabCount(), c.tabsLeft);
        // In both cases b.fsh is in front at the end, with its typed text unsaved.
        EXPECT_EQ(m_editor->CurrentEditPanel()->GetFileName(), b);
        EXPECT_EQ(m_editor->CurrentEditPanel()->toPlainText(), QStringLiteral("2b"));
        // The hook refers to inFront, which ends with this pass of the loop, so it is removed
        // before the tabs are closed below.
        m_delegate.whenAsked = nullptr;
        EXPECT_TRUE(m_editor->OnCloseAllTabs(false));
    }

    // An untitled tab has no file: the question names it by its title.
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    m_delegate.promptFiles.clear();
    m_delegate.answers = {CFakeEditorDelegate::Cancel};
    EXPECT_FALSE(m_editor->OnCloseTabRequest(0));
    // The title is given without its star, as in the save-as suggestion.
    EXPECT_EQ(m_delegate.promptFiles, QStringList{QStringLiteral("New File")});
    // The second tab was in front before, so it was the question that brought this one forward.
    EXPECT_EQ(Tabs()->currentIndex(), 0) << "the tab asked about stays in front after Cancel";
}

// How a command reaches the tab it acts on.
enum class ERoad
{
    CloseButton,  // the tab's X (or a middle click) on the acted-on tab, Save answered
    CloseCurrent, // Ctrl+W or the menu on the current tab, Save answered
    CloseAll,     // Close All, every question answered Save
    SaveAs,       // Save As on the acted-on tab
    SaveCurrent,  // Save on the current tab
    SaveAll,      // Save All
};

// One tab of a walk: a file of the folder ("a.fsh" holds "a"), changed by "// my edit" typed at
// its start, or an untitled tab (no name) holding "new".
struct STab
{
    const char* file;
    bool changed;
};

// A command on one tab among others while that tab's save names a file a tab to its left or
// right holds: the other tabs stay where they were meant to (the holder, unchanged, goes; a
// changed holder refuses the save), each with its own text, every changed tab is asked about in
// its turn, and the last tab's close is told of.
TEST_F(ShaderEditorTabs, ACommandKeepsHoldOfItsTabWhenASaveClosesAnother)
{
    const struct
    {
        const char* what;
        QList<STab> tabs;
        // Read only by the roads that take an index, the close button and Save As. The others act
        // on the current tab or on all tabs.
        int acted;   // the tab the command is for
        int current; // the tab in front before it
        ERoad road;
        const char* chosen; // the name given in the file dialog
        bool result;
        QStringList titles; // the tabs left, as the bar shows them
        QStringList texts;
        QStringList asked; // what each close question named
        // What a.fsh and c.fsh hold on disk after the command. This shows whether a text went into
        // the wrong file, which the titles alone would not.
        QByteArray a;
        QByteArray c;
    } cases[] = {
        {"untitled closed by its X, the holder left of it and current",
         {{"a.fsh", false}, {nullptr, true}, {"c.fsh", true}}, 1, 0, ERoad::CloseButton, "a.fsh", true,
         {"c.fsh *"}, {"// my editc"}, {"New File"}, "new", "c"},
        {"untitled closed by its X, behind a changed tab to its right",
         {{"a.fsh", false}, {nullptr, true}, {"c.fsh", true}}, 1, 2, ERoad::CloseButton, "a.fsh", true,
         {"c.fsh *"}, {"// my editc"}, {"New File"}, "new", "c"},
        {"untitled closed by Ctrl+W, the holder left of it",
         {{"a.fsh", false}, {nullptr, true}, {"c.fsh", true}}, 1, 1, ERoad::CloseCurrent, "a.fsh", true,
         {"c.fsh *"}, {"// my editc"}, {"New File"}, "new", "c"},
        {"untitled closed by its X, the holder right of it",
         {{"c.fsh", true}, {nullptr, true}, {"a.fsh", false}}, 1, 1, ERoad::CloseButton, "a.fsh", true,
         {"c.fsh *"}, {"// my editc"}, {"New File"}, "new", "c"},
        {"untitled, the last tab, closed by Ctrl+W, the holder left of it",
         {{"a.fsh", false}, {nullptr, true}}, 1, 1, ERoad::CloseCurrent, "a.fsh", true, {}, {}, {"New File"},
         "new", "c"},
        {"untitled closed by its X, the holder changed: refused, every tab stays",
         {{"a.fsh", true}, {nullptr, true}, {"c.fsh", true}}, 1, 2, ERoad::CloseButton, "a.fsh", false,
         {"a.fsh *", "New File *", "c.fsh *"}, {"// my edita", "new", "// my editc"}, {"New File"}, "a", "c"},
        {"Close All, the holder after the untitled tab",
         {{"c.fsh", true}, {nullptr, true}, {"a.fsh", false}}, 1, 0, ERoad::CloseAll, "a.fsh", true, {}, {},
         {"c.fsh", "New File"}, "new", "// my editc"},
        {"Close All, the holder before the untitled tab",
         {{"a.fsh", false}, {nullptr, true}, {"c.fsh", true}}, 1, 2, ERoad::CloseAll, "a.fsh", true, {}, {},
         {"New File", "c.fsh"}, "new", "// my editc"},
        {"Save All, the holder left of the untitled tab",
         {{"a.fsh", false}, {nullptr, true}, {"c.fsh", true}}, 1, 2, ERoad::SaveAll, "a.fsh", true,
         {"a.fsh", "c.fsh"}, {"new", "// my editc"}, {}, "new", "// my editc"},
        {"Save All, the holder right of the untitled tab",
         {{"c.fsh", true}, {nullptr, true}, {"a.fsh", false}}, 1, 0, ERoad::SaveAll, "a.fsh", true,
         {"c.fsh", "a.fsh"}, {"// my editc", "new"}, {}, "new", "// my editc"},
        {"Save All, the holder changed and after the untitled tab",
         {{"c.fsh", true}, {nullptr, true}, {"a.fsh", true}}, 1, 0, ERoad::SaveAll, "a.fsh", false,
         {"c.fsh", "New File *", "a.fsh"}, {"// my editc", "new", "// my edita"}, {}, "// my edita",
         "// my editc"},
        {"Save As of a behind tab, the holder left of it",
         {{"a.fsh", false}, {nullptr, true}, {"c.fsh", true}}, 1, 2, ERoad::SaveAs, "a.fsh", true,
         {"a.fsh", "c.fsh *"}, {"new", "// my editc"}, {}, "new", "c"},
        {"Save of the current untitled tab, the holder right of it",
         {{"c.fsh", true}, {nullptr, true}, {"a.fsh", false}}, 1, 1, ERoad::SaveCurrent, "a.fsh", true,
         {"c.fsh *", "a.fsh"}, {"// my editc", "new"}, {}, "new", "c"},
        {"Save As of a changed file's tab over the file of the tab left of it",
         {{"a.fsh", false}, {"c.fsh", true}}, 1, 1, ERoad::SaveAs, "a.fsh", true, {"a.fsh"}, {"// my editc"},
         {}, "// my editc", "c"},
        {"Save As of a tab over its own file",
         {{"a.fsh", true}, {"c.fsh", true}}, 0, 1, ERoad::SaveAs, "a.fsh", true, {"a.fsh", "c.fsh *"},
         {"// my edita", "// my editc"}, {}, "// my edita", "c"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both files are written anew for each case, since the case before may have saved other
        // text into them.
        const QString a = Write(QStringLiteral("a.fsh"), "a");
        const QString cPath = Write(QStringLiteral("c.fsh"), "c");
        for (const STab& tab : c.tabs)
        {
            if (tab.file)
            {
                ASSERT_TRUE(m_editor->OnOpenFile(m_dir.filePath(QLatin1String(tab.file))));
                // A new cursor on the document starts at its beginning, so "a" becomes "// my
                // edita".
                if (tab.changed)
                    m_editor->CurrentEditPanel()->textCursor().insertText(QStringLiteral("// my edit"));
            }
            else
            {
                m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("fsh"));
                Type(QStringLiteral("new"));
            }
        }
        // Opening leaves the last tab in front, so the case's own choice is set once all of them
        // are open.
        m_editor->ChangePanel(c.current);
        ASSERT_EQ(m_editor->GetEditPanelIndex(), c.current);
        m_delegate.promptFiles.clear();
        m_delegate.ioErrors.clear();
        // No case has more than three tabs, so there is an answer for every question that can
        // come.
        m_delegate.answers = {CFakeEditorDelegate::Save, CFakeEditorDelegate::Save, CFakeEditorDelegate::Save};
        m_delegate.saveAsPath = m_dir.filePath(QLatin1String(c.chosen));
        // Made after the tabs are open, so the change of state caused by the first tab is not
        // counted.
        QSignalSpy state(m_editor.get(), &CShaderEditor::StateChanged);

        bool result = false;
        switch (c.road)
        {
        case ERoad::CloseButton:
            // In the first case a.fsh is at 0, the untitled tab at 1 and c.fsh at 2. Saving as
            // a.fsh closes the holder and moves the untitled tab to 0, so closing index 1 after
            // the save would hit c.fsh.
            result = m_editor->OnCloseTabRequest(c.acted);
            break;
        case ERoad::CloseCurrent:
            result = m_editor->OnCloseCurrentTab();
            break;
        case ERoad::CloseAll:
            // Tabs vanish both by being closed and by a save taking over their file, yet each
            // changed tab must still be asked about exactly once.
            result = m_editor->OnCloseAllTabs();
            break;
        case ERoad::SaveAs:
            result = m_editor->SaveTabAs(c.acted);
            break;
        case ERoad::SaveCurrent:
            // The holder sits to the right here, so the index of the saved tab stays the same
            // while the count drops.
            result = m_editor->OnSaveCurrentTab();
            break;
        case ERoad::SaveAll:
            // One refused save does not stop the rest: with a changed holder the untitled tab
            // stays unsaved and the result is false, but c.fsh and a.fsh are both written.
            result = m_editor->OnSaveAllTabs();
            break;
        }
        // Carries out pending deleteLater calls, which otherwise wait for an event loop. The
        // checks then run with the closed widgets really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(result, c.result);
        QStringList titles;
        QStringList texts;
        for (int i = 0; i < m_editor->TabCount(); ++i)
        {
            titles << Title(i);
            texts << m_editor->GetEditPanelAtIndex(i)->toPlainText();
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(texts, c.texts);
        QStringList asked;
        // Cuts a path down to its file name. An untitled tab's "New File" has no folder part and
        // stays as it is.
        for (const QString& file : m_delegate.promptFiles)
            asked << QFileInfo(file).fileName();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Read(a), c.a);
        EXPECT_EQ(Read(cPath), c.c);
        // An error must be reported exactly when the command returns false.
        EXPECT_EQ(m_delegate.ioErrors.isEmpty(), c.result);
        // The window hears of the last tab's close, and of no other.
        EXPECT_EQ(state.size(), c.titles.isEmpty() ? 1 : 0);
        if (c.titles.isEmpty() && !state.isEmpty())
        {
            EXPECT_EQ(state.last()[0].toInt(), 1);
        }

        m_delegate.answers.clear();
        // Empties the editor without questions, so that the next case starts with no tabs.
        EXPECT_TRUE(m_editor->OnCloseAllTabs(false));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShaderEditorTabs, WithoutADelegateDialogsActAsCancelled)
{
    CShaderEditor editor(CShaderEditor::Tabbed, nullptr);
    editor.onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    // A cancelled dialog is no failure for a save, so the result is true although nothing was
    // written.
    EXPECT_TRUE(editor.OnSaveCurrentTab());
    EXPECT_TRUE(editor.OnSaveCurrentTabAs());
    EXPECT_TRUE(editor.OnOpenFile());
    // For a close, cancelling means that the changed tab stays, so this call returns false.
    EXPECT_FALSE(editor.OnCloseCurrentTab());
    EXPECT_EQ(editor.TabCount(), 1);
    // The file does not exist and there is no delegate to tell, so the return value is the only
    // sign of the failure.
    EXPECT_FALSE(editor.OnOpenFile(m_dir.filePath(QStringLiteral("none"))));
    EXPECT_TRUE(editor.OnCloseAllTabs(false));
    // Nothing to compare afterwards; the call just has to return without a delegate.
    editor.OnPrint();
}

TEST_F(ShaderEditorTabs, DeletedFileAnsweredNoClosesTheTabWithoutPrompt)
{
    const QString path = Write(QStringLiteral("gone.fsh"), "x");
    ASSERT_TRUE(m_editor->OnOpenFile(path));
    ASSERT_TRUE(QFile::remove(path));
    int boxes = 0;
    // Answers the question with No as soon as it shows: once the shown tab has been painted.
    QTimer watch;
    // The question is a modal box that holds up the code which opened it. A timer still fires
    // while the box runs its own event loop, so it can press the button.
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout,
                     [&]()
                     {
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         // Waits for a later tick while there is no box or it is not on screen
                         // yet.
                         if (!box || !box->isVisible())
                             return;
                         ++boxes;
                         box->button(QMessageBox::No)->click();
                     });
    watch.start();
    QSignalSpy closed(m_editor.get(), &CShaderEditor::FileClosed);
    // The watch has to be running by now, because showing the editor is what leads to the
    // question.
    m_editor->show();
    // The bound only stops a test whose question never comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.size() > 0; }, 60000));
    watch.stop();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(m_editor->TabCount(), 0);
    // The answer No was already the decision, so the save prompt of the delegate is not used.
    EXPECT_TRUE(m_delegate.promptWritable.isEmpty());
}

TEST_F(ShaderEditorTabs, DoubleClickOnTheEmptyBarOpensANewTab)
{
    // Wide enough for the bar to have free space to the right of its tabs, where the later double
    // click lands.
    m_editor->resize(600, 300);
    m_editor->show();
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    // Lets the layout settle, so that the tab rectangles used below are the real ones.
    QApplication::processEvents();
    auto* bar = m_editor->findChild<CShaderEditorTabBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    // A double click on a tab itself opens nothing; the count stays at 1.
    EXPECT_EQ(m_editor->TabCount(), 1);
    // Five pixels from the right edge, well past the single tab.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 5, bar->height() / 2));
    EXPECT_EQ(m_editor->TabCount(), 2);
    EXPECT_EQ(Title(1), QStringLiteral("New File (1) *"));
}

TEST_F(ShaderEditorTabs, MiddleClickClosesTheTabUnderThePointer)
{
    m_editor->resize(600, 300);
    m_editor->show();
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    QApplication::processEvents();
    auto* bar = m_editor->findChild<CShaderEditorTabBar*>();
    // The click is sent to the editor and not to the bar, so the point is converted to the
    // editor's coordinates.
    const QPoint first = bar->mapTo(m_editor.get(), bar->tabRect(0).center());
    m_delegate.answers = {CFakeEditorDelegate::Discard};
    QTest::mouseClick(m_editor.get(), Qt::MiddleButton, Qt::NoModifier, first);
    EXPECT_EQ(m_editor->TabCount(), 1);
    EXPECT_EQ(m_delegate.promptWritable.size(), 1) << "a modified tab is asked about first";

    CShaderEditController* controller = CShaderEditController::GetController();
    Settings::SEditor settings = controller->EditorSettings();
    settings.CloseTabsMiddleMouse = false;
    // The mask has this one bit, so the other editor settings stay untouched.
    controller->SetEditorSettings(settings, EditorMask::CloseTabsMiddleMouse);
    // If the click still closed tabs, this answer would let it succeed. The tab that remains
    // therefore shows that the click was ignored.
    m_delegate.answers = {CFakeEditorDelegate::Discard};
    QTest::mouseClick(m_editor.get(), Qt::MiddleButton, Qt::NoModifier, first);
    EXPECT_EQ(m_editor->TabCount(), 1);
    // The controller is shared by all the tests of the program, so the setting is switched back
    // on.
    settings.CloseTabsMiddleMouse = true;
    controller->SetEditorSettings(settings, EditorMask::CloseTabsMiddleMouse);
}

TEST_F(ShaderEditorTabs, HotExitRecordsEveryTab)
{
    const QString x = Write(QStringLiteral("x.fsh"), "saved");
    const QString a = Write(QStringLiteral("a.fsh"), "old");
    ASSERT_TRUE(m_editor->OnOpenFile(x));
    ASSERT_TRUE(m_editor->OnOpenFile(a));
    Type(QStringLiteral("new "));
    QByteArray bytes;
    m_editor->hotExit(&bytes);

    QDataStream in(bytes);
    CShaderEditor restored(CShaderEditor::Tabbed, &m_delegate);
    QStringList titles;
    QList<bool> modified;
    // The records carry no count in front; they are read until the bytes run out. Text, file name,
    // title and changed flag must be read in the order in which hotExit wrote them.
    while (!in.atEnd())
    {
        QString text, fileName, title;
        bool changed = false;
        in >> text >> fileName >> title >> changed;
        titles << title;
        modified << changed;
        // Feeds each record to a second editor, so the round trip is tested and not just the
        // bytes.
        restored.hotExitOpenDoc(text, fileName, title, changed);
    }
    // The titles come without the star, since the flag beside them carries the modified state.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("x.fsh"), QStringLiteral("a.fsh")}));
    EXPECT_EQ(modified, (QList<bool>{false, true}));
    ASSERT_EQ(restored.TabCount(), 2);
    // The unsaved text comes from the record; the file on disk still holds "old".
    EXPECT_EQ(restored.GetEditPanelAtIndex(1)->toPlainText(), QStringLiteral("new old"));
    EXPECT_TRUE(restored.GetEditPanelAtIndex(1)->document()->isModified());
    EXPECT_TRUE(restored.GetEditPanelAtIndex(1)->m_bCompileEnabled);
}

TEST_F(ShaderEditorTabs, SinglePanelForm)
{
    CShaderEditor single(CShaderEditor::SinglePanel, &m_delegate);
    ASSERT_NE(single.CurrentEditPanel(), nullptr);
    // This form has a panel but no tabs, so code that counts tabs sees 0 while CurrentEditPanel is
    // not null.
    EXPECT_EQ(single.TabCount(), 0);
    EXPECT_TRUE(single.CurrentEditPanel()->m_bCompileEnabled);
    single.SetContent("[HEADER]", ESyntaxMode::JEX2, CShaderEditor::ReadOnly);
    EXPECT_TRUE(single.CurrentEditPanel()->isReadOnly());
    EXPECT_EQ(single.CurrentEditPanel()->getSyntaxMode(), ESyntaxMode::JEX2);
    // Index 0 reaches the single panel even though the tab count is 0.
    EXPECT_EQ(single.GetEditPanelTextAtIndex(0), QStringLiteral("[HEADER]"));
    // Text set by the program is not a user's change, so the panel does not count as modified.
    EXPECT_FALSE(single.CurrentEditPanel()->document()->isModified());
}
} // namespace
