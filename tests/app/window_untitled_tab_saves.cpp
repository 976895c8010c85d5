// Commands that reload the effects save the editor's tabs first. An untitled tab is saved
// through the file dialog: cancelled (its Cancel button or Escape) the tab's text is in no
// file, so the command stops and changes nothing (the view draws what it drew, the material
// stays, Anti-Alias keeps its check mark), the status line says why and the tab keeps its
// changed mark. A name chosen in the dialog saves the tab and the command goes on. Checked in
// the real main window under Xvfb, from the scene page.

#include "ViewPixels.h"
#include "WindowTestSupport.h"

#include "../engine/support/JexPieces.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <string>

namespace
{
const char c_notReloaded[] = "Effects not reloaded: saving the shaders was cancelled or failed.";
const QRgb c_blue = qRgb(0, 0, 255);
const QRgb c_red = qRgb(255, 0, 0);

// An effect file whose effect "Material" draws the object in colour ("r, g, b, a").
QByteArray EffectFile(const std::string& colour)
{
    using namespace jexpieces;
    return QByteArray::fromStdString(std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + c_objectVertexShader +
                                     ConstantFragmentShader("Colour", colour) +
                                     "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n"
                                     "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tVERTEXSHADER VS\n"
                                     "\tFRAGMENTSHADER Colour\n[/EFFECT]\n");
}

// How the user answers the untitled tab's file dialog.
enum EWay
{
    eCancelButton,
    eEscape,
    eNameChosen,
};

enum ECommand
{
    eApplyShaders,
    eAntiAlias,
    eDeleteMaterial,
};

class WindowUntitledTabSavesTest : public MainWindowFixture
{
protected:
    WindowUntitledTabSavesTest() : MainWindowFixture(QSize(1000, 700)) {}

    void TearDown() override
    {
        stopModalWatchers();
        CloseTabsAndSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    // The built-in teapot with two materials from glaze.jex, drawn blue: "Spare", which no
    // object uses, and "Glaze", which the teapot uses; saved, opened and drawn.
    void OpenTeapot()
    {
        m_glaze = makeFile(QStringLiteral("scenes/glaze.jex"), EffectFile("0.0, 0.0, 1.0, 1.0"));
        const QString kiv = home() + QStringLiteral("/scenes/teapot.kiv");
        {
            CScene builtIn("__teapot.kiv");
            builtIn.Load();
            builtIn.AddMaterial("Spare");
            builtIn.AddMaterial("Glaze");
            builtIn.SetMaterialToUseEffectFile(0, m_glaze.toStdString(), "Material");
            builtIn.SetMaterialToUseEffectFile(1, m_glaze.toStdString(), "Material");
            builtIn.SetObjectMaterial(0, 1);
            builtIn.SaveKiv(kiv.toStdString());
        }
        m_window->Tabs()->setCurrentIndex(0);
        CScenePanel* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, view));
    }

    // The rows the KIV explorer shows for materials.
    int MaterialRows() const
    {
        constexpr int materialRow = 1002;
        const QDockWidget* dock = m_window->findChild<QDockWidget*>(QStringLiteral("KIV ExplorerDockWidget"));
        QTreeWidget* tree = dock ? dock->findChild<QTreeWidget*>() : nullptr;
        if (!tree)
            return -1;
        int rows = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            rows += (*it)->type() == materialRow ? 1 : 0;
        return rows;
    }

