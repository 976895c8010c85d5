// The editor's keys in the real main window under Xvfb: a Tab typed without a selection follows
// the Editor Settings page's "Treat tabs as spaces" and tab size as soon as OK is pressed, in the
// tabbed editor and the floating one (what the file holds after a save, and one undo taking the
// Tab back); the keys that change a tab's text or selection act only where the editor has the
// focus and is shown, in every window mode, and leave a tab behind the Scene page as it was; a
// dialog's line edit keeps its own keys.

#include "WindowTestSupport.h"

#include "app/MainWindowForm.h"
#include "dialogs/PreferencesDialog.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QTabWidget>
#include <QTextCursor>

#include <iterator>
#include <vector>

namespace
{
// Where a key is pressed.
enum EWhere
{
    // The tab's text, wherever the window mode shows it.
    eText,
    // The KIV Explorer of the main window.
    eExplorer,
    // The floating scene's window.
    eSceneWindow,
};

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

    // The built-in teapot open, its KIV Explorer showing the Materials row that keys are pressed on.
    void OpenTeapotWithItsMaterials()
    {
        KalmirController* c = KalmirController::GetController();
        c->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
        ASSERT_NE(c->GetScene(), nullptr);
        m_kiv->OnUpdate(TreePanel::eMaterial);
        ASSERT_NE(m_kiv->MaterialsItem(), nullptr);
    }

