// Undo and Redo of a command that edits as one step leave the user where the change is. Far down
// a text in a shown editor, each command (Comment of lines, of part of a line, of lines selected
// upwards; Uncomment; Tab and Shift+Tab over lines; Replace All and a single Replace from the Find
// dialog; Paste, letters typed and text an input method commits over a selection, with the letters
// typed after them) is undone and redone by every road (the key sent to the widget with the focus, the
// Edit menu's action, the toolbar's button, the right-click menu): Undo gives back the text, the
// selection the command was given over and the view as it was; Redo the command's text and the
// selection it left. What is checked is what the user sees: the status bar's line and column, the
// selection, the first line in view and the caret within the view.
#include "FindReplaceFixture.h"
#include "ShownEditorFixture.h"
#include "WidgetEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_undo_places"));

// 200 lines; lines 70 to 84 hold "mediump" (15 matches), lines 120 to 122 are commented out.
QByteArray LongShader()
{
    QByteArray text;
    for (int line = 1; line <= 200; ++line)
    {
        if (line >= 70 && line <= 84)
            text += QStringLiteral("\tmediump float m%1 = 0.5;\n").arg(line).toLatin1();
        else if (line >= 120 && line <= 122)
            text += QStringLiteral("//\tfloat old%1;\n").arg(line).toLatin1();
        else
            text += QStringLiteral("\tvec4 v%1 = vec4(1.0);\n").arg(line).toLatin1();
    }
    return text;
}

// The 200 lines with line 78 made 3,000 characters long.
QByteArray ShaderWithALongLine78()
{
    QList<QByteArray> lines = LongShader().split('\n');
    lines[77] = "\tfloat long = " + QByteArray(3000, '1') + ";";
    return lines.join('\n');
}

// What the user sees of the editor: its text, the selection, the status bar's line and column,
// the first line in view, and whether the caret's line is in view.
struct SShown
{
    QString text;
    int anchor = 0;
    int position = 0;
    QString line;
    QString column;
    int firstInView = 0;
    bool caretInView = false;

    bool operator==(const SShown& o) const
    {
        return text == o.text && anchor == o.anchor && position == o.position && line == o.line &&
               column == o.column && firstInView == o.firstInView && caretInView == o.caretInView;
    }
};

void PrintTo(const SShown& s, std::ostream* out)
{
    *out << "{" << s.text.size() << " characters, selection " << s.anchor << ".." << s.position << ", Line "
         << s.line.toStdString() << " Col " << s.column.toStdString() << ", first line in view "
         << s.firstInView << (s.caretInView ? ", caret in view" : ", caret OUT of view") << "}";
}

