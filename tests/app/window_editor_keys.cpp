// The editor's keys in the real main window under Xvfb: a Tab typed without a selection follows
// the Editor Settings page's "Treat tabs as spaces" and tab size as soon as OK is pressed, in the
// tabbed editor and the floating one (what the file holds after a save, and one undo taking the
// Tab back); the keys that change a tab's text or selection act only where the editor has the
// focus and is shown, in every window mode, and leave a tab behind the Scene page as it was; a
// dialog's line edit keeps its own keys; Copy and Select All act on what has the focus (the
// Output's text, the Task List's rows, an explorer), and the keys that change text leave the tab
// alone from there; after a click in the scene's view, the keys leave the widget that had the
// focus before.

#include "WindowTestSupport.h"

#include "app/MainWindowForm.h"
#include "compilers/CompileOutput.h"
#include "dialogs/PreferencesDialog.h"
#include "panels/CSceneTreePanel.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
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
    // The Output's text, the Task List's table and the Scene Explorer, in the main window with
    // the page in front left as it is.
    eOutput,
    eTaskList,
    eSceneExplorer,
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
        switch (where)
        {
        case eSceneWindow:
            return m_window->FloatingScene();
        case eOutput:
            return m_window->LogDock()->LogView();
        case eTaskList:
            return m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Table();
        case eSceneExplorer:
            return m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
        default:
            return text;
        }
    }

    // The Output shows a compile's two lines and the Task List two rows, its earlier ones gone.
    void FillOutputAndTaskList()
    {
        CShaderEditLogOutput* output = m_window->LogDock();
        if (!output->isVisible())
            m_window->ShowOutputWidget(output->objectName(), true, Qt::BottomDockWidgetArea);
        output->clearCompileOutput();
        CompileOutput compiled;
        compiled.log = QString::fromLatin1(c_outputText);
        output->appendCompileOutput(compiled);
        ASSERT_FALSE(output->IsFilling());
        ASSERT_EQ(output->LogView()->toPlainText(), compiled.log);
        auto* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
        ASSERT_NE(list, nullptr);
        list->ClearAllItems();
        list->AddItem(QStringLiteral("'x' : undeclared identifier"), QStringLiteral("/fx/water.fsh"), 3,
                      TaskListType::eError);
        list->AddItem(QStringLiteral("Scene loaded"), TaskListType::eInformation);
    }

    // What FillOutputAndTaskList puts in the Output, and the Task List's rows as Copy gives them.
    static constexpr const char* c_outputText =
        "ERROR: 0:3: 'x' : undeclared identifier\nERROR: 1 compilation errors.  No code generated.";
    static constexpr const char* c_taskListText = "Error: 'x' : undeclared identifier\t/fx/water.fsh\t3\n"
                                                  "Scene loaded";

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
        {"Editor page, Ctrl+K", &Ui_MainWindow::actionTabbed, eText, "Ctrl+K", "x/*int*/ a;\nint b; [3, 6] *"},
        {"Editor page, Ctrl+K then Ctrl+U", &Ui_MainWindow::actionTabbed, eText, "Ctrl+K, Ctrl+U",
         "xint a;\nint b; [1, 4] *"},

        {"floating editor, Ctrl+Z", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+Z",
         "int a;\nint b; [0, 0]"},
        {"floating editor, Ctrl+V", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+V",
         "xpasted a;\nint b; [7, 7] *"},
        {"floating editor, Ctrl+X", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+X",
         "x a;\nint b; [1, 1] *"},
        {"floating editor, Ctrl+A", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+A",
         "xint a;\nint b; [0, 14] *"},
        {"floating editor, Ctrl+K", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+K",
         "x/*int*/ a;\nint b; [3, 6] *"},
        {"floating editor, Ctrl+K then Ctrl+U", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+K, Ctrl+U",
         "xint a;\nint b; [1, 4] *"},
        {"floating editor, Ctrl+Z in the main window", &Ui_MainWindow::actionFloating_Editor, eExplorer,
         "Ctrl+Z", nullptr},
        {"floating editor, Ctrl+V in the main window", &Ui_MainWindow::actionFloating_Editor, eExplorer,
         "Ctrl+V", nullptr},
        {"floating editor, Ctrl+K in the main window", &Ui_MainWindow::actionFloating_Editor, eExplorer,
         "Ctrl+K", nullptr},

        {"floating scene, Ctrl+K", &Ui_MainWindow::actionFloating_Scene, eText, "Ctrl+K",
         "x/*int*/ a;\nint b; [3, 6] *"},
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
// into it, Ctrl+Z takes its own text back, Ctrl+A and Ctrl+C copy its text, and the tab is left
// as it was.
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
    QString copied;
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
            QTest::keyClicks(edit, QStringLiteral("found"));
            QTest::keySequence(edit, QKeySequence::SelectAll);
            QTest::keySequence(edit, QKeySequence::Copy);
            copied = QGuiApplication::clipboard()->text();
            dialog->reject();
        });
    m_window->Form().actionFind->trigger();
    stopModalWatchers();
    EXPECT_EQ(pasted, QStringLiteral("needle"));
    EXPECT_EQ(undone, QString());
    EXPECT_EQ(copied, QStringLiteral("found"));
    EXPECT_EQ(Shown(panel), before);
}
// The tab "#define VERSION 2" with VERSION selected, as a double-click leaves it, typed in so that
// it has one undo step.
void SelectVersionInTab(CShaderEditPanel* panel)
{
    // A compile asked for by the typing would empty the Output the test fills, at a time of its own.
    panel->m_bCompileEnabled = false;
    panel->SetContent("define VERSION 2");
    panel->moveCursor(QTextCursor::Start);
    QTest::keyClicks(panel, QStringLiteral("#"));
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(8);
    cursor.setPosition(15, QTextCursor::KeepAnchor);
    panel->setTextCursor(cursor);
    ASSERT_EQ(Shown(panel), QStringLiteral("#define VERSION 2 [8, 15] *"));
    ASSERT_EQ(panel->document()->availableUndoSteps(), 1);
}

