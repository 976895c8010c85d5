// Compiles started through the controller run on the global thread pool and
// deliver their results on the GUI thread; fake configurations stand in for
// the compilers, so only the controller's hand-over is exercised.
#include "AppEnvironment.h"
#include "ControllerTestSupport.h"

#include "shader_editor/ShaderEditController.h"

#include <QGuiApplication>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CAppEnvironment("test_shader_editor_controller_compile"));

// Records every result the controller re-emits and the thread it arrived on.
class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_controller = CShaderEditController::GetController();
        m_receiver = std::make_unique<QObject>();
        QObject::connect(m_controller, &CShaderEditController::sig_compileFinished, m_receiver.get(),
                         [this](CompileOutput output)
                         {
                             m_results.push_back(output);
                             m_resultsOnGuiThread.push_back(QThread::currentThread() == qApp->thread());
                         });
        QObject::connect(m_controller, &CShaderEditController::sig_compileRequestDone, m_receiver.get(),
                         [this](qint64 id)
                         {
                             // Which request ended, how many results had arrived by then, and
                             // on which thread.
                             m_done.push_back({id, m_results.size()});
                             m_doneOnGuiThread = m_doneOnGuiThread && QThread::currentThread() == qApp->thread();
                         });
    }
    void TearDown() override
    {
        // Not a wait for a result: anything a failed test left running ends before the
        // receiver goes.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        m_receiver.reset();
    }

    // Whether request id has ended; its results have all come by then.
    bool Ended(qint64 id) const
    {
        for (const auto& done : m_done)
            if (done.first == id)
                return true;
        return false;
    }
    // Runs the event loop until every request in ids has ended; the bound only stops a
    // test whose request never ends.
    bool WaitForEnds(const std::vector<qint64>& ids)
    {
        return WaitFor(
            [&]
            {
                for (qint64 id : ids)
                    if (!Ended(id))
                        return false;
                return true;
            },
            120000);
    }

    CShaderEditController* m_controller = nullptr;
    std::unique_ptr<QObject> m_receiver;
    std::vector<CompileOutput> m_results;
    std::vector<bool> m_resultsOnGuiThread;
    std::vector<std::pair<qint64, size_t>> m_done;
    bool m_doneOnGuiThread = true;
};

CompileInputData Request(qint64 id, const QString& source, CompilerWisdom::ShaderStage kind)
{
    CompileInputData input;
    input.id = id;
    input.source = source;
    input.kind = kind;
    input.options.insert(QStringLiteral("profile"), true);
    return input;
}

TEST_F(ControllerTest, CompileWithoutConfigurationDoesNothing)
{
    m_controller->OnCompilePanel(nullptr,
                                 Request(5, QStringLiteral("void main() {}"), CompilerWisdom::Fragment));
    // Nothing was started, so nothing can come later: what is queued is all there is.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_results.empty());
    EXPECT_TRUE(m_done.empty());
}

TEST_F(ControllerTest, CompileWithEmptySourceFreesTheConfigurationAndEmitsNothing)
{
    SConfigProbe probe;
    m_controller->OnCompilePanel(new CFakeConfiguration(&probe),
                                 Request(6, QString(), CompilerWisdom::JexText));
    EXPECT_EQ(probe.deleted, 1);
    EXPECT_EQ(probe.alive, 0);
    // Nothing was started: the end comes at once.
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.compiles, 0);
    EXPECT_TRUE(m_results.empty());
    // The request's end is announced all the same, so a waiting caller stops waiting.
    ASSERT_EQ(m_done.size(), 1u);
    EXPECT_EQ(m_done[0], (std::pair<qint64, size_t>(6, 0)));
}

TEST_F(ControllerTest, CompileResultArrivesOnTheGuiThread)
{
    SConfigProbe probe;
    {
        // The request is gone before the task runs: the task holds its own copy.
        CompileInputData input = Request(42, QStringLiteral("void main() { gl_FragColor = vec4(1.0); }"),
                                         CompilerWisdom::Fragment);
        m_controller->OnCompilePanel(new CFakeConfiguration(&probe), input);
        input.source = QStringLiteral("changed afterwards");
    }
    ASSERT_TRUE(WaitForEnds({42}));

    ASSERT_EQ(m_results.size(), 1u);
    const CompileOutput& result = m_results[0];
    EXPECT_EQ(result.id, 42);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.log, QStringLiteral("kind 2: void main() { gl_FragColor = vec4(1.0); }"));
    EXPECT_EQ(result.firstLine, 0);
    EXPECT_TRUE(result.shaderName.isEmpty());
    EXPECT_TRUE(m_resultsOnGuiThread[0]);
    EXPECT_EQ(probe.compiles, 1);
    EXPECT_EQ(probe.compilesOnGuiThread, 0) << "the compile itself runs on a pool thread";
    EXPECT_EQ(probe.alive, 0) << "the configuration copy is deleted after the compile";
}

TEST_F(ControllerTest, OverlappingCompilesAllDeliverOnTheGuiThread)
{
    SConfigProbe probe;
    const int requests = 12;
    std::vector<qint64> made;
    for (int i = 1; i <= requests; ++i)
    {
        made.push_back(1000 + i);
        m_controller->OnCompilePanel(
            new CFakeConfiguration(&probe),
            Request(made.back(), QStringLiteral("shader %1").arg(i), CompilerWisdom::Vertex));
    }
    ASSERT_TRUE(WaitForEnds(made));

    ASSERT_EQ(m_results.size(), size_t(requests));
    std::set<qint64> ids;
    for (size_t i = 0; i < m_results.size(); ++i)
    {
        ids.insert(m_results[i].id);
        EXPECT_TRUE(m_resultsOnGuiThread[i]);
        EXPECT_EQ(m_results[i].log, QStringLiteral("kind 1: shader %1").arg(m_results[i].id - 1000));
    }
    EXPECT_EQ(ids.size(), size_t(requests));
    EXPECT_EQ(probe.alive, 0);
    EXPECT_EQ(probe.deleted, requests);

    // Every request's end is announced once, on the GUI thread, after its own result.
    ASSERT_EQ(m_done.size(), size_t(requests));
    std::set<qint64> ended;
    for (const auto& [id, resultsBefore] : m_done)
    {
        ended.insert(id);
        bool resultSeen = false;
        for (size_t i = 0; i < resultsBefore; ++i)
            resultSeen = resultSeen || m_results[i].id == id;
        EXPECT_TRUE(resultSeen) << id;
    }
    EXPECT_EQ(ended, ids);
    EXPECT_TRUE(m_doneOnGuiThread);
}

// A configuration whose compile step throws.
class CThrowingConfiguration : public CFakeConfiguration
{
public:
    using CFakeConfiguration::CFakeConfiguration;
    ICompilerConfiguration* getInstance() const override { return new CThrowingConfiguration(*this); }
    bool executeCompile(const CompileInputData&, CompileIntermediates*) override
    {
        throw std::runtime_error("compile step failed");
    }
};

TEST(ControllerDeathTest, ACompileThatThrowsDoesNotHoldUpTheEnd)
{
    // A fresh copy of this program, so the pool's threads exist in the child.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            // Ending the process destroys the controller, which waits for the
            // compiles it counts; a count left up would wait forever.
            ::alarm(30);
            static SConfigProbe probe;
            CShaderEditController::GetController()->OnCompilePanel(
                new CThrowingConfiguration(&probe),
                Request(7, QStringLiteral("void main() {}"), CompilerWisdom::Fragment));
            // The program's own end: the application goes first, then statics.
            g_environment->TearDown();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
