// The editor's save questions in the real main window under Xvfb, through the window's own
// commands: each is asked with the tab it is about in front, the editor shown even when the
// scene was, and names that tab's file, so Save writes the file the user was looking at.

#include "WindowTestSupport.h"

#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include "../support/MessageBoxAnswer.h"
#include "../support/QtTextPrinting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include <functional>

namespace
{
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One question as the user met it: the box, and what the window showed behind it.
struct SQuestion
{
    SBox box;
    QString tabInFront;
    bool tabOnScreen = false;
};

class WindowSaveQuestionsTest : public MainWindowFixture
{
protected:
    WindowSaveQuestionsTest() : MainWindowFixture(QSize(1000, 700)) {}

    void TearDown() override
    {
        stopModalWatchers();
        if (Editor())
            Editor()->OnCloseAllTabs(false);
        MainWindowFixture::TearDown();
    }

    CShaderEditor* Editor() const { return m_window->ShaderEditor(); }

    // a.fsh and b.fsh open and changed, b.fsh the current tab, the scene page in front.
    void OpenTwoChangedTabs()
    {
        m_a = makeFile(QStringLiteral("shaders/a.fsh"), "a");
        m_b = makeFile(QStringLiteral("shaders/b.fsh"), "b");
        for (const auto& [path, typed] : {std::pair{m_a, "1"}, std::pair{m_b, "2"}})
        {
            ASSERT_TRUE(Editor()->OnOpenFile(path));
            QTextCursor(Editor()->CurrentEditPanel()->document()).insertText(QString::fromLatin1(typed));
        }
        ASSERT_EQ(Editor()->CurrentEditPanel()->GetFileName(), m_b);
        m_window->Tabs()->setCurrentIndex(0);
    }

    // Records what the window shows at the question, then answers it with button.
    std::function<void(QWidget*)> Record(SQuestion& seen, QMessageBox::StandardButton button,
                                         const char* grab)
    {
        return [this, &seen, button, grab](QWidget* w)
        {
            const CShaderEditPanel* panel = Editor()->CurrentEditPanel();
            seen.tabInFront = panel ? panel->GetFileName() : QString();
            seen.tabOnScreen = panel && panel->isVisible();
            const QByteArray folder = qgetenv("MOX_GRAB_DIR");
            if (grab && !folder.isEmpty() && QTest::qWaitForWindowExposed(w))
            {
                QCoreApplication::processEvents();
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(folder) +
                                                                     QLatin1Char('/') + QLatin1String(grab));
            }
            Answer(seen.box, button)(w);
        };
    }

    QString m_a;
    QString m_b;
};

// Close All Shaders and closing the window, each answered Save then Cancel. Each question has
// its tab in front and names it, so the tab saved is the one shown at the first question and the
// other is kept as it was. Close All goes from the first tab, closing the window from the current.
TEST_F(WindowSaveQuestionsTest, EachSaveQuestionAsksAboutTheTabInFront)
{
    const struct
    {
        const char* command;
        std::function<void(MOXKalmirWindow&)> run;
        bool currentFirst;
        const char* grab;
    } cases[] = {
        {"Close All Shaders", [](MOXKalmirWindow& w) { w.Form().actionClose_All_Shaders->trigger(); }, false,
         "close-all-question.png"},
        {"closing the window", [](MOXKalmirWindow& w) { EXPECT_FALSE(w.close()); }, true, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        OpenTwoChangedTabs();
        const QString saved = c.currentFirst ? m_b : m_a;
        const QString kept = c.currentFirst ? m_a : m_b;
        SQuestion first;
        SQuestion second;
        whenModals({Record(first, QMessageBox::Save, c.grab), Record(second, QMessageBox::Cancel, nullptr)});
        c.run(*m_window);
        stopModalWatchers();

        ASSERT_TRUE(first.box.shown);
        ASSERT_TRUE(second.box.shown);
        for (const SQuestion* q : {&first, &second})
        {
            EXPECT_EQ(q->box.text, q->tabInFront);
            EXPECT_TRUE(q->tabOnScreen) << q->tabInFront.toStdString();
            EXPECT_EQ(q->box.informative, QStringLiteral("Do you want to save your changes?"));
        }
        EXPECT_EQ(first.tabInFront, saved);
        EXPECT_EQ(second.tabInFront, kept);
        EXPECT_EQ(Read(saved), c.currentFirst ? QByteArray("2b") : QByteArray("1a"));
        EXPECT_EQ(Read(kept), c.currentFirst ? QByteArray("a") : QByteArray("b"));
        EXPECT_TRUE(m_window->isVisible());
        ASSERT_EQ(Editor()->TabCount(), 1);
        EXPECT_EQ(Editor()->CurrentEditPanel()->GetFileName(), kept);
        EXPECT_EQ(Editor()->CurrentEditPanel()->toPlainText(),
                  c.currentFirst ? QStringLiteral("1a") : QStringLiteral("2b"));
        Editor()->OnCloseAllTabs(false);
    }
}
} // namespace
