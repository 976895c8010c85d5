// Undo and Redo of Comment far down a text in the real main window under Xvfb, in the editor's
// page and in its floating window, by Ctrl+Z and Ctrl+Shift+Z on the text, by the Edit Shader
// menu and by the editor toolbar's buttons: after Undo the status bar's Line and Col, the
// selection and the first line in view are those before the command; after Redo those it left.

#include "WindowTestSupport.h"

#include "app/MainWindowForm.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include "../support/MessageBoxAnswer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <functional>
#include <ostream>

namespace
{
// What the user sees of the tab: its text, the selection, the status bar and the first line in view.
struct SShown
{
    QString text;
    // The fixed end of the selection; it equals position when nothing is selected, so a selection
    // made backwards differs from the same one made forwards.
    int anchor = 0;
    int position = 0;
    QString status;
    // Counted from 1, as in the text's own numbering, while Qt numbers blocks from 0.
    int firstInView = 0;

    bool operator==(const SShown& o) const
    {
        return text == o.text && anchor == o.anchor && position == o.position && status == o.status &&
               firstInView == o.firstInView;
    }
};

// googletest finds this by its name and argument type when EXPECT_EQ fails. It prints the length
// of the text instead of some 200 lines, so two different texts of equal length print alike.
void PrintTo(const SShown& s, std::ostream* out)
{
    *out << "{" << s.text.size() << " characters, selection " << s.anchor << ".." << s.position
         << ", status \"" << s.status.toStdString() << "\", first line in view " << s.firstInView << "}";
}

class WindowUndoPlacesTest : public MainWindowFixture
{
protected:
    WindowUndoPlacesTest() : MainWindowFixture(QSize(1000, 700)) {}

    void BeforeWindow() override { StartTabbedWithoutFloatingGeometry(); }

    void TearDown() override
    {
        // Both tests end with a Redo, so their tabs still hold changed text here; they are closed
        // before the base fixture tears down.
        CloseTabsAndSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    CShaderEditPanel* Panel() const { return m_window->ShaderEditor()->CurrentEditPanel(); }

    // Reads the current tab afresh at each call, so the same tab must be current for two snapshots
    // to be comparable.
    SShown Shown() const
    {
        CShaderEditPanel* panel = Panel();
        const QTextCursor cursor = panel->textCursor();
        QStringList status;
        // Hidden labels are skipped, so a label that appears or disappears between two snapshots
        // also makes them unequal.
        for (QLabel* label : m_window->statusBar()->findChildren<QLabel*>())
            if (label->isVisible())
                status << label->text();
        return {panel->toPlainText(), cursor.anchor(), cursor.position(), status.join(QLatin1Char(' ')),
                panel->cursorForPosition(QPoint(0, 0)).blockNumber() + 1};
    }

    // The editor toolbar's button of the action, wherever the toolbar stands now.
    QToolButton* ToolbarButton(QAction* action) const
    {
        // FloatingEditor() may give null, which the loop passes over. The main window is searched
        // first.
        const QWidget* windows[] = {m_window.get(), m_window->FloatingEditor()};
        for (const QWidget* window : windows)
        {
            QWidget* toolbar =
                window ? window->findChild<QWidget*>(QStringLiteral("EditorToolbar")) : nullptr;
            if (!toolbar)
                continue;
            // The button is matched by the action it carries, not by its text or icon; null means
            // that neither window's toolbar has one.
            for (QToolButton* button : toolbar->findChildren<QToolButton*>())
                if (button->defaultAction() == action)
                    return button;
        }
        return nullptr;
    }
};

TEST_F(WindowUndoPlacesTest, UndoAndRedoOfCommentLeaveTheUserWhereTheChangeIsInEitherWindow)
{
    const Ui_MainWindow& ui = m_window->Form();
    QByteArray text;
    for (int line = 1; line <= 200; ++line)
        text += QStringLiteral("\tvec4 v%1 = vec4(1.0);\n").arg(line).toLatin1();
    const struct
    {
        const char* name;
        // A pointer to member, so the table can name an action without a form at hand;
        // ui.*mode.mode picks the real one in the loop.
        QAction* Ui_MainWindow::*mode;
    } modes[] = {
        {"the editor's page", &Ui_MainWindow::actionTabbed},
        {"the floating editor", &Ui_MainWindow::actionFloating_Editor},
    };
    const struct
    {
        const char* name;
        // The roads capture different things, so std::function gives their lambdas one common
        // type.
        std::function<void()> undo;
        std::function<void()> redo;
    } roads[] = {
        {"keys", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier); },
         [] {
             // The key goes to whatever has the focus when the lambda runs, not to a chosen panel,
             // so the text must have been focused beforehand.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"Edit Shader menu", [&ui] { ui.actionUndo->trigger(); }, [&ui] { ui.actionRedo->trigger(); }},
        {"toolbar",
         [&ui, this]
         {
             QToolButton* button = ToolbarButton(ui.actionUndo);
             // An ASSERT leaves only this lambda; the test itself goes on to its EXPECT_EQ with
             // the failure recorded.
             ASSERT_NE(button, nullptr);
             QTest::mouseClick(button, Qt::LeftButton);
         },
         [&ui, this]
         {
             QToolButton* button = ToolbarButton(ui.actionRedo);
             ASSERT_NE(button, nullptr);
             QTest::mouseClick(button, Qt::LeftButton);
         }},
    };
    // Numbers the files undo1.fsh to undo6.fsh over two modes and three roads, so no pass reopens
    // the file of an earlier one.
    int opened = 0;
    for (const auto& mode : modes)
    {
        for (const auto& road : roads)
        {
            SCOPED_TRACE(mode.name);
            SCOPED_TRACE(road.name);
            EnterMode(ui.*mode.mode);
            const QString file = makeFile(QStringLiteral("undo%1.fsh").arg(++opened), text);
            ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(file));
            m_window->OnShowEditor();
            Settle();
            CShaderEditPanel* panel = Panel();
            ASSERT_NO_FATAL_FAILURE(FocusIn(panel));
            panel->SetCursorToLine(77, 0);
            QTextCursor cursor = panel->textCursor();
            cursor.setPosition(panel->document()->findBlockByNumber(76).position() + 2);
            cursor.setPosition(panel->document()->findBlockByNumber(78).position() + 5,
                               QTextCursor::KeepAnchor);
            panel->setTextCursor(cursor);
            const SShown before = Shown();
            ASSERT_TRUE(before.status.contains(QLatin1String("79"))) << before.status.toStdString();
            // Makes sure that the view has really scrolled; with the top of the text in view, a
            // lost scroll position could go unnoticed.
            ASSERT_GT(before.firstInView, 50);

            QTest::keyClick(panel, Qt::Key_K, Qt::ControlModifier);
            const SShown left = Shown();
            // Without a change here, the comparison after Undo would prove nothing.
            ASSERT_NE(left.text, before.text) << "Ctrl+K commented the lines";

            road.undo();
            EXPECT_EQ(Shown(), before) << "Undo gives back the text, the selection, the status and the view";
            road.redo();
            EXPECT_EQ(Shown(), left) << "Redo gives back the comment and the selection it left";
        }
    }
}

// Replace All from the Replace dialog in the floating editor, then Undo by the text's right-click
// menu and Redo by the Edit Shader menu: the text, the selection and the view come back each
// time, and the tab's change mark goes with the text back to the saved one and comes again.
TEST_F(WindowUndoPlacesTest, ReplaceAllInTheFloatingEditorUndoneByTheRightClickMenu)
{
    const Ui_MainWindow& ui = m_window->Form();
    QByteArray text;
    // "mediump" stands once in each line, which gives the 200 replacements expected in the message
    // below.
    for (int line = 1; line <= 200; ++line)
        text += QStringLiteral("\tmediump vec4 v%1 = vec4(1.0);\n").arg(line).toLatin1();
    EnterMode(ui.actionFloating_Editor);
    ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(makeFile(QStringLiteral("replace.fsh"), text)));
    m_window->OnShowEditor();
    Settle();
    CShaderEditPanel* panel = Panel();
    ASSERT_NO_FATAL_FAILURE(FocusIn(panel));
    panel->SetCursorToLine(150, 0);
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(panel->document()->findBlockByNumber(149).position() + 4);
    panel->setTextCursor(cursor);
    auto* tabs = m_window->ShaderEditor()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // Taken while the text is still as saved; the later checks tell the change mark only by
    // comparing with this title.
    const QString savedTitle = tabs->tabText(tabs->currentIndex());
    const SShown before = Shown();
    ASSERT_GT(before.firstInView, 100);