// The shown editor with the main window's pieces that Undo and Redo are reached by: the Edit
// menu's actions (their keys acting where the focus is in the editor), a toolbar with their
// buttons, and the status bar's line and column.
class UndoPlaces : public ShownEditorFixture
{
public:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShownEditorFixture::SetUp());
        auto* toolbar = new QHBoxLayout;
        m_layout->insertLayout(0, toolbar);
        auto* status = new QHBoxLayout;
        m_layout->addLayout(status);
        m_line = new QLabel(m_window.get());
        m_column = new QLabel(m_window.get());
        status->addWidget(m_line);
        status->addWidget(m_column);
        QObject::connect(m_editor, &CShaderEditor::LineChanged, m_line, QOverload<int>::of(&QLabel::setNum));
        QObject::connect(m_editor, &CShaderEditor::ColChanged, m_column, QOverload<int>::of(&QLabel::setNum));
        m_undo = Action("Ctrl+Z", &CShaderEditor::OnUndo);
        m_redo = Action("", &CShaderEditor::OnRedo);
        m_comment = Action("Ctrl+K", &CShaderEditor::OnCommentSelection);
        m_uncomment = Action("Ctrl+U", &CShaderEditor::OnUncommentSelection);
        m_cut = Action("", &CShaderEditor::OnCut);
        m_delete = Action("", &CShaderEditor::OnDelete);
        m_paste = Action("", &CShaderEditor::OnPaste);
        for (QAction* action : {m_undo, m_redo})
        {
            auto* button = new QToolButton(m_window.get());
            button->setDefaultAction(action);
            toolbar->addWidget(button);
            m_buttons.push_back(button);
        }
        ASSERT_NO_FATAL_FAILURE(Show(640, 480));
    }

    // Opens the text in a new tab in front, the view centred on line 77, the focus in the text.
    void Open(const QByteArray& text)
    {
        ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("shader%1.fsh").arg(++m_opened), text));
        Panel()->SetCursorToLine(77, 0);
        Focus();
    }

    void Focus()
    {
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        CShaderEditPanel* panel = Panel();
        panel->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->hasFocus(); }));
    }

    // The place of a line (1-based) and column.
    int At(int line, int column) const
    {
        return Panel()->document()->findBlockByNumber(line - 1).position() + column;
    }

    void Select(int anchor, int position)
    {
        QTextCursor cursor = Panel()->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        Panel()->setTextCursor(cursor);
    }

    // Types the letters, each as its key sent to the widget with the focus.
    void Type(const char* letters)
    {
        for (const char* c = letters; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
    }

    // An input method commits the text where the caret is.
    void Commit(const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(Panel(), &event);
    }

    // Right-clicks the text where the caret is and chooses the entry shown as `entry`.
    void ChooseFromRightClickMenu(const QString& entry)
    {
        CShaderEditPanel* panel = Panel();
        const QPoint point = panel->cursorRect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, panel->viewport()->mapToGlobal(point));
        QApplication::sendEvent(panel->viewport(), &event);
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
        {
            if (action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == entry)
                chosen = action;
        }
        ASSERT_NE(chosen, nullptr) << entry.toStdString();
        ASSERT_TRUE(chosen->isEnabled()) << entry.toStdString();
        menu->close();
        chosen->trigger();
    }

    // The right-click menu's entries as shown, each with whether it can be chosen; the menu closes.
    std::map<QString, bool> RightClickMenuEntries()
    {
        CShaderEditPanel* panel = Panel();
        const QPoint point = panel->cursorRect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, panel->viewport()->mapToGlobal(point));
        QApplication::sendEvent(panel->viewport(), &event);
        std::map<QString, bool> entries;
        if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }))
            return entries;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                entries[action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0)] =
                    action->isEnabled();
        menu->close();
        return entries;
    }

    // The title of the tab in front.
    QString TabTitle() const
    {
        auto* tabs = m_editor->findChild<QTabWidget*>();
        return tabs ? tabs->tabText(tabs->currentIndex()) : QString();
    }

    // A Find dialog served by the editor, its find and replace texts filled in.
    std::unique_ptr<CFindReplaceDialog> FindDialog()
    {
        auto dialog = std::make_unique<CFindReplaceDialog>(nullptr, FindOptFlags(eFindTextual));
        m_editor->ServeFindDialog(*dialog);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        Child<QLineEdit>(dialog.get(), "findLineEdit")->setText(QStringLiteral("mediump"));
        Child<QLineEdit>(dialog.get(), "replaceLineEdit")->setText(QStringLiteral("highp"));
        return dialog;
    }

    SShown Shown() const
    {
        CShaderEditPanel* panel = Panel();
        const QTextCursor cursor = panel->textCursor();
        const int first = panel->cursorForPosition(QPoint(0, 0)).blockNumber();
        const int last = panel->cursorForPosition(QPoint(0, panel->viewport()->height() - 1)).blockNumber();
        return {panel->toPlainText(),
                cursor.anchor(),
                cursor.position(),
                m_line->text(),
                m_column->text(),
                first + 1,
                first <= cursor.blockNumber() && cursor.blockNumber() <= last};
    }

    QLabel* m_line = nullptr;
    QLabel* m_column = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_comment = nullptr;
    QAction* m_uncomment = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_paste = nullptr;
    std::vector<QToolButton*> m_buttons;
    std::unique_ptr<CFindReplaceDialog> m_dialog;
    int m_opened = 0;
};

// The user's selection before a command, by line (1-based) and column, from anchor to caret.
struct SPlace
{
    int line;
    int column;
};