    // The editor's tab titles, as its tab bar shows them.
    QStringList TabTitles() const
    {
        QStringList titles;
        const QTabWidget* tabs = m_window->ShaderEditor()->findChild<QTabWidget*>();
        for (int i = 0; tabs && i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }

    // The page of the window in front, by name.
    QString PageInFront() const { return m_window->Tabs()->currentWidget()->objectName(); }

    // How many of the view's next frame's pixels are colour.
    int Drawn(QRgb colour)
    {
        CScenePanel* view = KalmirController::GetController()->GetMainScenePanel();
        if (!view)
            return -1;
        DrawOneFrame(view);
        return ColourPixels(view, home() + QStringLiteral("/frame.png"), colour);
    }

    QString m_glaze;
};

TEST_F(WindowUntitledTabSavesTest, ACancelledFileDialogStopsTheCommandAndSaysSo)
{
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& ui = m_window->Form();
    const struct
    {
        const char* command;
        ECommand which;
        std::function<void()> run;
    } commands[] = {
        {"Apply Shaders", eApplyShaders, [&ui] { ui.actionApply_Shaders->trigger(); }},
        {"Anti-Alias", eAntiAlias, [&ui] { ui.actionAnti_Alias->trigger(); }},
        {"Delete Material",
         eDeleteMaterial,
         [this, &ui]
         {
             ASSERT_NO_FATAL_FAILURE(SelectMaterialRow(m_window.get(), 0));
             ui.actionDelete_Material->trigger();
         }},
    };
    const struct
    {
        const char* name;
        EWay way;
    } ways[] = {{"Cancel", eCancelButton}, {"Escape", eEscape}, {"a name chosen", eNameChosen}};

    for (const auto& command : commands)
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(command.command) + ", " + way.name);
            CloseTabsAndSceneUnsaved();
            ASSERT_NO_FATAL_FAILURE(OpenTeapot());
            const int teapot = Drawn(c_blue);
            ASSERT_GT(teapot, 1000);
            ASSERT_EQ(MaterialRows(), 2);
            const bool antiAliased = ui.actionAnti_Alias->isChecked();
            ASSERT_EQ(antiAliased, c->GetKalmirData()->GetAntialiasing());

            // A new untitled tab with a character typed, then back to the scene page.
            ui.actionNew_Shader->trigger();
            CShaderEditPanel* tab = m_window->ShaderEditor()->CurrentEditPanel();
            ASSERT_NE(tab, nullptr);
            QTextCursor(tab->document()).insertText(QStringLiteral("x"));
            const QStringList changedTitles = TabTitles();
            ASSERT_EQ(changedTitles.size(), 1);
            ASSERT_TRUE(changedTitles[0].endsWith(QLatin1String(" *"))) << changedTitles[0].toStdString();
            m_window->Tabs()->setCurrentIndex(0);
            // Written outside in red: an effects reload that reads the files shows.
            QFile file(m_glaze);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(EffectFile("1.0, 0.0, 0.0, 1.0"));
            file.close();
            m_window->statusBar()->clearMessage();

            const QString chosen = home() + QStringLiteral("/shaders/mine.jex");
            QDir().mkpath(QFileInfo(chosen).path());
            bool dialogShown = false;
            whenModal(
                [&](QWidget* w)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    ASSERT_NE(dialog, nullptr);
                    dialogShown = true;
                    switch (way.way)
                    {
                    case eCancelButton:
                        dialog->reject();
                        break;
                    case eEscape:
                        // Where the user's key goes: the dialog's focus widget, the name field.
                        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
                        break;
                    case eNameChosen:
                        chooseFile(dialog, chosen);
                        break;
                    }
                });
            command.run();
            // Read before anything waits: the line is shown for a while only.
            const QString said = m_window->statusBar()->currentMessage();
            stopModalWatchers();
            ASSERT_TRUE(dialogShown);
            EXPECT_EQ(PageInFront().toStdString(), "ScenePage");
            ASSERT_NE(c->GetScene(), nullptr);

            const bool goesOn = way.way == eNameChosen;
            if (goesOn)
            {
                EXPECT_EQ(Bytes(chosen), tab->toPlainText().toUtf8());
                EXPECT_EQ(TabTitles(), QStringList{QStringLiteral("mine.jex")});
                EXPECT_NE(said.toStdString(), c_notReloaded);
            }
            else
            {
                EXPECT_FALSE(QFileInfo::exists(chosen));
                EXPECT_EQ(TabTitles(), changedTitles);
                EXPECT_TRUE(tab->HasChanges());
                EXPECT_EQ(said.toStdString(), c_notReloaded);
                EXPECT_FALSE(c->GetScene()->GetModified());
            }
            switch (command.which)
            {
            case eApplyShaders:
                // Reloaded, the effect is read from its file as it is now.
                EXPECT_GT(Drawn(goesOn ? c_red : c_blue), teapot / 2);
                break;
            case eAntiAlias:
                EXPECT_EQ(ui.actionAnti_Alias->isChecked(), goesOn ? !antiAliased : antiAliased);
                EXPECT_EQ(c->GetKalmirData()->GetAntialiasing(), ui.actionAnti_Alias->isChecked());
                EXPECT_GT(Drawn(goesOn ? c_red : c_blue), teapot / 2);
                if (goesOn)
                    ui.actionAnti_Alias->trigger();
                break;
            case eDeleteMaterial:
                EXPECT_EQ(MaterialRows(), goesOn ? 1 : 2);
                EXPECT_EQ(c->GetScene()->NumberOfMaterials(), goesOn ? 1 : 2);
                EXPECT_GT(Drawn(goesOn ? c_red : c_blue), teapot / 2);
                break;
            }
            QFile::remove(chosen);
        }
}

