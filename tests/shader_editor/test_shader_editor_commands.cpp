// The shader editor's commands and find-target side: comment and uncomment,
// the typing timer's single compile request, cursor-word and bracket
// highlights, cursor position signals, overwrite, zoom and the find dialog.
#include "LongTextSupport.h"
#include "FakeEditorDelegate.h"
#include "FindReplaceFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <string>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_commands"));


class ShaderEditorCommands : public testing::Test
{
protected:
    void SetUp() override
    {
        SetFlags(true, true);
        m_editor = std::make_unique<CShaderEditor>(CShaderEditor::Tabbed, &m_delegate);
        m_editor->AddTab(QStringLiteral("t.fsh"), "", QString());
    }
    CShaderEditPanel* Panel() const { return m_editor->CurrentEditPanel(); }
    void SetText(const char* text) { Panel()->SetContent(text); }
    QString Text() const { return Panel()->toPlainText(); }
    void Select(int anchor, int position)
    {
        QTextCursor cursor = Panel()->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        Panel()->setTextCursor(cursor);
    }
    void Place(int position) { Select(position, position); }
    QList<QPair<int, int>> Shown() const
    {
        QList<QPair<int, int>> ranges;
        for (const QTextEdit::ExtraSelection& s : Panel()->extraSelections())
            ranges.append({s.cursor.selectionStart(), s.cursor.selectionEnd()});
        return ranges;
    }

    CFakeEditorDelegate m_delegate;
    std::unique_ptr<CShaderEditor> m_editor;
};

TEST_F(ShaderEditorCommands, CommentAndUncommentWithinOneLine)
{
    SetText("x abc y");
    Select(2, 5);
    m_editor->OnCommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("x /*abc*/ y"));

    Select(2, 9); // the marks selected with the text
    m_editor->OnUncommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("x abc y"));

    Select(5, 2);
    m_editor->OnCommentSelection();
    Select(4, 7); // only the text inside the marks
    m_editor->OnUncommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("x abc y"));

    Select(0, 1); // no marks around: nothing changes
    m_editor->OnUncommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("x abc y"));
}

TEST_F(ShaderEditorCommands, CommentAndUncommentWholeLines)
{
    SetText("l1\nline2\nline3\nline4\nl5\n");
    Select(5, 19); // middle of line 2 to the middle of line 4
    m_editor->OnCommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("l1\n//line2\n//line3\n//line4\nl5\n"));
    m_editor->OnUncommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("l1\nline2\nline3\nline4\nl5\n"));

    Select(3, 21); // ends at the very start of line 5
    m_editor->OnCommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("l1\n//line2\n//line3\n//line4\nl5\n"));
    Panel()->undo();
    EXPECT_EQ(Text(), QStringLiteral("l1\nline2\nline3\nline4\nl5\n")) << "one undo step";

    SetText("  //a\n//b\n");
    Select(0, 8);
    m_editor->OnUncommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("  //a\nb\n"));
}

TEST_F(ShaderEditorCommands, NoSelectionChangesNothingAndAddsNoUndoStep)
{
    SetText("abc\ndef");
    Place(1);
    m_editor->OnCommentSelection();
    m_editor->OnUncommentSelection();
    EXPECT_EQ(Text(), QStringLiteral("abc\ndef"));
    EXPECT_FALSE(Panel()->document()->isUndoAvailable());
}

TEST_F(ShaderEditorCommands, PlainCommands)
{
    SetText("hello world");
    m_editor->OnSelectAll();
    EXPECT_EQ(Panel()->textCursor().selectedText(), QStringLiteral("hello world"));
    Select(5, 11);
    m_editor->OnDelete();
    EXPECT_EQ(Text(), QStringLiteral("hello"));
    m_editor->OnUndo();
    EXPECT_EQ(Text(), QStringLiteral("hello world"));
    m_editor->OnRedo();
    EXPECT_EQ(Text(), QStringLiteral("hello"));
    Place(0);
    m_editor->OnDelete(); // nothing selected
    EXPECT_EQ(Text(), QStringLiteral("hello"));
}