TEST_F(UndoPlaces, UndoAndRedoOfAOneStepCommandLeaveTheUserWhereTheChangeIs)
{
    const struct
    {
        const char* name;
        SPlace anchor;
        SPlace caret;
        std::function<void(UndoPlaces&)> command;
        // Where Redo puts the caret when the command went on after its edit (Replace finds the
        // next match): after the text the edit put in. Otherwise the selection the command left.
        SPlace redoCaret = {0, 0};
        // What the user does first, to select what the command is given over.
        std::function<void(UndoPlaces&)> prepare = nullptr;
    } commands[] = {
        {"Paste over a selection by Ctrl+V", {77, 2}, {79, 5},
         [](UndoPlaces& t) { t.Press(Qt::Key_V, Qt::ControlModifier); }, {0, 0},
         [](UndoPlaces&) { QApplication::clipboard()->setText(QStringLiteral("pasted")); }},
        {"Paste of two lines over a selection made backwards by Shift+Insert", {79, 5}, {77, 2},
         [](UndoPlaces& t) { t.Press(Qt::Key_Insert, Qt::ShiftModifier); }, {0, 0},
         [](UndoPlaces&) { QApplication::clipboard()->setText(QStringLiteral("two\nlines")); }},
        {"Paste over part of a line by the Edit menu, letters typed after", {77, 1}, {77, 8},
         [](UndoPlaces& t)
         {
             t.m_paste->trigger();
             ASSERT_NO_FATAL_FAILURE(t.Focus());
             t.Type("ab");
         },
         {0, 0}, [](UndoPlaces&) { QApplication::clipboard()->setText(QStringLiteral("pasted")); }},
        {"Paste over a selection made backwards by the right-click menu", {78, 4}, {77, 3},
         [](UndoPlaces& t) { t.ChooseFromRightClickMenu(QStringLiteral("Paste")); }, {0, 0},
         [](UndoPlaces&) { QApplication::clipboard()->setText(QStringLiteral("pasted")); }},
        {"Letters typed over a selection", {77, 2}, {79, 5}, [](UndoPlaces& t) { t.Type("abc"); }},
        {"Letters typed over a selection made backwards, a blank among them", {79, 5}, {77, 2},
         [](UndoPlaces& t) { t.Type("a c"); }},
        {"Letters typed over part of a line", {77, 1}, {77, 8}, [](UndoPlaces& t) { t.Type("x"); }},
        {"Text an input method commits over a selection, letters typed after", {78, 4}, {77, 3},
         [](UndoPlaces& t)
         {
             t.Commit(QStringLiteral("\u00e9t\u00e9"));
             t.Type("s");
         }},
        {"Comment of several lines by Ctrl+K",
         {77, 2},
         {79, 5},
         [](UndoPlaces& t) { t.Press(Qt::Key_K, Qt::ControlModifier); }},
        {"Comment of part of a line by the menu",
         {77, 1},
         {77, 8},
         [](UndoPlaces& t) { t.m_comment->trigger(); }},
        {"Comment of lines selected upwards",
         {79, 5},
         {77, 2},
         [](UndoPlaces& t) { t.Press(Qt::Key_K, Qt::ControlModifier); }},
        {"Uncomment of lines by Ctrl+U",
         {120, 0},
         {122, 4},
         [](UndoPlaces& t) { t.Press(Qt::Key_U, Qt::ControlModifier); }},
        {"Tab over two lines", {77, 3}, {78, 4}, [](UndoPlaces& t) { t.Press(Qt::Key_Tab); }},
        {"Shift+Tab over two lines",
         {78, 4},
         {77, 3},
         [](UndoPlaces& t) { t.Press(Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Cut by Ctrl+X", {77, 2}, {79, 5}, [](UndoPlaces& t) { t.Press(Qt::Key_X, Qt::ControlModifier); }},
        {"Cut by the Edit menu", {79, 5}, {77, 2}, [](UndoPlaces& t) { t.m_cut->trigger(); }},
        {"Cut by the right-click menu", {77, 1}, {77, 8},
         [](UndoPlaces& t) { t.ChooseFromRightClickMenu(QStringLiteral("Cut")); }},
        {"Delete of a selection by the key", {78, 4}, {77, 3}, [](UndoPlaces& t) { t.Press(Qt::Key_Delete); }},
        {"Backspace over a selection", {77, 3}, {78, 4}, [](UndoPlaces& t) { t.Press(Qt::Key_Backspace); }},
        {"Ctrl+Backspace over a selection", {77, 3}, {77, 9},
         [](UndoPlaces& t) { t.Press(Qt::Key_Backspace, Qt::ControlModifier); }},
        {"Delete of a selection by the Edit menu", {77, 3}, {78, 4}, [](UndoPlaces& t) { t.m_delete->trigger(); }},
        {"Delete of a selection by the right-click menu", {78, 4}, {77, 3},
         [](UndoPlaces& t) { t.ChooseFromRightClickMenu(QStringLiteral("Delete")); }},
        {"Replace All of 15 matches",
         {77, 4},
         {77, 4},
         [](UndoPlaces& t)
         {
             auto dialog = t.FindDialog();
             EXPECT_EQ(PressReplaceAll(dialog.get()), QStringLiteral("15 occurence(s) replaced."));
             dialog->close();
         }},
        {"Replace All in the selection",
         {76, 3},
         {80, 2},
         [](UndoPlaces& t)
         {
             auto dialog = t.FindDialog();
             Child<QAbstractButton>(dialog.get(), "optInSelection")->click();
             EXPECT_EQ(PressReplaceAll(dialog.get()), QStringLiteral("3 occurence(s) replaced."));
             dialog->close();
         }},
        {"Delete of lines by the menu", {77, 3}, {80, 2}, [](UndoPlaces& t) { t.m_delete->trigger(); }},
        {"Replace of the match found",
         {77, 0},
         {77, 0},
         [](UndoPlaces& t)
         {
             Child<QAbstractButton>(t.m_dialog.get(), "replace")->click();
             t.m_dialog->close();
         },
         {77, 6},
         [](UndoPlaces& t)
         {
             t.m_dialog = t.FindDialog();
             Child<QAbstractButton>(t.m_dialog.get(), "findNext")->click();
         }},
    };
    const struct
    {
        const char* name;
        std::function<void(UndoPlaces&)> undo;
        std::function<void(UndoPlaces&)> redo;
    } roads[] = {
        {"keys", [](UndoPlaces& t) { t.Press(Qt::Key_Z, Qt::ControlModifier); },
         [](UndoPlaces& t) { t.Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Edit menu", [](UndoPlaces& t) { t.m_undo->trigger(); }, [](UndoPlaces& t) { t.m_redo->trigger(); }},
        {"toolbar", [](UndoPlaces& t) { QTest::mouseClick(t.m_buttons[0], Qt::LeftButton); },
         [](UndoPlaces& t) { QTest::mouseClick(t.m_buttons[1], Qt::LeftButton); }},
        {"right-click menu", [](UndoPlaces& t) { t.ChooseFromRightClickMenu(QStringLiteral("Undo")); },
         [](UndoPlaces& t) { t.ChooseFromRightClickMenu(QStringLiteral("Redo")); }},
    };
    const QByteArray text = LongShader();
    for (const auto& command : commands)
    {
        for (const auto& road : roads)
        {
            SCOPED_TRACE(command.name);
            SCOPED_TRACE(road.name);
            ASSERT_NO_FATAL_FAILURE(Open(text));
            Select(At(command.anchor.line, command.anchor.column),
                   At(command.caret.line, command.caret.column));
            if (command.prepare)
                command.prepare(*this);
            const SShown before = Shown();
            ASSERT_EQ(before.line, QString::number(command.caret.line));
            ASSERT_TRUE(before.caretInView);
            ASSERT_GT(before.firstInView, 50) << "the view is far down the text";

            command.command(*this);
            ASSERT_NO_FATAL_FAILURE(Focus());
            const SShown left = Shown();
            ASSERT_NE(left.text, before.text) << "the command changed the text";

            road.undo(*this);
            EXPECT_EQ(Shown(), before) << "Undo gives back the text, the selection and the view";
            SShown redone = left;
            if (command.redoCaret.line > 0)
            {
                redone.anchor = redone.position = At(command.redoCaret.line, command.redoCaret.column);
                redone.line = QString::number(command.redoCaret.line);
                redone.column = QString::number(command.redoCaret.column + 1);
            }
            road.redo(*this);
            EXPECT_EQ(Shown(), redone) << "Redo gives back the command's text and the selection it left";
        }
    }
}

// A command that changes nothing leaves no undo step: the user's next Undo takes back the letter
// typed before it, and the tab is not marked changed by it.
TEST_F(UndoPlaces, ACommandThatChangesNothingLeavesNoUndoStep)
{
    const struct
    {
        const char* name;
        SPlace anchor;
        SPlace caret;
        std::function<void(UndoPlaces&)> command;
    } commands[] = {
        {"Uncomment of lines without marks", {77, 0}, {79, 3}, [](UndoPlaces& t) { t.Press(Qt::Key_U, Qt::ControlModifier); }},
        {"Shift+Tab over lines without indentation", {120, 1}, {121, 3}, [](UndoPlaces& t) { t.Press(Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Replace All of no match",
         {77, 4},
         {77, 4},
         [](UndoPlaces& t)
         {
             auto dialog = t.FindDialog();
             Child<QLineEdit>(dialog.get(), "findLineEdit")->setText(QStringLiteral("nowhere"));
             PressReplaceAll(dialog.get());
             dialog->close();
         }},
    };
    QByteArray text = LongShader();
    for (const auto& command : commands)
    {
        SCOPED_TRACE(command.name);
        ASSERT_NO_FATAL_FAILURE(Open(text));
        const QString saved = Panel()->toPlainText();
        Select(At(77, 3), At(77, 3));
        Press(Qt::Key_X);
        Select(At(command.anchor.line, command.anchor.column), At(command.caret.line, command.caret.column));
        const SShown before = Shown();
        command.command(*this);
        ASSERT_NO_FATAL_FAILURE(Focus());
        EXPECT_EQ(Panel()->toPlainText(), before.text);
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Panel()->toPlainText(), saved) << "the first Undo takes back the typed letter";
        EXPECT_FALSE(TabTitle().contains(QLatin1Char('*'))) << TabTitle().toStdString();
    }
}

// Several Undos and Redos in a row, across a command and letters typed after it, and after the
// tab was switched away and back; the tab's change mark follows the text back to the saved one.
TEST_F(UndoPlaces, UndoAndRedoInARowAcrossCommandsTypingAndTabs)
{
    QByteArray text = LongShader();
    ASSERT_NO_FATAL_FAILURE(Open(text));
    const QString title = TabTitle();
    Select(At(77, 2), At(79, 5));
    const SShown before = Shown();
    Press(Qt::Key_K, Qt::ControlModifier);
    const SShown commented = Shown();
    EXPECT_TRUE(TabTitle().contains(QLatin1Char('*')));
    Press(Qt::Key_End);
    Press(Qt::Key_A);
    Press(Qt::Key_B);
    const SShown typed = Shown();

    // Another tab in front, then this one again.
    ASSERT_NO_FATAL_FAILURE(Open(text));
    auto* tabs = m_editor->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(0);
    ASSERT_NO_FATAL_FAILURE(Focus());

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Panel()->toPlainText(), commented.text) << "the letters typed go as one";
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), before) << "then the comment, the selection back";
    EXPECT_EQ(TabTitle(), title) << "the text is the saved one again";
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Shown(), commented);
    EXPECT_TRUE(TabTitle().contains(QLatin1Char('*')));
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Shown(), typed) << "the letters again, the caret after them";
}

// Comment and Undo of lines around one over 2,000 characters long.
TEST_F(UndoPlaces, UndoOfCommentAroundALongLine)
{
    const QByteArray text = ShaderWithALongLine78();
    ASSERT_NO_FATAL_FAILURE(Open(text));
    Select(At(77, 2), At(79, 5));
    const SShown before = Shown();
    const int sideways = Panel()->horizontalScrollBar()->value();
    Press(Qt::Key_K, Qt::ControlModifier);
    const SShown left = Shown();
    ASSERT_NE(left.text, before.text);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Panel()->horizontalScrollBar()->value(), sideways);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Shown(), left);
}

