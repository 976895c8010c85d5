// A floating window holds the scene or the editor the user works in: Escape pressed there (in
// the editor's text, in the view, or on the window itself) is an ordinary key and keeps the
// window, the chosen mode and its check mark, and stores nothing. The window's close button
// still puts the main window back to tabs and stores the floating window's geometry.
// Checked in the real main window under Xvfb.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <string>

namespace
{
class WindowFloatingEscapeTest : public MainWindowFixture
{
protected:
    void BeforeWindow() override { StartTabbedWithoutFloatingGeometry(); }

    void TearDown() override
    {
        CloseTabsAndSceneUnsaved();
        MainWindowFixture::TearDown();
    }
};

TEST_F(WindowFloatingEscapeTest, EscapeKeepsTheFloatingWindowAndItsCloseButtonReturnsToTabs)
{
    KalmirController* c = KalmirController::GetController();
    const std::shared_ptr<CKalmirData> data = c->GetKalmirData();
    const Ui_MainWindow& ui = m_window->Form();
    const QString kiv = home() + QStringLiteral("/scenes/teapot.kiv");
    QDir().mkpath(QFileInfo(kiv).path());
    CScene("__teapot.kiv").SaveKiv(kiv.toStdString());
    CScenePanel* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, view));
    ASSERT_TRUE(c->OpenInEditor(makeFile(QStringLiteral("a.jex"), "text")));
    CShaderEditPanel* panel = m_window->ShaderEditor()->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);

    const struct
    {
        const char* name;
        QAction* action;
        int mode;
        QDialog* (MOXKalmirWindow::*window)() const;
        const MOXTVec4& (CKalmirData::*stored)() const;
        // Where the key is pressed.
        std::function<QWidget*(QDialog*)> at;
    } cases[] = {
        {"floating editor, in the text", ui.actionFloating_Editor, 1, &MOXKalmirWindow::FloatingEditor,
         &CKalmirData::FloatingEditorGeometry, [panel](QDialog*) { return static_cast<QWidget*>(panel); }},
        {"floating editor, on the window", ui.actionFloating_Editor, 1, &MOXKalmirWindow::FloatingEditor,
         &CKalmirData::FloatingEditorGeometry, [](QDialog* w) { return static_cast<QWidget*>(w); }},
        {"floating scene, in the view", ui.actionFloating_Scene, 2, &MOXKalmirWindow::FloatingScene,
         &CKalmirData::FloatingSceneGeometry, [view](QDialog*) { return static_cast<QWidget*>(view); }},
        {"floating scene, on the window", ui.actionFloating_Scene, 2, &MOXKalmirWindow::FloatingScene,
         &CKalmirData::FloatingSceneGeometry, [](QDialog* w) { return static_cast<QWidget*>(w); }},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        data->SetFloatingSceneGeometry(MOXTVec4(0, 0, 0, -1));
        data->SetFloatingEditorGeometry(MOXTVec4(0, 0, 0, -1));
        k.action->trigger();
        Settle();
        QPointer<QDialog> floating = (m_window.get()->*k.window)();
        ASSERT_FALSE(floating.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));
        floating->setGeometry(QRect(QPoint(40, 30), QSize(700, 400)));
        const QRect geometry = floating->geometry();

        // As the user does: a click puts the focus there, then Escape.
        QWidget* target = k.at(floating);
        target->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(target, Qt::Key_Escape);
        Settle();
        if (floating.isNull())
        {
            ADD_FAILURE() << "Escape closed the floating window; the mode is " << m_window->WindowMode();
            continue;
        }
        EXPECT_TRUE(floating->isVisible());
        EXPECT_EQ(m_window->WindowMode(), k.mode);
        EXPECT_TRUE(k.action->isChecked());
        EXPECT_FALSE(ui.actionTabbed->isChecked());
        EXPECT_FALSE(m_window->Tabs()->isVisible());
        EXPECT_EQ((data.get()->*k.stored)().w, -1.0f) << "nothing stored";
        EXPECT_EQ(panel->toPlainText(), QStringLiteral("text"));

        // The close button: back to tabs, the geometry stored for its next time.
        floating->close();
        Settle();
        EXPECT_TRUE(floating.isNull());
        EXPECT_EQ(m_window->WindowMode(), 3);
        EXPECT_TRUE(ui.actionTabbed->isChecked());
        EXPECT_TRUE(m_window->Tabs()->isVisible());
        const MOXTVec4& stored = (data.get()->*k.stored)();
        EXPECT_EQ(QRect(int(stored.x), int(stored.y), int(stored.z), int(stored.w)), geometry);
    }
}
} // namespace