TEST_F(ShaderEditorCommands, OneCompileRequestHalfASecondAfterTheLastKeystroke)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.vsh"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("void main() {}\n");
    }
    // As the main window does: a panel opened from a file asks for compiles.
    QObject::connect(m_editor.get(), &CShaderEditor::FileOpened,
                     [this](const QString&) { m_editor->CurrentEditPanel()->m_bCompileEnabled = true; });
    QSignalSpy requests(m_editor.get(), &CShaderEditor::sig_panelRequestCompileContents);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(m_editor->OnOpenFile(path));
    ASSERT_TRUE(requests.wait(3000)) << "loading a file asks for one compile";
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(requests.size(), 1);
    requests.clear();

    m_editor->show();
    Panel()->setFocus();
    // The delay counts from the last change of the text, which the key press makes;
    // keyClick waits again before the release, longer on a loaded machine.
    const QMetaObject::Connection changed = QObject::connect(
        Panel()->document(), &QTextDocument::contentsChanged, [&clock] { clock.restart(); });
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(Panel(), Qt::Key_A, Qt::NoModifier, 20);
    QObject::disconnect(changed);
    EXPECT_TRUE(requests.isEmpty());
    ASSERT_TRUE(requests.wait(3000));
    EXPECT_GE(clock.elapsed(), 450);
    QTest::qWait(700);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][1].toString(), QStringLiteral("aaaaaaaaaavoid main() {}\n"));
    EXPECT_EQ(requests[0][0].toUInt(), Panel()->GetIdentifier().GetHash());

    // The untitled tab never asks.
    requests.clear();
    m_editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
    QTest::keyClick(Panel(), Qt::Key_B);
    QTest::qWait(700);
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(ShaderEditorCommands, CursorWordMatchesWholeWordsCaseSensitively)
{
    SetText("vec4 a = vec4(1); vec4Array b; VEC4 c; x1 = 12 + x1;");
    Place(10);
    m_editor->OnHighlightCursorMatches();
    EXPECT_EQ(Shown(), (QList<QPair<int, int>>{{0, 4}, {9, 13}}));
    EXPECT_EQ(Panel()->extraSelections()[0].format.background().color(),
              CShaderEditController::GetController()->EditorSettings().CursorMatchColour);

    Select(0, 2); // a selection keeps the highlights
    m_editor->OnHighlightCursorMatches();
    EXPECT_EQ(Shown().size(), 2);

    const int digits = Text().indexOf(QStringLiteral("12")) + 1;
    Place(digits); // a number does not qualify
    m_editor->OnHighlightCursorMatches();
    EXPECT_TRUE(Shown().isEmpty());

    Place(Text().indexOf(QStringLiteral("x1")) + 1);
    m_editor->OnHighlightCursorMatches();
    EXPECT_EQ(Shown().size(), 2);

    SetText("word   other");
    Place(6); // in the blanks after a word
    m_editor->OnHighlightCursorMatches();
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ShaderEditorCommands, CursorMovesReportPositionAndStartTheMatchTimer)
{
    SetText("vec4 a;\nvec4 b;");
    QSignalSpy lines(m_editor.get(), &CShaderEditor::LineChanged);
    QSignalSpy columns(m_editor.get(), &CShaderEditor::ColChanged);
    Place(3);
    Place(0);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last()[0].toInt(), 1);
    EXPECT_EQ(columns.last()[0].toInt(), 1);
    Place(10);
    EXPECT_EQ(lines.last()[0].toInt(), 2);
    EXPECT_EQ(columns.last()[0].toInt(), 3);
    // The match timer's 100 ms run on the event loop; the bound only stops a test whose
    // timer never fires.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown().size() == 2; }, 60000))
        << "the word under the cursor after 100 ms: " << Shown().size();

    SetFlags(false, true);
    EXPECT_TRUE(Shown().isEmpty()) << "switching matching off clears the highlights";
    Place(1);
    QTest::qWait(250);
    EXPECT_TRUE(Shown().isEmpty());
}