// The right-click menu offers what can be done now, and its other entries still act.
TEST_F(UndoPlaces, RightClickMenuEntriesFollowWhatCanBeDone)
{
    ASSERT_NO_FATAL_FAILURE(Open(LongShader()));
    Select(At(77, 3), At(77, 3));
    std::map<QString, bool> entries = RightClickMenuEntries();
    EXPECT_FALSE(entries[QStringLiteral("Undo")]);
    EXPECT_FALSE(entries[QStringLiteral("Redo")]);
    EXPECT_FALSE(entries[QStringLiteral("Cut")]);
    EXPECT_FALSE(entries[QStringLiteral("Copy")]);
    EXPECT_TRUE(entries[QStringLiteral("Select All")]);
    Press(Qt::Key_X);
    entries = RightClickMenuEntries();
    EXPECT_TRUE(entries[QStringLiteral("Undo")]);
    Select(At(77, 1), At(77, 5));
    entries = RightClickMenuEntries();
    EXPECT_TRUE(entries[QStringLiteral("Cut")]);
    EXPECT_TRUE(entries[QStringLiteral("Copy")]);

    ChooseFromRightClickMenu(QStringLiteral("Select All"));
    EXPECT_EQ(Panel()->textCursor().selectedText().size(), Panel()->toPlainText().size());
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    Select(At(90, 0), At(90, 0));
    ChooseFromRightClickMenu(QStringLiteral("Paste"));
    EXPECT_TRUE(Panel()->document()->findBlockByNumber(89).text().startsWith(QLatin1String("pasted")));
    ChooseFromRightClickMenu(QStringLiteral("Undo"));
    EXPECT_FALSE(Panel()->document()->findBlockByNumber(89).text().startsWith(QLatin1String("pasted")));
    ChooseFromRightClickMenu(QStringLiteral("Undo"));
    EXPECT_EQ(Panel()->toPlainText(), QString::fromLatin1(LongShader()));
    EXPECT_FALSE(RightClickMenuEntries()[QStringLiteral("Undo")]);
}