    // Where keys are pressed: the tab's text, a row of the KIV Explorer with the Scene page in
    // front (as a click on its tab puts it), or the floating scene's window.
    QWidget* KeysGoTo(EWhere where, QWidget* text)
    {
        if (where == eExplorer)
        {
            m_window->Tabs()->setCurrentIndex(0);
            m_kiv->setCurrentItem(m_kiv->MaterialsItem());
            return m_kiv;
        }
        return where == eSceneWindow ? m_window->FloatingScene() : text;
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

// What a tab shows: its text, its selection and its modified mark, as "text [start, end] *".
QString Shown(CShaderEditPanel* panel)
{
    const QTextCursor cursor = panel->textCursor();
    return QStringLiteral("%1 [%2, %3]%4")
        .arg(panel->toPlainText())
        .arg(cursor.selectionStart())
        .arg(cursor.selectionEnd())
        .arg(panel->document()->isModified() ? QStringLiteral(" *") : QString());
}

// The keys that change a tab's text or selection act where the editor has the focus and is
// shown: in its page, its floating window, or the main window while the scene floats. Pressed
// on the Scene page, in the main window while the editor floats, or in the floating scene, they
// leave the tab as it was, and the menu entries are off while the tab cannot be seen.
TEST_F(WindowEditorKeysTest, TheEditorsKeysActWhereItHasTheFocusAndLeaveAHiddenTabAlone)
{
    const Ui_MainWindow& ui = m_window->Form();
    KalmirController* c = KalmirController::GetController();
    ASSERT_NO_FATAL_FAILURE(OpenTeapotWithItsMaterials());
    const QString file = makeFile(QStringLiteral("effect.txt"), "int a;\nint b;");
    ASSERT_TRUE(c->OpenInEditor(file));

    // Typed in the tab: "x" before "int a;", then "int" selected; "pasted" on the clipboard.
    const QString typed = QStringLiteral("xint a;\nint b; [1, 4] *");
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        EWhere where;
        const char* keys;
        // What the tab shows after the key; null: as typed.
        const char* shows;
    } cases[] = {
        {"Scene page, Ctrl+Z", &Ui_MainWindow::actionTabbed, eExplorer, "Ctrl+Z", nullptr},
        {"Scene page, Ctrl+V", &Ui_MainWindow::actionTabbed, eExplorer, "Ctrl+V", nullptr},
        {"Scene page, Ctrl+X", &Ui_MainWindow::actionTabbed, eExplorer, "Ctrl+X", nullptr},
        {"Scene page, Ctrl+A", &Ui_MainWindow::actionTabbed, eExplorer, "Ctrl+A", nullptr},
        {"Scene page, Ctrl+K", &Ui_MainWindow::actionTabbed, eExplorer, "Ctrl+K", nullptr},
        {"Scene page, Ctrl+U", &Ui_MainWindow::actionTabbed, eExplorer, "Ctrl+U", nullptr},

        {"Editor page, Ctrl+Z", &Ui_MainWindow::actionTabbed, eText, "Ctrl+Z", "int a;\nint b; [0, 0]"},
        {"Editor page, Ctrl+V", &Ui_MainWindow::actionTabbed, eText, "Ctrl+V", "xpasted a;\nint b; [7, 7] *"},
        {"Editor page, Ctrl+X", &Ui_MainWindow::actionTabbed, eText, "Ctrl+X", "x a;\nint b; [1, 1] *"},
        {"Editor page, Ctrl+A", &Ui_MainWindow::actionTabbed, eText, "Ctrl+A", "xint a;\nint b; [0, 14] *"},
        {"Editor page, Ctrl+K", &Ui_MainWindow::actionTabbed, eText, "Ctrl+K", "x/*int*/ a;\nint b; [3, 8] *"},

        {"floating editor, Ctrl+Z", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+Z",
         "int a;\nint b; [0, 0]"},
        {"floating editor, Ctrl+V", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+V",
         "xpasted a;\nint b; [7, 7] *"},
        {"floating editor, Ctrl+X", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+X",
         "x a;\nint b; [1, 1] *"},
        {"floating editor, Ctrl+A", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+A",
         "xint a;\nint b; [0, 14] *"},
        {"floating editor, Ctrl+K", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+K",
         "x/*int*/ a;\nint b; [3, 8] *"},
        {"floating editor, Ctrl+Z in the main window", &Ui_MainWindow::actionFloating_Editor, eExplorer,
         "Ctrl+Z", nullptr},
        {"floating editor, Ctrl+V in the main window", &Ui_MainWindow::actionFloating_Editor, eExplorer,
         "Ctrl+V", nullptr},
        {"floating editor, Ctrl+K in the main window", &Ui_MainWindow::actionFloating_Editor, eExplorer,
         "Ctrl+K", nullptr},

        {"floating scene, Ctrl+K", &Ui_MainWindow::actionFloating_Scene, eText, "Ctrl+K",
         "x/*int*/ a;\nint b; [3, 8] *"},
        {"floating scene, Ctrl+Z in the scene's window", &Ui_MainWindow::actionFloating_Scene, eSceneWindow,
         "Ctrl+Z", nullptr},
        {"floating scene, Ctrl+K in the scene's window", &Ui_MainWindow::actionFloating_Scene, eSceneWindow,
         "Ctrl+K", nullptr},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EnterMode(ui.*k.mode);
        m_window->OnShowEditor();
        CShaderEditPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        panel->SetContent("int a;\nint b;");
        ASSERT_NO_FATAL_FAILURE(FocusIn(panel));
        panel->moveCursor(QTextCursor::Start);
        QTest::keyClicks(panel, QStringLiteral("x"));
        QTextCursor cursor = panel->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        panel->setTextCursor(cursor);
        ASSERT_EQ(Shown(panel), typed);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

        QWidget* const target = KeysGoTo(k.where, panel);
        ASSERT_NO_FATAL_FAILURE(FocusIn(target));
        QTest::keySequence(target, QKeySequence(QString::fromLatin1(k.keys), QKeySequence::PortableText));
        EXPECT_EQ(Shown(panel), k.shows ? QString::fromLatin1(k.shows) : typed);

        // Behind the Scene page the menu's entries, greyed out, cannot reach the tab either;
        // shown, the editor has them.
        const bool shown = !(k.where == eExplorer && ui.actionTabbed->isChecked());
        for (QAction* entry : {ui.actionUndo, ui.actionRedo, ui.actionCut, ui.actionPaste, ui.actionDelete,
                               ui.actionSelect_All, ui.actionComment_Selection, ui.actionUncomment_Selection})
            EXPECT_EQ(entry->isEnabled(), shown) << entry->objectName().toStdString();
        EXPECT_TRUE(ui.actionCopy->isEnabled());
    }
    EXPECT_EQ(Bytes(file), QByteArray("int a;\nint b;"));
}

// Close Shader's Ctrl+W closes the tab in front of the user, never one behind the Scene page:
// there the key and the greyed entry leave every tab open.
TEST_F(WindowEditorKeysTest, CloseShaderClosesOnlyATabTheUserCanSee)
{
    const Ui_MainWindow& ui = m_window->Form();
    KalmirController* c = KalmirController::GetController();
    ASSERT_NO_FATAL_FAILURE(OpenTeapotWithItsMaterials());
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        EWhere where;
        int tabsAfter;
    } cases[] = {
        {"Scene page", &Ui_MainWindow::actionTabbed, eExplorer, 1},
        {"Editor page", &Ui_MainWindow::actionTabbed, eText, 0},
        {"floating editor", &Ui_MainWindow::actionFloating_Editor, eText, 0},
        {"floating scene, in the scene's window", &Ui_MainWindow::actionFloating_Scene, eSceneWindow, 0},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EnterMode(ui.*k.mode);
        ASSERT_TRUE(c->OpenInEditor(makeFile(QStringLiteral("closing.txt"), "int a;")));
        m_window->OnShowEditor();
        ASSERT_EQ(m_window->ShaderEditor()->TabCount(), 1);
        QWidget* const target = KeysGoTo(k.where, Panel());
        ASSERT_NO_FATAL_FAILURE(FocusIn(target));
        EXPECT_EQ(ui.actionClose_Shader->isEnabled(), k.tabsAfter == 0);
        QTest::keySequence(target, QKeySequence(QStringLiteral("Ctrl+W"), QKeySequence::PortableText));
        EXPECT_EQ(m_window->ShaderEditor()->TabCount(), k.tabsAfter);
        if (m_window->ShaderEditor()->TabCount() > 0)
        {
            m_window->OnShowEditor();
            ui.actionClose_Shader->trigger();
        }
        ASSERT_EQ(m_window->ShaderEditor()->TabCount(), 0);
    }
}

// A dialog's line edit keeps its own editing keys while a tab is open and shown: Ctrl+V pastes
// into it and Ctrl+Z takes its own text back, and the tab is left as it was.
TEST_F(WindowEditorKeysTest, ADialogsLineEditKeepsItsEditingKeys)
{
    ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(makeFile(QStringLiteral("a.txt"), "text")));
    CShaderEditPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(m_window->Form().actionPaste->isEnabled());
    const QString before = Shown(panel);
    QGuiApplication::clipboard()->setText(QStringLiteral("needle"));

    QString pasted;
    QString undone;
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"));
            ASSERT_NE(edit, nullptr);
            edit->clear();
            edit->setFocus(Qt::MouseFocusReason);
            QTest::keySequence(edit, QKeySequence::Paste);
            pasted = edit->text();
            QTest::keySequence(edit, QKeySequence::Undo);
            undone = edit->text();
            dialog->reject();
        });
    m_window->Form().actionFind->trigger();
    stopModalWatchers();
    EXPECT_EQ(pasted, QStringLiteral("needle"));
    EXPECT_EQ(undone, QString());
    EXPECT_EQ(Shown(panel), before);
}
} // namespace