// The document holds cursors besides the caret (the highlights of the word under it, of find
// results): an edit that moves them reports the caret's line and column all the same, and an
// edit in a tab behind the current one leaves the current tab's position reported.
TEST_F(ShaderEditorCommands, AnEditReportsTheCaretNotTheOtherCursorsItMoves)
{
    SetText("vec4 a;\nvec4 b;\nvec4 c;");
    Place(0);
    m_editor->OnHighlightCursorMatches();
    ASSERT_EQ(Shown().size(), 3) << "the word on each line holds a cursor of the document";

    QSignalSpy lines(m_editor.get(), &CShaderEditor::LineChanged);
    QSignalSpy columns(m_editor.get(), &CShaderEditor::ColChanged);
    QTest::keyClick(Panel(), Qt::Key_X);
    ASSERT_EQ(Text().left(6), QStringLiteral("xvec4 "));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last()[0].toInt(), 1);
    EXPECT_EQ(columns.last()[0].toInt(), 2);

    // Another tab's text changes behind the current one: the status stays the current tab's.
    CShaderEditPanel* front = Panel();
    CShaderEditPanel* behind = m_editor->AddTab(QStringLiteral("u.fsh"), "", QString());
    ASSERT_NE(behind, nullptr);
    ASSERT_NE(behind, front);
    QTextCursor(behind->document()).insertText(QStringLiteral("one\ntwo\nthree\n"));
    QTextCursor end(behind->document());
    end.movePosition(QTextCursor::End);
    behind->setTextCursor(end);
    auto* tabs = m_editor->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i) == front || tabs->widget(i)->isAncestorOf(front))
            tabs->setCurrentIndex(i);
    ASSERT_EQ(Panel(), front);
    lines.clear();
    columns.clear();
    QTextCursor(behind->document()).insertText(QStringLiteral("// above\n"));
    for (const QList<QVariant>& line : lines)
        EXPECT_EQ(line[0].toInt(), 1) << "a line of the tab behind";
    for (const QList<QVariant>& column : columns)
        EXPECT_EQ(column[0].toInt(), 2) << "a column of the tab behind";
}

TEST_F(ShaderEditorCommands, BracketMatchingIgnoresNesting)
{
    SetText("( ( ) x");
    Place(0);
    m_editor->OnHighlightMatchingBraces();
    EXPECT_EQ(Shown(), (QList<QPair<int, int>>{{0, 1}, {4, 5}}));
    const QTextCharFormat format = Panel()->extraSelections()[0].format;
    EXPECT_EQ(format.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(format.fontWeight(), 87);
    EXPECT_TRUE(format.fontUnderline());

    Place(4); // closing: backwards to the nearest opening
    m_editor->OnHighlightMatchingBraces();
    EXPECT_EQ(Shown(), (QList<QPair<int, int>>{{4, 5}, {2, 3}}));

    Place(5); // just after a bracket
    m_editor->OnHighlightMatchingBraces();
    EXPECT_TRUE(Shown().isEmpty());

    SetText("{ [ }");
    Place(2);
    m_editor->OnHighlightMatchingBraces();
    EXPECT_EQ(Shown(), (QList<QPair<int, int>>{{2, 3}}));
}

TEST_F(ShaderEditorCommands, OverwriteZoomAndJumping)
{
    QSignalSpy modes(m_editor.get(), &CShaderEditor::OverwriteModeChanged);
    m_editor->OnToggleOverwriteMode();
    EXPECT_TRUE(Panel()->overwriteMode());
    m_editor->OnToggleOverwriteMode();
    EXPECT_FALSE(Panel()->overwriteMode());
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[0][0].toString(), QStringLiteral("OVR"));
    EXPECT_EQ(modes[1][0].toString(), QStringLiteral("INS"));

    QFont font = Panel()->font();
    font.setPointSize(47);
    Panel()->setFont(font);
    m_editor->OnZoomPanelIn();
    m_editor->OnZoomPanelIn();
    EXPECT_EQ(Panel()->font().pointSize(), 48);
    font.setPointSize(7);
    Panel()->setFont(font);
    m_editor->OnZoomPanelOut();
    m_editor->OnZoomPanelOut();
    EXPECT_EQ(Panel()->font().pointSize(), 6);

    SetText("a\nbcd\nefg");
    m_editor->OnJumpToLine(2, 1);
    EXPECT_EQ(Panel()->textCursor().position(), 3);
    m_editor->onJumpToTab(0, 2, 3); // 0-based line, 1-based column
    EXPECT_EQ(Panel()->textCursor().position(), 8);
}