// Return after an indented line: the break and the lead it takes are two steps, the lead its own
// as an undoable edit; Undo takes the lead first, then the break, each leaving the caret where
// the change is; Redo brings them back in turn.
TEST_F(UndoPlaces, UndoAndRedoOfReturnTakeTheLeadThenTheBreak)
{
    ASSERT_NO_FATAL_FAILURE(Open(LongShader()));
    Select(At(77, 5), At(77, 5));
    const SShown before = Shown();
    Press(Qt::Key_Return);
    const SShown left = Shown();
    ASSERT_EQ(left.line, QStringLiteral("78"));
    ASSERT_EQ(left.column, QStringLiteral("2"));

    Press(Qt::Key_Z, Qt::ControlModifier);
    SShown broken = Shown();
    EXPECT_EQ(broken.text, QString(before.text).insert(before.position, QLatin1Char('\n')));
    EXPECT_EQ(broken.line, QStringLiteral("78"));
    EXPECT_EQ(broken.column, QStringLiteral("1"));
    EXPECT_TRUE(broken.caretInView);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), before);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Shown(), broken);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Shown(), left);
}

// Which edits one Undo takes back together is the text view's rule, whether or not they were made
// over a selection: letters typed in a row, and letters typed right after pasted text that does
// not end in a line break, are one step; a caret moved elsewhere or a line break ends it. Counted
// in Undo presses until the text is the one opened, the last giving back the selection.
TEST_F(UndoPlaces, TypingAndPasteGroupAsTheTextViewGroupsThem)
{
    const auto pasteAndType = [](UndoPlaces& t)
    {
        t.Press(Qt::Key_V, Qt::ControlModifier);
        t.Type("ab");
    };
    const struct
    {
        const char* name;
        SPlace anchor;
        SPlace caret;
        const char* clipboard;
        std::function<void(UndoPlaces&)> edit;
        int undos;
    } cases[] = {
        {"letters typed at the caret", {77, 3}, {77, 3}, "", [](UndoPlaces& t) { t.Type("abc"); }, 1},
        {"letters typed over a selection", {77, 3}, {78, 4}, "", [](UndoPlaces& t) { t.Type("abc"); }, 1},
        {"letters typed after a paste", {77, 3}, {77, 3}, "XY", pasteAndType, 1},
        {"letters typed after a paste over a selection made backwards", {78, 4}, {77, 3}, "XY", pasteAndType,
         1},
        {"letters typed after a paste over a selection that ends in a line break", {77, 3}, {78, 4}, "XY\n",
         pasteAndType, 2},
        {"letters typed over a selection, then at another place", {77, 3}, {78, 4}, "",
         [](UndoPlaces& t)
         {
             t.Type("ab");
             t.Press(Qt::Key_End);
             t.Type("c");
         },
         2},
        {"letters typed over a selection, then Backspace", {77, 3}, {78, 4}, "",
         [](UndoPlaces& t)
         {
             t.Type("ab");
             t.Press(Qt::Key_Backspace);
         },
         2},
        {"letters typed over a selection, undone and redone, then more", {77, 3}, {78, 4}, "",
         [](UndoPlaces& t)
         {
             t.Type("ab");
             t.Press(Qt::Key_Z, Qt::ControlModifier);
             t.Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             t.Type("c");
         },
         1},
        {"letters typed over a selection, the caret moved away and back, then more", {77, 3}, {78, 4}, "",
         [](UndoPlaces& t)
         {
             t.Type("ab");
             t.Press(Qt::Key_Left);
             t.Press(Qt::Key_Right);
             t.Type("c");
         },
         1},
    };
    const QByteArray text = LongShader();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(text));
        QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        Select(At(c.anchor.line, c.anchor.column), At(c.caret.line, c.caret.column));
        const SShown before = Shown();
        c.edit(*this);
        ASSERT_NE(Panel()->toPlainText(), before.text);
        for (int undo = 1; undo < c.undos; ++undo)
        {
            Press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_NE(Panel()->toPlainText(), before.text) << "Undo " << undo << " took back everything";
        }
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Shown(), before) << "Undo " << c.undos << " gives back the text and the selection";
    }
}