// Ctrl+C, and Ctrl+A before it, act on what has the focus, whichever page is in front and in
// every window mode: the Output's text, the Task List's rows (all of them selected), the
// KIV Explorer (which copies nothing) or the Scene Explorer's row; the editor's tab, with a word
// selected, gives the clipboard nothing. Edit Shader > Copy, chosen from the menu, copies what
// the editor's tab has selected wherever the focus is: the menu is the shader's.
TEST_F(WindowEditorKeysTest, CopyAndSelectAllActOnWhatHasTheFocus)
{
    const Ui_MainWindow& ui = m_window->Form();
    KalmirController* c = KalmirController::GetController();
    ASSERT_NO_FATAL_FAILURE(OpenTeapotWithItsMaterials());
    ASSERT_TRUE(c->OpenInEditor(makeFile(QStringLiteral("effect.jex"), "")));
    auto* sceneExplorer = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
    ASSERT_NE(sceneExplorer, nullptr);
    ASSERT_GT(sceneExplorer->topLevelItemCount(), 0);
    const QString sceneRow = sceneExplorer->topLevelItem(0)->text(0);
    ASSERT_FALSE(sceneRow.isEmpty());

    constexpr int scenePage = 0;
    constexpr int editorPage = 1;
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        // The page put in front, tabbed; the other modes show both.
        int page;
        EWhere where;
        // Copy chosen from the Edit Shader menu rather than pressed.
        bool menu;
        QString copied;
    } cases[] = {
        {"Editor page, Output", &Ui_MainWindow::actionTabbed, editorPage, eOutput, false, c_outputText},
        {"Scene page, Output", &Ui_MainWindow::actionTabbed, scenePage, eOutput, false, c_outputText},
        {"Editor page, Task List", &Ui_MainWindow::actionTabbed, editorPage, eTaskList, false,
         c_taskListText},
        {"Scene page, Task List", &Ui_MainWindow::actionTabbed, scenePage, eTaskList, false, c_taskListText},
        {"Scene page, KIV Explorer", &Ui_MainWindow::actionTabbed, scenePage, eExplorer, false,
         QStringLiteral("before")},
        {"Scene page, Scene Explorer", &Ui_MainWindow::actionTabbed, scenePage, eSceneExplorer, false,
         sceneRow},
        {"floating editor, Output", &Ui_MainWindow::actionFloating_Editor, editorPage, eOutput, false,
         c_outputText},
        {"floating editor, Task List", &Ui_MainWindow::actionFloating_Editor, editorPage, eTaskList, false,
         c_taskListText},
        {"floating scene, Output", &Ui_MainWindow::actionFloating_Scene, editorPage, eOutput, false,
         c_outputText},
        {"floating scene, Task List", &Ui_MainWindow::actionFloating_Scene, editorPage, eTaskList, false,
         c_taskListText},
        {"Editor page, Output, Copy from the menu", &Ui_MainWindow::actionTabbed, editorPage, eOutput, true,
         QStringLiteral("VERSION")},
        {"floating editor, Task List, Copy from the menu", &Ui_MainWindow::actionFloating_Editor, editorPage,
         eTaskList, true, QStringLiteral("VERSION")},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EnterMode(ui.*k.mode);
        m_window->OnShowEditor();
        CShaderEditPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_NO_FATAL_FAILURE(FocusIn(panel));
        ASSERT_NO_FATAL_FAILURE(SelectVersionInTab(panel));
        ASSERT_NO_FATAL_FAILURE(FillOutputAndTaskList());
        m_window->Tabs()->setCurrentIndex(k.page);
        sceneExplorer->setCurrentItem(sceneExplorer->topLevelItem(0));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        QWidget* const target = KeysGoTo(k.where, panel);
        ASSERT_NO_FATAL_FAILURE(FocusIn(target));
        QTest::keySequence(target, QKeySequence::SelectAll);
        if (k.menu)
            ui.actionCopy->trigger();
        else
            QTest::keySequence(target, QKeySequence::Copy);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), k.copied.toStdString());
        if (k.where == eTaskList)
        {
            const QTableWidget* table = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Table();
            EXPECT_EQ(table->selectionModel()->selectedRows().size(), table->rowCount()) << "Ctrl+A";
        }
        EXPECT_EQ(Shown(panel).toStdString(), "#define VERSION 2 [8, 15] *");
    }
}