    SBox message;
    // The handlers are set before the action is triggered, because a modal dialog keeps trigger()
    // from returning until it closes. They fill in the dialog, answer the message box and close
    // the dialog.
    whenModals({[&](QWidget* w)
                {
                    auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
                    ASSERT_NE(dialog, nullptr);
                    dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"))->setText(QStringLiteral("mediump"));
                    dialog->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))->setText(QStringLiteral("highp"));
                    // The click is put off to the event loop so that this handler returns first;
                    // clicked directly, the button would bring up the message box from within the
                    // handler.
                    QTimer::singleShot(0, dialog->findChild<QAbstractButton*>(QStringLiteral("replaceAll")),
                                       &QAbstractButton::click);
                },
                Answer(message, QMessageBox::Ok), [](QWidget* dialog) { dialog->close(); }});
    ui.actionReplace->trigger();
    stopModalWatchers();
    EXPECT_EQ(message.text, QStringLiteral("200 occurence(s) replaced."));
    // The dialog had the focus, so it is given back to the text before the snapshot that Redo is
    // compared with.
    ASSERT_NO_FATAL_FAILURE(FocusIn(panel));
    const SShown left = Shown();
    ASSERT_NE(left.text, before.text);
    EXPECT_NE(tabs->tabText(tabs->currentIndex()), savedTitle) << "the tab is marked changed";

    // The caret's rectangle is in viewport coordinates, so the event goes to the viewport, with
    // the same point mapped to the screen for the menu.
    const QPoint point = panel->cursorRect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, panel->viewport()->mapToGlobal(point));
    QApplication::sendEvent(panel->viewport(), &event);
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* undo = nullptr;
    // Drops the mnemonic mark and whatever follows a tab, so a text such as "&Undo\tCtrl+Z"
    // compares as "Undo". text() returns a copy, so the action keeps its own.
    for (QAction* action : menu->actions())
        if (action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == QLatin1String("Undo"))
            undo = action;
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    menu->close();
    // Triggered straight after close(), with no event loop between: a menu set to delete itself on
    // closing does so later, so its actions still exist here.
    undo->trigger();
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), savedTitle) << "the saved text again: no change mark";

    ui.actionRedo->trigger();
    EXPECT_EQ(Shown(), left) << "the replaced text, the caret and the view as Replace All left them";
    // Redo moves the text away from the saved one again, so the title must differ once more.
    EXPECT_NE(tabs->tabText(tabs->currentIndex()), savedTitle);
}
} // namespace