// A paste that puts nothing in (the clipboard holds no text) leaves no undo step: the next Undo
// takes back the letter typed before, and the tab is not marked changed.
TEST_F(UndoPlaces, APasteOfNoTextOverASelectionLeavesNoUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(Open(LongShader()));
    const QString saved = Panel()->toPlainText();
    Select(At(77, 3), At(77, 3));
    Press(Qt::Key_X);
    Select(At(78, 2), At(79, 4));
    const QString typed = Panel()->toPlainText();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-not-text"), QByteArray("data"));
    QApplication::clipboard()->setMimeData(data);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Panel()->toPlainText(), typed);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Panel()->toPlainText(), saved) << "the first Undo takes back the typed letter";
    EXPECT_FALSE(TabTitle().contains(QLatin1Char('*'))) << TabTitle().toStdString();
}

// In a line over 2,000 characters, letters typed over a selection are one step as in any other
// line: one Undo takes them back and gives the selection back, Redo puts them in again with the
// caret after them; a letter typed at another place is a step of its own.
TEST_F(UndoPlaces, TypingOverASelectionInALongLine)
{
    const QByteArray text = ShaderWithALongLine78();
    for (const bool backwards : {false, true})
    {
        SCOPED_TRACE(backwards ? "selected backwards" : "selected forwards");
        ASSERT_NO_FATAL_FAILURE(Open(text));
        const int from = At(78, 1500);
        const int to = At(78, 1510);
        backwards ? Select(to, from) : Select(from, to);
        const SShown before = Shown();
        Type("abc");
        const SShown typed = Shown();
        ASSERT_EQ(typed.text, QString(before.text).replace(from, to - from, QStringLiteral("abc")));
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Shown(), before) << "one Undo takes the letters and gives the selection back";
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Shown(), typed);
        Press(Qt::Key_Home);
        Type("d");
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Panel()->toPlainText(), typed.text) << "the letter typed elsewhere is a step of its own";
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Shown(), before);
    }
}
// Letters typed or pasted over a selection that takes line breaks away join the lines it ends in,
// the caret going past where the first of them ended. With that line above the view, the text
// view kept the caret in view by the layout of the line's old text and crashed. Over one break
// and several, one Undo gives the lines and the selection back.
TEST_F(UndoPlaces, LettersTypedOverALineBreakJoinTheLines)
{
    const struct
    {
        const char* name;
        int fromLine, fromColumn, toLine, toColumn;
    } cases[] = {
        {"the break alone", 90, 22, 91, 0},
        {"the line's last letter", 90, 21, 90, 22},
        {"the break and the next line's start", 90, 22, 91, 5},
        {"from a line's middle over two breaks", 90, 10, 92, 3},
        {"the break of the line before the long one", 77, 25, 78, 0},
    };
    const struct
    {
        const char* name;
        bool backwards, paste, zoomOut, firstLineAboveView;
    } ways[] = {
        {"typed, selected forwards", false, false, false, false},
        {"pasted, selected backwards", true, true, false, false},
        {"typed after a zoom", false, false, true, false},
        {"typed with the first line above the view", false, false, false, true},
        {"pasted with the first line above the view", true, true, false, true},
    };
    for (const auto& c : cases)
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + way.name);
            ASSERT_NO_FATAL_FAILURE(Open(ShaderWithALongLine78()));
            const int from = At(c.fromLine, c.fromColumn);
            const int to = At(c.toLine, c.toColumn);
            way.backwards ? Select(to, from) : Select(from, to);
            if (way.zoomOut)
            {
                QWidget* view = Panel()->viewport();
                const QPoint point(view->width() / 2, view->height() / 2);
                QWheelEvent wheel(point, view->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::MetaModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(view, &wheel);
            }
            if (way.firstLineAboveView)
                Panel()->verticalScrollBar()->setValue(c.fromLine);
            QApplication::processEvents();
            const SShown before = Shown();
            if (way.paste)
            {
                QApplication::clipboard()->setText(QStringLiteral("xyz"));
                Press(Qt::Key_V, Qt::ControlModifier);
            }
            else
                Type("xyz");
            const SShown typed = Shown();
            ASSERT_EQ(typed.text, QString(before.text).replace(from, to - from, QStringLiteral("xyz")));
            EXPECT_EQ(typed.position, from + 3);
            EXPECT_EQ(typed.line, QString::number(c.fromLine));
            EXPECT_TRUE(typed.caretInView);
            Press(Qt::Key_Z, Qt::ControlModifier);
            const SShown undone = Shown();
            if (way.firstLineAboveView)
            {
                // The view goes where the change is, which the user had scrolled away from.
                EXPECT_EQ(undone.text, before.text);
                EXPECT_EQ(undone.anchor, before.anchor);
                EXPECT_EQ(undone.position, before.position);
                EXPECT_TRUE(undone.caretInView);
            }
            else
                EXPECT_EQ(undone, before) << "one Undo takes the letters and gives the lines and the selection back";
        }
    }
}
// A paste of a clipboard holding an empty text changes nothing, by every road, with or without a
// selection: the selection stays, there is no undo step (the next Undo takes back the letter
// typed before) and the tab is not marked changed, as with a clipboard holding no text at all.
TEST_F(UndoPlaces, APasteOfAnEmptyTextChangesNothing)
{
    const auto byKey = [](UndoPlaces& t) { t.Press(Qt::Key_V, Qt::ControlModifier); };
    const auto byShiftInsert = [](UndoPlaces& t) { t.Press(Qt::Key_Insert, Qt::ShiftModifier); };
    const auto byMenu = [](UndoPlaces& t) { t.m_paste->trigger(); };
    const struct
    {
        const char* name;
        SPlace anchor;
        SPlace caret;
        std::function<void(UndoPlaces&)> paste;
    } cases[] = {
        {"over a selection, by Ctrl+V", {78, 2}, {79, 4}, byKey},
        {"over a selection made backwards, by Shift+Insert", {79, 4}, {78, 2}, byShiftInsert},
        {"over part of a line, by the Edit menu", {78, 2}, {78, 6}, byMenu},
        {"at the caret, by Ctrl+V", {78, 2}, {78, 2}, byKey},
    };
    const QByteArray text = LongShader();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(text));
        const QString saved = Panel()->toPlainText();
        Select(At(77, 3), At(77, 3));
        Press(Qt::Key_X);
        Select(At(c.anchor.line, c.anchor.column), At(c.caret.line, c.caret.column));
        const SShown typed = Shown();
        QApplication::clipboard()->setText(QStringLiteral(""));
        c.paste(*this);
        ASSERT_NO_FATAL_FAILURE(Focus());
        EXPECT_EQ(Shown(), typed) << "the text and the selection stay as they were";
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Panel()->toPlainText(), saved) << "the first Undo takes back the typed letter";
        EXPECT_FALSE(TabTitle().contains(QLatin1Char('*'))) << TabTitle().toStdString();
    }
}