// Save All goes through every changed tab and counts each: a titled tab and an untitled one
// named in the dialog are written and lose their marks, while an untitled one whose dialog
// was cancelled before them still stops the command, whatever the tabs after it do.
TEST_F(WindowUntitledTabSavesTest, OneCancelledDialogAmongSavedTabsStopsTheCommand)
{
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& ui = m_window->Form();
    ASSERT_NO_FATAL_FAILURE(OpenTeapot());
    const int teapot = Drawn(c_blue);
    ASSERT_GT(teapot, 1000);

    // The effect's own tab, changed to draw red; then two untitled tabs, each changed.
    ASSERT_TRUE(c->OpenInEditor(m_glaze));
    CShaderEditPanel* titled = m_window->ShaderEditor()->CurrentEditPanel();
    ASSERT_NE(titled, nullptr);
    {
        QTextCursor all(titled->document());
        all.select(QTextCursor::Document);
        all.insertText(QString::fromUtf8(EffectFile("1.0, 0.0, 0.0, 1.0")));
    }
    CShaderEditPanel* untitled[2] = {};
    for (CShaderEditPanel*& tab : untitled)
    {
        ui.actionNew_Shader->trigger();
        tab = m_window->ShaderEditor()->CurrentEditPanel();
        ASSERT_NE(tab, nullptr);
        QTextCursor(tab->document()).insertText(QStringLiteral("x"));
    }
    const QStringList before = TabTitles();
    ASSERT_EQ(before.size(), 3);
    for (const QString& title : before)
        ASSERT_TRUE(title.endsWith(QLatin1String(" *"))) << title.toStdString();
    m_window->Tabs()->setCurrentIndex(0);

    const QString chosen = home() + QStringLiteral("/shaders/second.jex");
    QDir().mkpath(QFileInfo(chosen).path());
    int dialogs = 0;
    whenModals({[&dialogs](QWidget* w)
                {
                    ++dialogs;
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    ASSERT_NE(dialog, nullptr);
                    dialog->reject();
                },
                [&dialogs, &chosen](QWidget* w)
                {
                    ++dialogs;
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    ASSERT_NE(dialog, nullptr);
                    chooseFile(dialog, chosen);
                }});
    ui.actionApply_Shaders->trigger();
    const QString said = m_window->statusBar()->currentMessage();
    stopModalWatchers();

    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(said.toStdString(), c_notReloaded);
    // What was saved is in its file and shows no mark; the cancelled tab keeps its text and mark.
    EXPECT_EQ(Bytes(m_glaze), titled->toPlainText().toUtf8());
    EXPECT_EQ(Bytes(chosen), untitled[1]->toPlainText().toUtf8());
    EXPECT_EQ(TabTitles(), (QStringList{QStringLiteral("glaze.jex"), before[1], QStringLiteral("second.jex")}));
    EXPECT_FALSE(titled->HasChanges());
    EXPECT_TRUE(untitled[0]->HasChanges());
    EXPECT_FALSE(untitled[1]->HasChanges());
    // Nothing was reloaded: the view draws the effect it had, though its file now says red.
    EXPECT_GT(Drawn(c_blue), teapot / 2);
    EXPECT_FALSE(c->GetScene()->GetModified());
}
// An untitled tab saved over a.fsh, which an unchanged tab to its left holds, with c.fsh changed
// to its right: by the tab's close button, by Save All Shaders and by closing the window. The
// save closes a.fsh's tab alone; c.fsh keeps its place, its text and its mark and is asked
// about in its turn (closing the window, Cancel keeps it and the window), Save All writes it too.
// With the untitled tab last, its close leaves no tab, and the File menu's tab commands grey.
TEST_F(WindowUntitledTabSavesTest, AnUntitledTabSavedOverTheFileOfATabLeftOfItKeepsTheOtherTabs)
{
    const Ui_MainWindow& ui = m_window->Form();
    CShaderEditor* editor = m_window->ShaderEditor();
    enum ERoad
    {
        eCloseButton,
        eSaveAll,
        eCloseWindow,
    };
    const struct
    {
        const char* road;
        ERoad which;
        bool withC; // c.fsh, changed, right of the untitled tab
        QStringList titles;
        QStringList asked; // the close questions' files, by name
        QByteArray c;
    } cases[] = {
        {"its close button", eCloseButton, true, {"c.fsh *"}, {"New File"}, "c"},
        {"Save All Shaders", eSaveAll, true, {"a.fsh", "c.fsh"}, {}, "// my editc"},
        {"closing the window, c.fsh's question cancelled", eCloseWindow, true, {"c.fsh *"},
         {"New File", "c.fsh"}, "c"},
        {"its close button, the untitled tab last", eCloseButton, false, {}, {"New File"}, "c"},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.road);
        CloseTabsAndSceneUnsaved();
        const QString a = makeFile(QStringLiteral("shaders/a.fsh"), "a");
        const QString c = makeFile(QStringLiteral("shaders/c.fsh"), "c");
        ASSERT_TRUE(editor->OnOpenFile(a));
        ui.actionNew_Shader->trigger();
        CShaderEditPanel* untitled = editor->CurrentEditPanel();
        ASSERT_NE(untitled, nullptr);
        QTextCursor(untitled->document()).insertText(QStringLiteral("new"));
        const QString newText = untitled->toPlainText();
        CShaderEditPanel* changed = nullptr;
        if (k.withC)
        {
            ASSERT_TRUE(editor->OnOpenFile(c));
            changed = editor->CurrentEditPanel();
            QTextCursor(changed->document()).insertText(QStringLiteral("// my edit"));
            // The untitled tab in front, as when the user goes back to it.
            editor->ChangePanel(1);
        }
        ASSERT_EQ(editor->CurrentEditPanel(), untitled);
        m_window->Tabs()->setCurrentIndex(1);

        QStringList asked;
        auto question = [&asked](QMessageBox::StandardButton button)
        {
            return [&asked, button](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                asked << QFileInfo(box->text()).fileName();
                box->button(button)->click();
            };
        };
        auto dialog = [this, &a](QWidget* w)
        {
            // The dialog's own question (the file is there: replace it), asked from within its
            // accept while this watcher is busy.
            whenModal(
                [](QWidget* replace)
                {
                    auto* box = qobject_cast<QMessageBox*>(replace);
                    ASSERT_NE(box, nullptr);
                    box->button(QMessageBox::Yes)->click();
                });
            chooseFile(qobject_cast<QFileDialog*>(w), a);
        };
        switch (k.which)
        {
        case eCloseButton:
        {
            whenModals({question(QMessageBox::Save), dialog});
            auto* bar = editor->findChild<QTabBar*>();
            ASSERT_NE(bar, nullptr);
            auto* close = qobject_cast<QAbstractButton*>(bar->tabButton(1, QTabBar::RightSide));
            ASSERT_NE(close, nullptr);
            close->click();
            break;
        }
        case eSaveAll:
            whenModals({dialog});
            ui.actionSave_All_Shaders->trigger();
            break;
        case eCloseWindow:
            whenModals({question(QMessageBox::Save), dialog, question(QMessageBox::Cancel)});
            EXPECT_FALSE(m_window->close());
            break;
        }
        stopModalWatchers();
        Settle();

        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(TabTitles(), k.titles);
        EXPECT_EQ(Bytes(a), newText.toUtf8());
        EXPECT_EQ(Bytes(c), k.c);
        EXPECT_TRUE(m_window->isVisible());
        if (changed && k.titles.contains(QStringLiteral("c.fsh *")))
        {
            EXPECT_EQ(changed->toPlainText(), QStringLiteral("// my editc"));
        }
        const bool tabsLeft = !k.titles.isEmpty();
        EXPECT_EQ(ui.actionSave_All_Shaders->isEnabled(), tabsLeft);
        EXPECT_EQ(ui.actionClose_All_Shaders->isEnabled(), tabsLeft);
        EXPECT_EQ(ui.actionClose_Shader->isEnabled(), tabsLeft);
    }
}
} // namespace
