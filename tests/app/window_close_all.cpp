// File > Close All Shaders in the main window under Xvfb after a Find All: the tabs closed as
// before (each unsaved one asked about, Cancel keeping it and those after it, with their
// matches), while the window goes on answering between the frees of the closed tabs' texts,
// which are no longer coloured meanwhile.

#include "WindowTestSupport.h"

#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderHighlighter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <vector>

namespace
{
int PanelsAlive()
{
    int panels = 0;
    for (QWidget* widget : QApplication::allWidgets())
        panels += qobject_cast<CShaderEditPanel*>(widget) != nullptr;
    return panels;
}

// lines lines, every one holding "vec4" once.
QByteArray Shader(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "    vec4 c" + QByteArray::number(i) + " = texture2D(s, v);\n";
    return text;
}

class WindowCloseAllTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        if (m_window && Editor())
            Editor()->OnCloseAllTabs(false);
        stopModalWatchers();
        m_window.reset();
        // Compiles the tabs' openings started end here, not in the next test.
        QThreadPool::globalInstance()->waitForDone();
        MainWindowFixture::TearDown();
    }

    CShaderEditor* Editor() const { return m_window->ShaderEditor(); }
    const Ui_MainWindow& Form() const { return m_window->Form(); }

    void Open(const QString& name, const QByteArray& text)
    {
        ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(makeFile(name, text)));
    }

    // Find All for "vec4" through the window's find dialog; the count it showed, the dialog
    // then closed with Escape.
    QString FindAll()
    {
        QString count;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit")),
                                 QStringLiteral("vec4"));
                dialog->findChild<QAbstractButton*>(QStringLiteral("findAll"))->click();
                ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->IsCounting(); }, c_waitBoundMs));
                count = dialog->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"))->text();
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
        Form().actionFind->trigger();
        stopModalWatchers();
        return count;
    }

    // File > Close All Shaders, the question it asks about an unsaved tab answered `button`;
    // what the question showed.
    SBox CloseAllAnswering(QMessageBox::StandardButton button)
    {
        SBox asked;
        whenModal(Answer(asked, button));
        Form().actionClose_All_Shaders->trigger();
        stopModalWatchers();
        return asked;
    }
};

// Close All of large tabs, as the menu runs it from the event loop: no tab is left, the closed
// tabs' texts wait to be freed without being coloured on, an event that comes during the close
// is handled before the last of them is freed (the window answers between the frees), and in
// the end every one is freed, the Find results gone with them.
TEST_F(WindowCloseAllTest, CloseAllAfterFindAllAnswersBetweenTheFreesOfTheClosedTabs)
{
    const int before = PanelsAlive();
    for (int i = 0; i < 4; ++i)
        Open(QStringLiteral("large%1.fsh").arg(i), Shader(5000));
    ASSERT_EQ(Editor()->TabCount(), 4);
    EXPECT_EQ(FindAll(), QStringLiteral("Matches: 20000"));

    std::vector<QPointer<CShaderEditPanel>> closed;
    for (int i = 0; i < Editor()->TabCount(); ++i)
        closed.emplace_back(Editor()->GetEditPanelAtIndex(i));
    int stillColouring = -1;
    int aliveAtNextEvent = -1;
    bool closedAll = false;
    QTimer::singleShot(0, m_window.get(),
                       [&]
                       {
                           Form().actionClose_All_Shaders->trigger();
                           closedAll = true;
                           stillColouring = 0;
                           for (const QPointer<CShaderEditPanel>& panel : closed)
                           {
                               const auto* highlighter =
                                   panel ? panel->document()->findChild<CShaderHighlighter*>() : nullptr;
                               stillColouring += highlighter && highlighter->IsColouringPending();
                           }
                           QMetaObject::invokeMethod(
                               qApp, [&] { aliveAtNextEvent = PanelsAlive() - before; }, Qt::QueuedConnection);
                       });
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedAll && aliveAtNextEvent >= 0; }, c_waitBoundMs));

    EXPECT_EQ(Editor()->TabCount(), 0);
    EXPECT_EQ(stillColouring, 0);
    EXPECT_GT(aliveAtNextEvent, 0) << "every closed tab was freed before the next event";
    EXPECT_TRUE(QTest::qWaitFor([&] { return PanelsAlive() == before; }, c_waitBoundMs));
    for (const QPointer<CShaderEditPanel>& panel : closed)
        EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(Form().actionFind->isEnabled());
}

// An unsaved tab answered Cancel midway stops Close All there: the tabs before it are closed
// and freed, it and those after it stay as they were, it in front, and a Find All over what is
// left counts and shows their matches alone. Answered Discard, it goes with the rest.
TEST_F(WindowCloseAllTest, CancelMidwayKeepsTheRestWithTheirFindAllMatches)
{
    const int before = PanelsAlive();
    Open(QStringLiteral("a1.fsh"), Shader(200));
    Open(QStringLiteral("a2.fsh"), Shader(300));
    Open(QStringLiteral("b.fsh"), Shader(40));
    Open(QStringLiteral("c.fsh"), Shader(50));
    ASSERT_EQ(Editor()->TabCount(), 4);
    CShaderEditPanel* b = Editor()->GetEditPanelAtIndex(2);
    QTextCursor(b->document()).insertText(QStringLiteral("vec4 typed;\n"));
    ASSERT_TRUE(b->HasChanges());
    EXPECT_EQ(FindAll(), QStringLiteral("Matches: 591"));

    const SBox asked = CloseAllAnswering(QMessageBox::Cancel);

    EXPECT_TRUE(asked.shown);
    EXPECT_TRUE(asked.text.endsWith(QStringLiteral("b.fsh"))) << asked.text.toStdString();
    ASSERT_EQ(Editor()->TabCount(), 2);
    EXPECT_EQ(Editor()->GetEditPanelAtIndex(0), b);
    EXPECT_EQ(Editor()->CurrentEditPanel(), b);
    EXPECT_TRUE(b->toPlainText().startsWith(QStringLiteral("vec4 typed;\n    vec4 c0 =")));
    EXPECT_TRUE(b->HasChanges());
    EXPECT_TRUE(Editor()->GetEditPanelAtIndex(1)->GetFileName().endsWith(QStringLiteral("c.fsh")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return PanelsAlive() == before + 2; }, c_waitBoundMs));
    EXPECT_TRUE(Form().actionFind->isEnabled());

    // The closed tabs' matches are no longer counted, the kept ones' all are.
    EXPECT_EQ(FindAll(), QStringLiteral("Matches: 91"));

    const SBox discarded = CloseAllAnswering(QMessageBox::Discard);
    EXPECT_TRUE(discarded.shown);
    EXPECT_EQ(Editor()->TabCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return PanelsAlive() == before; }, c_waitBoundMs));
}
} // namespace