// A letter an input method composes over a selection (first shown as composing text, then
// committed) is one letter typed over it: one Undo takes it and gives the selection back, Redo
// puts it in again with the caret after it, and the change mark follows the text.
TEST_F(UndoPlaces, ALetterComposedOverASelectionIsOneStep)
{
    for (const bool backwards : {false, true})
    {
        SCOPED_TRACE(backwards ? "selected backwards" : "selected forwards");
        ASSERT_NO_FATAL_FAILURE(Open(LongShader()));
        const int from = At(78, 2);
        const int to = At(79, 4);
        backwards ? Select(to, from) : Select(from, to);
        const SShown before = Shown();
        {
            QInputMethodEvent composing(QStringLiteral("e"), {});
            QApplication::sendEvent(Panel(), &composing);
        }
        Commit(QString(QChar(0xe9)));
        const SShown composed = Shown();
        ASSERT_EQ(composed.text, QString(before.text).replace(from, to - from, QString(QChar(0xe9))));
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Shown(), before) << "one Undo takes the letter and gives the selection back";
        EXPECT_FALSE(TabTitle().contains(QLatin1Char('*'))) << TabTitle().toStdString();
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Shown(), composed);
    }
}

// The change mark follows Undo and Redo of a paste over a selection with letters typed after it,
// back to the text as it was opened and forth again.
TEST_F(UndoPlaces, TheChangeMarkFollowsUndoOfAPasteOverASelection)
{
    ASSERT_NO_FATAL_FAILURE(Open(LongShader()));
    Select(At(79, 5), At(77, 2));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    Press(Qt::Key_V, Qt::ControlModifier);
    Type("ab");
    EXPECT_TRUE(TabTitle().contains(QLatin1Char('*'))) << TabTitle().toStdString();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(TabTitle().contains(QLatin1Char('*'))) << TabTitle().toStdString();
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(TabTitle().contains(QLatin1Char('*'))) << TabTitle().toStdString();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(TabTitle().contains(QLatin1Char('*'))) << TabTitle().toStdString();
}