TEST_F(ShaderEditorCommands, FindTargetSide)
{
    SetText("first\nsecond");
    EXPECT_EQ(m_editor->RequestTarget(), Panel());
    EXPECT_TRUE(m_editor->CanReplace());
    EXPECT_TRUE(m_editor->InitialQuery().isEmpty());
    Select(2, 9);
    EXPECT_EQ(m_editor->InitialQuery(), QStringLiteral("rst") + QChar(0x2029) + QStringLiteral("sec"));
    EXPECT_EQ(m_editor->RequestResultFormat().background().color(),
              CShaderEditController::GetController()->EditorSettings().FindResultColour);

    const auto matches = Panel()->findAll(QStringLiteral("s"), FindOptFlags());
    m_editor->SetExtraSelection(matches);
    EXPECT_EQ(Shown().size(), 2);
    SetFlags(true, false);
    EXPECT_TRUE(Shown().isEmpty()) << "switching highlighting off removes the shown matches";
    m_editor->SetExtraSelection(matches);
    EXPECT_TRUE(Shown().isEmpty());
    SetFlags(true, true);

    // The find dialog searching through the editor.
    CFindReplaceDialog dialog(nullptr, FindOptFlags(eFindForward));
    dialog.SetDelegate(m_editor.get());
    QTextCursor unused;
    EXPECT_TRUE(dialog.DoFind(QStringLiteral("s"), FindOptFlags(eFindQuick), unused));
    EXPECT_EQ(Shown().size(), 2);
    m_editor->ClearExtraSelection();
    EXPECT_TRUE(Shown().isEmpty());

    CShaderEditor empty(CShaderEditor::Tabbed, &m_delegate);
    EXPECT_EQ(empty.RequestTarget(), nullptr);
    EXPECT_TRUE(empty.InitialQuery().isEmpty());
    empty.OnCommentSelection();
    empty.OnHighlightCursorMatches();
}

TEST_F(ShaderEditorCommands, FindInAllTabsHighlightsEveryTab)
{
    SetText("one two one");
    m_editor->AddTab(QStringLiteral("second"), "two one", QString());
    const auto results = m_editor->findInAllTabs(QStringLiteral("one"), FindOptFlags());
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].tabIndex, 0);
    EXPECT_EQ(results[0].name, m_editor->GetEditPanelTextAtIndex(0)) << "an untitled tab goes by its title";
    EXPECT_EQ(results[0].selections.size(), 2);
    EXPECT_EQ(results[1].selections.size(), 1);
    EXPECT_EQ(m_editor->GetEditPanelAtIndex(0)->extraSelections().size(), 2);
    m_editor->onFindReplaceDialogClosed();
    EXPECT_TRUE(m_editor->GetEditPanelAtIndex(0)->extraSelections().isEmpty());
    EXPECT_TRUE(m_editor->GetEditPanelAtIndex(1)->extraSelections().isEmpty());
}

// The find dialog served by the editor, driven through its controls: Find All
// searches every tab and shows the sum, the changes after it keep searching
// every tab, and closing clears them all.
struct SFindAllCase
{
    const char* name;
    unsigned long options;
    bool highlight;                       // the editor shows find results
    std::function<void(QWidget*)> before; // on the dialog, before Find All
    QList<QPair<int, int>> first;         // the current tab's highlights after Find All
    QList<QPair<int, int>> second;
    const char* label;
};

class FindAllThroughTheDialog : public ShaderEditorCommands, public testing::WithParamInterface<SFindAllCase>
{
protected:
    QList<QPair<int, int>> ShownIn(int tab) const
    {
        QList<QPair<int, int>> ranges;
        for (const QTextEdit::ExtraSelection& s : m_editor->GetEditPanelAtIndex(tab)->extraSelections())
            ranges.append({s.cursor.selectionStart(), s.cursor.selectionEnd()});
        return ranges;
    }
};