// The editor's keys that change text, pressed where the Output or the Task List has the focus,
// leave the editor's tab as it was (its text, selection, modified mark and undo steps), and the
// Output's text too, on either page and in the floating modes; the clipboard keeps its text.
TEST_F(WindowEditorKeysTest, TheEditorsKeysInTheOutputOrTheTaskListLeaveTheTabAlone)
{
    const Ui_MainWindow& ui = m_window->Form();
    ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(makeFile(QStringLiteral("effect.jex"), "")));
    constexpr int scenePage = 0;
    constexpr int editorPage = 1;
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        int page;
        EWhere where;
    } places[] = {
        {"Editor page, Output", &Ui_MainWindow::actionTabbed, editorPage, eOutput},
        {"Scene page, Output", &Ui_MainWindow::actionTabbed, scenePage, eOutput},
        {"Editor page, Task List", &Ui_MainWindow::actionTabbed, editorPage, eTaskList},
        {"floating editor, Output", &Ui_MainWindow::actionFloating_Editor, editorPage, eOutput},
        {"floating scene, Output", &Ui_MainWindow::actionFloating_Scene, editorPage, eOutput},
        {"floating scene, Task List", &Ui_MainWindow::actionFloating_Scene, editorPage, eTaskList},
    };
    const char* const keys[] = {"Ctrl+X", "Ctrl+V", "Del", "Ctrl+Z", "Ctrl+K", "Ctrl+U", "Ctrl+A"};
    const QString tab = QStringLiteral("#define VERSION 2 [8, 15] *");
    for (const auto& p : places)
    {
        EnterMode(ui.*p.mode);
        for (const char* key : keys)
        {
            SCOPED_TRACE(std::string(p.name) + ", " + key);
            m_window->OnShowEditor();
            CShaderEditPanel* panel = Panel();
            ASSERT_NE(panel, nullptr);
            ASSERT_NO_FATAL_FAILURE(FocusIn(panel));
            ASSERT_NO_FATAL_FAILURE(SelectVersionInTab(panel));
            ASSERT_NO_FATAL_FAILURE(FillOutputAndTaskList());
            m_window->Tabs()->setCurrentIndex(p.page);
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

            QWidget* const target = KeysGoTo(p.where, panel);
            ASSERT_NO_FATAL_FAILURE(FocusIn(target));
            // The Output's text selected, as the user would before cutting it.
            QTest::keySequence(target, QKeySequence::SelectAll);
            QTest::keySequence(target, QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
            EXPECT_EQ(Shown(panel).toStdString(), tab.toStdString());
            EXPECT_EQ(panel->document()->availableUndoSteps(), 1);
            EXPECT_EQ(m_window->LogDock()->LogView()->toPlainText(), QString::fromLatin1(c_outputText));
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "pasted");
        }
    }
}

