// The editor's keys in the real main window under Xvfb: a Tab typed without a selection follows
// the Editor Settings page's "Treat tabs as spaces" and tab size as soon as OK is pressed, in the
// tabbed editor and the floating one (what the file holds after a save, and one undo taking the
// Tab back).

#include "WindowTestSupport.h"

#include "app/MainWindowForm.h"
#include "dialogs/PreferencesDialog.h"
#include "shader_editor/ShaderEditPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeySequence>
#include <QTabWidget>
#include <QTextCursor>

#include <iterator>
#include <vector>

namespace
{
class WindowEditorKeysTest : public KivExplorerWindowFixture
{
protected:
    WindowEditorKeysTest() : KivExplorerWindowFixture(QSize(1000, 700)) {}

    void BeforeWindow() override { StartTabbedWithoutFloatingGeometry(); }

    void TearDown() override
    {
        stopModalWatchers();
        CloseTabsAndSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    CShaderEditPanel* Panel() const { return m_window->ShaderEditor()->CurrentEditPanel(); }

    // Puts the window in the mode of `mode` (an action of the View menu), as the menu does.
    void EnterMode(QAction* mode)
    {
        if (!mode->isChecked())
        {
            mode->trigger();
            Settle();
        }
    }

    // Makes `widget`'s window the active one and gives `widget` the focus, as a click does.
    static void FocusIn(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QWidget* window = widget->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The widgets' side of the activation may come after the window system's (a modal
        // dialog just closed, a floating window just shown): it would move the focus again.
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
        widget->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }

    // Ticks or clears "Treat tabs as spaces" and enters the tab size on the Editor Settings
    // page of the Preferences dialog, then presses OK.
    void SetTabsInPreferences(bool spaces, int tabSize)
    {
        bool set = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<CPreferencesDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("TabAsSpaceCheckbox"));
                auto* size = dialog->findChild<QLineEdit*>(QStringLiteral("TabSize"));
                ASSERT_NE(box, nullptr);
                ASSERT_NE(size, nullptr);
                box->setChecked(spaces);
                size->setText(QString::number(tabSize));
                dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                    ->button(QDialogButtonBox::Ok)
                    ->click();
                set = true;
            });
        m_window->Form().actionPreferences->trigger();
        stopModalWatchers();
        ASSERT_TRUE(set);
    }
};

// A Tab typed with nothing selected: a tab character with the setting off; with it on, the
// blanks up to the next tab stop, counted as the line shows, a tab before the caret reaching its
// own stop. Every tab is open before the setting changes, and the floating editor's text follows
// it too.
TEST_F(WindowEditorKeysTest, ATypedTabFollowsTreatTabsAsSpacesAndOneUndoTakesItBack)
{
    const Ui_MainWindow& ui = m_window->Form();
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        bool spaces;
        int tabSize;
        const char* text;
        // Where the caret is in the text when Tab is typed.
        int caret;
        const char* saved;
    } cases[] = {
        {"off, column 0", &Ui_MainWindow::actionTabbed, false, 4, "ab", 0, "\tab"},
        {"off, after a tab", &Ui_MainWindow::actionTabbed, false, 4, "\tx", 2, "\tx\t"},
        {"on, column 0", &Ui_MainWindow::actionTabbed, true, 4, "ab", 0, "    ab"},
        {"on, after a tab and a letter", &Ui_MainWindow::actionTabbed, true, 4, "\tx", 2, "\tx   "},
        {"on, size 3, mid-line", &Ui_MainWindow::actionTabbed, true, 3, "ab", 1, "a  b"},
        {"on, size 3, after a tab and two letters", &Ui_MainWindow::actionTabbed, true, 3, "\tab", 3,
         "\tab "},
        {"on, size 8, a tab past the first column", &Ui_MainWindow::actionTabbed, true, 8, "x\tyz", 4,
         "x\tyz      "},
        {"on, size 2, on a tab stop", &Ui_MainWindow::actionTabbed, true, 2, "ab\ncd", 5, "ab\ncd  "},
        {"floating editor, on, size 4, mid-line", &Ui_MainWindow::actionFloating_Editor, true, 4, "a\tbc", 3,
         "a\tb   c"},
        {"floating editor, off", &Ui_MainWindow::actionFloating_Editor, false, 2, "a\tbc", 3, "a\tb\tc"},
    };

    std::vector<QString> files;
    std::vector<CShaderEditPanel*> panels;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        files.push_back(makeFile(QStringLiteral("tab%1.txt").arg(i), cases[i].text));
        ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(files.back()));
        panels.push_back(Panel());
    }
    QTabWidget* tabs = m_window->ShaderEditor()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& k = cases[i];
        SCOPED_TRACE(k.name);
        EnterMode(ui.*k.mode);
        ASSERT_NO_FATAL_FAILURE(SetTabsInPreferences(k.spaces, k.tabSize));
        tabs->setCurrentIndex(int(i));
        m_window->OnShowEditor();
        CShaderEditPanel* panel = panels[i];
        ASSERT_EQ(Panel(), panel);
        ASSERT_NO_FATAL_FAILURE(FocusIn(panel));
        QTextCursor cursor = panel->textCursor();
        cursor.setPosition(k.caret);
        panel->setTextCursor(cursor);

        QTest::keyClick(panel, Qt::Key_Tab);
        QTest::keySequence(panel, QKeySequence::Save);
        EXPECT_EQ(Bytes(files[i]), QByteArray(k.saved));
        EXPECT_EQ(panel->textCursor().position(), k.caret + int(qstrlen(k.saved) - qstrlen(k.text)))
            << "the caret after what was typed";

        QTest::keySequence(panel, QKeySequence::Undo);
        EXPECT_EQ(panel->toPlainText(), QString::fromLatin1(k.text)) << "one undo takes the Tab back";
    }
}
} // namespace
