// The main window's compiles, run for real on the pool with the stand-in
// compilers beside the test (offscreen: the compile road needs no display): a
// request started while an older one is still compiling replaces it (the log
// shows the newer request alone, however the two finish), and a window closed
// while its compile runs goes cleanly, the compile finishing behind it.

#include "CompileWatch.h"
#include "GuiFixture.h"

#include "app/EditorCompileRequest.h"
#include "app/MOXKalmirWindow.h"
#include "gui_common/LoadingSpinner.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditor.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThreadPool>

#include <memory>

namespace
{
const char* const c_libraryEffect = "libfx.OGL.Basic Effect.Basic Texturing.jex";

class WindowCompileTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        CMOXTResourceFile file(c_libraryEffect);
        ASSERT_TRUE(file.IsOpen());
        m_good = QString::fromUtf8(file.DataPtr(), static_cast<int>(file.Size()));
        // The same effect with an undeclared name in its fragment shader.
        m_bad = m_good;
        const int colour = m_bad.indexOf(QStringLiteral("gl_FragColor"));
        ASSERT_GE(colour, 0);
        m_bad.insert(m_bad.indexOf(QLatin1Char(';'), colour), QStringLiteral(" + oops"));
        // After the HOME of the test is set: the watch may be the first to ask for the
        // editor's controller, which keeps its store there.
        m_watch = std::make_unique<CCompileWatch>();
        OpenWindow();
    }
    void TearDown() override
    {
        m_window.reset();
        m_watch.reset();
        // Not a wait for a result: compiles the test left running end here, so none
        // outlives its test and runs on into the next one's.
        QThreadPool::globalInstance()->waitForDone();
        GuiFixture::TearDown();
    }

    void OpenWindow()
    {
        m_window = std::make_unique<MOXKalmirWindow>();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void Request(const QString& source)
    {
        m_window->onPanelRequestCompileContents(0, source, home(), ESyntaxMode::JEX2);
        m_requests.append(m_window->LatestCompileRequest());
    }
    // Waits for the end of every request made so far, the latest and the older ones still
    // compiling, so that all their results have come; the log as it then stands.
    QString LogAfterTheCompiles()
    {
        EXPECT_TRUE(m_watch->WaitForEnds(m_requests)) << "a request never ended";
        CShaderEditLogOutput* log = m_window->LogDock();
        EXPECT_TRUE(log->LogView()->Spinner()->isHidden());
        return log->LogView()->toPlainText();
    }

    std::unique_ptr<CCompileWatch> m_watch;
    QList<qint64> m_requests;
    QString m_good;
    QString m_bad;
    std::unique_ptr<MOXKalmirWindow> m_window;
};

TEST(EditorCompileRequestId, EveryRequestGetsAnIdOfItsOwn)
{
    struct Case
    {
        qint64 now, latest, id;
    };
    const Case cases[] = {
        {5000, 0, 5000},    // the first request: the time
        {5007, 5000, 5007}, // a later millisecond: the time
        {5000, 5000, 5001}, // within the same millisecond: one more
        {5000, 5003, 5004}, // a burst that ran ahead of the clock, or a clock set back
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextEditorCompileRequestId(c.now, c.latest), c.id) << c.now << " after " << c.latest;
}

TEST_F(WindowCompileTest, ANewerRequestReplacesOneStillCompiling)
{
    Request(m_good);
    const QString goodLog = LogAfterTheCompiles();
    ASSERT_TRUE(goodLog.contains(QStringLiteral("FragmentShader"))) << goodLog.toStdString();
    ASSERT_FALSE(goodLog.contains(QStringLiteral("ERROR"))) << goodLog.toStdString();
    Request(m_bad);
    const QString badLog = LogAfterTheCompiles();
    ASSERT_TRUE(badLog.contains(QStringLiteral("ERROR"))) << badLog.toStdString();

    // Requests follow each other at once, as fast as a user can press a key or
    // faster: each is a request of its own, and only the last one is shown.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        Request(m_bad);
        const qint64 older = m_window->LatestCompileRequest();
        Request(m_good);
        EXPECT_GT(m_window->LatestCompileRequest(), older);
        EXPECT_EQ(LogAfterTheCompiles().toStdString(), goodLog.toStdString());

        Request(m_good);
        Request(m_good);
        Request(m_bad);
        EXPECT_EQ(LogAfterTheCompiles().toStdString(), badLog.toStdString());
    }
}

TEST_F(WindowCompileTest, TheWindowClosesWhileItsCompileRuns)
{
    Request(m_bad);
    const QString badLog = LogAfterTheCompiles();
    ASSERT_TRUE(badLog.contains(QStringLiteral("ERROR"))) << badLog.toStdString();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        Request(m_good);
        Request(m_bad);
        // Closed with both compiles on the pool: their results find no window.
        m_window.reset();
        ASSERT_TRUE(m_watch->WaitForEnds(m_requests));
        OpenWindow();
    }
    // A window opened afterwards compiles and shows its own results only.
    Request(m_bad);
    EXPECT_EQ(LogAfterTheCompiles().toStdString(), badLog.toStdString());
}

} // namespace