// A click in the scene's view takes the keys from the widget that had them, in every window mode:
// Select All, Copy and Delete pressed after it leave the Output's text, the Task List's rows, the
// Scene Explorer's row and the KIV Explorer's material as they were, and the clipboard as well.
TEST_F(WindowEditorKeysTest, KeysPressedAfterAClickInTheViewLeaveWhatHadTheFocusBefore)
{
    const Ui_MainWindow& ui = m_window->Form();
    KalmirController* c = KalmirController::GetController();
    ASSERT_NO_FATAL_FAILURE(OpenTeapotWithItsMaterials());
    auto* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
    ASSERT_NE(list, nullptr);
    QWidget* const sceneExplorer = KeysGoTo(eSceneExplorer, nullptr);
    ASSERT_NE(sceneExplorer, nullptr);

    const struct
    {
        const char* name;
        // Where the focus is before the click.
        EWhere before;
        const char* keys;
    } befores[] = {
        {"Output", eOutput, "Ctrl+A, Ctrl+C"},
        {"Task List", eTaskList, "Ctrl+A, Ctrl+C"},
        {"Scene Explorer", eSceneExplorer, "Ctrl+C"},
        {"KIV Explorer", eExplorer, "Del"},
    };
    QAction* Ui_MainWindow::*const modes[] = {&Ui_MainWindow::actionTabbed,
                                              &Ui_MainWindow::actionFloating_Editor,
                                              &Ui_MainWindow::actionFloating_Scene};
    for (QAction* Ui_MainWindow::*mode : modes)
        for (const auto& b : befores)
        {
            SCOPED_TRACE((ui.*mode)->objectName().toStdString() + ", " + b.name + ", " + b.keys);
            EnterMode(ui.*mode);
            m_window->Tabs()->setCurrentIndex(0);
            CScenePanel* view = c->GetMainScenePanel();
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
            // A material row for Delete, the Task List's second row selected, nothing of the
            // Output's text selected, the Scene Explorer's first row current.
            if (c->GetScene()->NumberOfMaterials() == 0)
                c->GetScene()->AddMaterial("Glaze");
            m_kiv->OnUpdate(TreePanel::eMaterial);
            ASSERT_GT(m_kiv->MaterialsItem()->childCount(), 0);
            const int materials = c->GetScene()->NumberOfMaterials();
            ASSERT_NO_FATAL_FAILURE(FillOutputAndTaskList());
            list->Table()->selectRow(1);
            auto* tree = static_cast<QTreeWidget*>(sceneExplorer);
            tree->setCurrentItem(tree->topLevelItem(0));
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));

            QWidget* const had = KeysGoTo(b.before, nullptr);
            if (b.before == eExplorer)
                m_kiv->setCurrentItem(m_kiv->MaterialsItem()->child(0));
            ASSERT_NO_FATAL_FAILURE(FocusIn(had));
            // On the view's corner, the background: a click that selects nothing.
            ASSERT_NO_FATAL_FAILURE(DragInView(view, Qt::LeftButton, QPoint(3, 3), QPoint(3, 3)));
            QTest::keySequence(static_cast<QWidget*>(nullptr),
                               QKeySequence(QString::fromLatin1(b.keys), QKeySequence::PortableText));

            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
            EXPECT_EQ(SelectedRows(list->Table()), std::vector<int>{1}) << "the Task List's selection";
            EXPECT_EQ(m_window->LogDock()->LogView()->textCursor().selectedText().toStdString(), "");
            EXPECT_EQ(c->GetScene()->NumberOfMaterials(), materials);
            EXPECT_EQ(m_kiv->MaterialsItem()->childCount(), materials);
        }
}

} // namespace