// In a line over 2,000 characters, a paste over a selection by every road, with letters typed
// right after it, is one step as in any other line: one Undo takes paste and letters and gives
// the selection back in the direction it was made; Redo puts both in again, the caret after the
// last letter.
TEST_F(UndoPlaces, PasteOverASelectionInALongLineWithLettersTypedAfter)
{
    const QByteArray text = ShaderWithALongLine78();
    const struct
    {
        const char* name;
        bool backwards;
        std::function<void(UndoPlaces&)> paste;
    } cases[] = {
        {"Ctrl+V", false, [](UndoPlaces& t) { t.Press(Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert over a selection made backwards", true,
         [](UndoPlaces& t) { t.Press(Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the Edit menu over a selection made backwards", true, [](UndoPlaces& t) { t.m_paste->trigger(); }},
        {"the right-click menu", false, [](UndoPlaces& t) { t.ChooseFromRightClickMenu(QStringLiteral("Paste")); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(text));
        const int from = At(78, 1500);
        const int to = At(78, 1510);
        c.backwards ? Select(to, from) : Select(from, to);
        const SShown before = Shown();
        QApplication::clipboard()->setText(QStringLiteral("XY"));
        c.paste(*this);
        ASSERT_NO_FATAL_FAILURE(Focus());
        Type("ab");
        const SShown typed = Shown();
        ASSERT_EQ(typed.text, QString(before.text).replace(from, to - from, QStringLiteral("XYab")));
        EXPECT_EQ(typed.position, from + 4);
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Shown(), before) << "one Undo takes paste and letters and gives the selection back";
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Shown(), typed) << "Redo puts the caret after the last letter";
    }
}
} // namespace