TEST_P(FindAllThroughTheDialog, SearchesEveryTab)
{
    const SFindAllCase& c = GetParam();
    SetFlags(true, c.highlight);
    SetText("one two ONE");
    m_editor->AddTab(QStringLiteral("second"), "two one", QString());
    m_editor->ChangePanel(0);
    Select(0, 7);
    CFindReplaceDialog dialog(nullptr, FindOptFlags(c.options));
    m_editor->ServeFindDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* find = dialog.findChild<QLineEdit*>(QStringLiteral("findLineEdit"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("NumMatchesLabel"));
    auto press = [&](const char* name)
    { dialog.findChild<QAbstractButton*>(QString::fromLatin1(name))->click(); };

    find->setText(QStringLiteral("one"));
    EXPECT_TRUE(ShownIn(1).isEmpty()) << "typing searches the current tab";
    if (c.before)
        c.before(&dialog);
    press("findAll");
    EXPECT_EQ(ShownIn(0), c.first);
    EXPECT_EQ(ShownIn(1), c.second);
    EXPECT_EQ(label->text(), QString::fromLatin1(c.label));

    // A new find text is searched for in every tab too: no tab keeps the old one's.
    find->setText(QStringLiteral("two"));
    using Ranges = QList<QPair<int, int>>;
    const bool inSelection = HasOption(dialog.GenerateOptions(), eFindInSelection);
    EXPECT_EQ(ShownIn(0), c.highlight ? Ranges({{4, 7}}) : Ranges());
    EXPECT_EQ(ShownIn(1), c.highlight && !inSelection ? Ranges({{0, 3}}) : Ranges());

    dialog.close();
    EXPECT_TRUE(ShownIn(0).isEmpty());
    EXPECT_TRUE(ShownIn(1).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindAllThroughTheDialog,
    testing::Values(
        SFindAllCase{"Textual", eFindTextual, true, nullptr, {{0, 3}, {8, 11}}, {{4, 7}}, "Matches: 3"},
        SFindAllCase{
            "MatchCase", eFindTextual | eFindMatchCase, true, nullptr, {{0, 3}}, {{4, 7}}, "Matches: 2"},
        SFindAllCase{"RegularExpressionIgnoresCase",
                     eFindRegularExpression,
                     true,
                     nullptr,
                     {{0, 3}, {8, 11}},
                     {{4, 7}},
                     "Matches: 3"},
        // The other tab has no selection to search in.
        SFindAllCase{"InSelection",
                     eFindTextual,
                     true,
                     [](QWidget* d)
                     { d->findChild<QAbstractButton*>(QStringLiteral("optInSelection"))->click(); },
                     {{0, 3}},
                     {},
                     "Matches: 1"},
        SFindAllCase{"HighlightsSwitchedOff", eFindTextual, false, nullptr, {}, {}, "Matches: 3"}),
    [](const testing::TestParamInfo<SFindAllCase>& info) { return std::string(info.param.name); });

// The dialog over the editor with "Match whole word" ticked, on whole words that begin inside or
// right after a candidate that is not one: the count the dialog shows, the highlight the panel
// paints behind the word and not behind the rejected candidate, Next's and Previous's selection and
// Replace All's message and text.
TEST_F(ShaderEditorCommands, WholeWordFindShowsTheWordAfterARejectedOne)
{
    SetFlags(false, true);
    const QString text = QStringLiteral("f(11,1, 2);\nmix(ax,x, t);\n");
    SetText(text.toUtf8().constData());
    Place(text.size()); // the caret on the empty last line, away from the highlights
    m_editor->resize(600, 300);
    m_editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
    CFindReplaceDialog dialog(nullptr, FindOptFlags(eFindTextual));
    m_editor->ServeFindDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* find = Child<QLineEdit>(&dialog, "findLineEdit");
    auto* label = Child<QLabel>(&dialog, "NumMatchesLabel");
    Child<QAbstractButton>(&dialog, "optMatchWord")->click();
    const QString found = CShaderEditController::GetController()->EditorSettings().FindResultColour.name();
    // The colour painted at the top of the character at position, above the glyph of a comma.
    const auto paintedAt = [this](int position)
    {
        const QImage image = Panel()->viewport()->grab().toImage();
        QTextCursor cursor(Panel()->document());
        cursor.setPosition(position);
        const QRect left = Panel()->cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect right = Panel()->cursorRect(cursor);
        return QColor(image.pixel((left.x() + right.x()) / 2, left.top() + 1)).name();
    };

    QTest::keyClicks(find, QStringLiteral("1,"));
    EXPECT_EQ(label->text(), QStringLiteral("Matches: 1"));
    EXPECT_EQ(Shown(), (QList<QPair<int, int>>{{5, 7}}));
    EXPECT_EQ(paintedAt(6), found) << "the comma of the whole word 1,";
    EXPECT_NE(paintedAt(4), found) << "the comma of 11,";
    Child<QAbstractButton>(&dialog, "findPrevious")->click();
    EXPECT_EQ(Panel()->textCursor().selectionStart(), 5);
    EXPECT_EQ(Panel()->textCursor().selectionEnd(), 7);

    find->clear();
    QTest::keyClicks(find, QStringLiteral("x,"));
    EXPECT_EQ(label->text(), QStringLiteral("Matches: 1"));
    EXPECT_EQ(Shown(), (QList<QPair<int, int>>{{19, 21}}));
    EXPECT_EQ(paintedAt(20), found) << "the comma of the whole word x,";
    EXPECT_NE(paintedAt(18), found) << "the comma of ax,";
    Child<QAbstractButton>(&dialog, "findNext")->click();
    EXPECT_EQ(Panel()->textCursor().selectionStart(), 19);
    EXPECT_EQ(Panel()->textCursor().selectionEnd(), 21);

    Child<QLineEdit>(&dialog, "replaceLineEdit")->setText(QStringLiteral("y,"));
    EXPECT_EQ(PressReplaceAll(&dialog), QStringLiteral("1 occurence(s) replaced."));
    EXPECT_EQ(Text(), QStringLiteral("f(11,1, 2);\nmix(ax,y, t);\n"));
    dialog.close();
}

// The dialog's own search, typed in the first of three tabs, then another tab comes to the
// front: Next, Previous and Replace act on that tab, so the count shown is its count and the
// highlights are its matches, none left on a tab behind. With no tab left nothing is counted;
// after Find All the count and the highlights stay those of every tab.
using Spans = QList<QPair<int, int>>;
struct SFrontCase
{
    const char* name;
    std::function<void(CShaderEditor&, QWidget& dialog)> act;
    const char* label;
    int front;               // the tab in front afterwards, -1 none
    QList<Spans> highlights; // of each tab left, in order
};

class FindCountOfTheTabInFront : public ShaderEditorCommands, public testing::WithParamInterface<SFrontCase>
{
};

TEST_P(FindCountOfTheTabInFront, FollowsTheTabTheDialogActsOn)
{
    const SFrontCase& c = GetParam();
    SetText("one two one one");
    m_editor->AddTab(QStringLiteral("second"), "two one", QString());
    m_editor->AddTab(QStringLiteral("third"), "three", QString());
    m_editor->ChangePanel(0);
    m_editor->resize(500, 300);
    m_editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
    CFindReplaceDialog dialog(nullptr, FindOptFlags(eFindTextual | eFindMatchCase));
    m_editor->ServeFindDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* label = Child<QLabel>(&dialog, "NumMatchesLabel");
    QTest::keyClicks(Child<QLineEdit>(&dialog, "findLineEdit"), QStringLiteral("one"));
    ASSERT_EQ(label->text(), QStringLiteral("Matches: 3"));

    c.act(*m_editor, dialog);
    const QDeadlineTimer bound(60000);
    while (dialog.IsCounting() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), QString::fromLatin1(c.label));
    EXPECT_EQ(m_editor->TabCount() > 0 ? m_editor->findChild<QTabWidget*>()->currentIndex() : -1, c.front);
    QList<Spans> highlights;
    for (int i = 0; i < m_editor->TabCount(); ++i)
    {
        Spans shown;
        for (const QTextEdit::ExtraSelection& s : m_editor->GetEditPanelAtIndex(i)->extraSelections())
            shown.append({s.cursor.selectionStart(), s.cursor.selectionEnd()});
        highlights.append(shown);
    }
    EXPECT_EQ(highlights, c.highlights);
    dialog.close();
}

const Spans c_firstTab{{0, 3}, {8, 11}, {12, 15}};
const Spans c_secondTab{{4, 7}};

INSTANTIATE_TEST_SUITE_P(
    Table, FindCountOfTheTabInFront,
    testing::Values(
        SFrontCase{"Switched", [](CShaderEditor& e, QWidget&) { e.ChangePanel(1); }, "Matches: 1", 1,
                   {{}, c_secondTab, {}}},
        SFrontCase{"SwitchedToNoMatch", [](CShaderEditor& e, QWidget&) { e.ChangePanel(2); }, "Matches: 0", 2,
                   {{}, {}, {}}},
        SFrontCase{"SwitchedThenNext",
                   [](CShaderEditor& e, QWidget& d)
                   {
                       e.ChangePanel(1);
                       Child<QAbstractButton>(&d, "findNext")->click();
                   },
                   "Matches: 1", 1, {{}, c_secondTab, {}}},
        SFrontCase{"SwitchedAndBack",
                   [](CShaderEditor& e, QWidget&)
                   {
                       e.ChangePanel(1);
                       e.ChangePanel(0);
                   },
                   "Matches: 3", 0, {c_firstTab, {}, {}}},
        SFrontCase{"FrontClosed", [](CShaderEditor& e, QWidget&) { e.OnCloseCurrentTab(); }, "Matches: 1", 0,
                   {c_secondTab, {}}},
        SFrontCase{"OtherClosedFrontSwitched",
                   [](CShaderEditor& e, QWidget&)
                   {
                       e.ChangePanel(2);
                       e.OnCloseCurrentTab();
                   },
                   "Matches: 1", 1, {{}, c_secondTab}},
        SFrontCase{"AllClosed", [](CShaderEditor& e, QWidget&) { e.OnCloseAllTabs(); }, "", -1, {}},
        SFrontCase{"SwitchedAfterFindAll",
                   [](CShaderEditor& e, QWidget& d)
                   {
                       Child<QAbstractButton>(&d, "findAll")->click();
                       e.ChangePanel(1);
                   },
                   "Matches: 4", 1, {c_firstTab, c_secondTab, {}}}),
    [](const testing::TestParamInfo<SFrontCase>& info) { return std::string(info.param.name); });

// The dialog shown over a selection in one tab, then Next selects a match in another, and In
// selection is ticked there: the selection searched is that tab's own, and its caret stays one of
// its own text, so what is typed goes into it, also once the first tab is closed.
class FindInSelectionInAnotherTab : public ShaderEditorCommands, public testing::WithParamInterface<bool>
{
};

TEST_P(FindInSelectionInAnotherTab, SearchesAndTypesInTheTabInFront)
{
    const bool findAll = GetParam();
    SetText("one two one");
    m_editor->AddTab(QStringLiteral("second"), "two one", QString());
    m_editor->ChangePanel(0);
    Select(0, 7);
    m_editor->resize(500, 300);
    m_editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
    CFindReplaceDialog dialog(nullptr, FindOptFlags(eFindTextual | eFindMatchCase));
    m_editor->ServeFindDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(Child<QLineEdit>(&dialog, "findLineEdit"), QStringLiteral("one"));
    if (findAll)
        Child<QAbstractButton>(&dialog, "findAll")->click();
    m_editor->ChangePanel(1);
    CShaderEditPanel* second = m_editor->GetEditPanelAtIndex(1);
    Child<QAbstractButton>(&dialog, "findNext")->click();
    ASSERT_EQ(second->textCursor().selectionStart(), 4);

    Child<QAbstractButton>(&dialog, "optInSelection")->click();
    const QDeadlineTimer bound(60000);
    while (dialog.IsCounting() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(second->textCursor().document(), second->document());
    EXPECT_EQ(second->textCursor().selectionStart(), 4);
    EXPECT_EQ(second->textCursor().selectionEnd(), 7);
    if (!findAll)
    {
        EXPECT_EQ(Child<QLabel>(&dialog, "NumMatchesLabel")->text(), QStringLiteral("Matches: 1"));
    }

    QTest::keyClick(second, Qt::Key_Z);
    EXPECT_EQ(second->toPlainText(), QStringLiteral("two z"));
    EXPECT_EQ(m_editor->GetEditPanelAtIndex(0)->toPlainText(), QStringLiteral("one two one"));
    m_editor->ChangePanel(0);
    m_editor->OnCloseCurrentTab();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(m_editor->TabCount(), 1);
    QTest::keyClick(second, Qt::Key_Y);
    EXPECT_EQ(second->toPlainText(), QStringLiteral("two zy"));
    dialog.close();
}

INSTANTIATE_TEST_SUITE_P(Table, FindInSelectionInAnotherTab, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "AfterFindAll" : "OwnSearch"); });
} // namespace
