// Several requests through one pipeline object at the same time, as the
// editor's pooled compiles run them, text and XML effects mixed.

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"
#include "support/EffectText.h"

#include <QDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

TEST(PipelineThreads, OverlappingRequestsKeepTheirResults)
{
    moxtest::ScratchArea scratch;
    ASSERT_TRUE(scratch.isValid());
    // The XML reader's log file goes with the scratch folder, not into the run's HOME.
    const moxtest::ScopedEnv logs("XDG_STATE_HOME", scratch.path(QStringLiteral("state")).toLocal8Bit());
    CCompiler compiler;
    std::mutex lock;
    QList<CompileOutput> results;
    QObject::connect(&compiler, &CCompiler::sig_compileFinished,
                     [&](const CompileOutput& output)
                     {
                         std::lock_guard<std::mutex> guard(lock);
                         results.append(output);
                     });

    // The same three shaders in XML form, one read from a file in a folder of
    // each request's own; the stray element makes the reader log from every thread.
    const QStringList lines = moxtest::effectLines();
    const QString xml =
        QStringLiteral("<jex><shader name=\"VertA\" type=\"vertex\"><code>%1</code></shader>"
                       "<shader name=\"VertB\" type=\"vertex\"><file path=\"b.vsh\"/><stray/></shader>"
                       "<shader name=\"Frag\" type=\"fragment\"><code>%2</code></shader></jex>")
            .arg(lines.mid(8, 8).join('\n'), lines.mid(35, 8).join('\n'));
    constexpr int threads = 6;
    for (int t = 0; t < threads; ++t)
    {
        ASSERT_TRUE(QDir().mkpath(scratch.path(QString::number(t))));
        ASSERT_TRUE(moxtest::writeFile(scratch.path(QString::number(t)) + "/b.vsh",
                                       lines.mid(22, 7).join('\n').toUtf8()));
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        const QString folder = scratch.path(QString::number(t)) + "/";
        workers.emplace_back(
            [&compiler, &xml, folder, t]
            {
                CompileInputData input;
                input.id = t;
                input.kind = t % 2 ? CompilerWisdom::JexXml : CompilerWisdom::JexText;
                input.source = t % 2 ? xml : moxtest::effectText();
                input.directory = folder;
                input.options.insert(QStringLiteral("profile"), true);
                const auto& list = CompilerWisdom::availableCompilers();
                compiler.runCompile(list.at(t % list.size())->getInstance(), input);
            });
    }
    for (auto& w : workers)
        w.join();

    ASSERT_EQ(results.size(), threads * 3);
    QMap<qint64, int> perRequest;
    for (const CompileOutput& r : results)
    {
        EXPECT_TRUE(r.success) << r.log.toStdString();
        EXPECT_FALSE(r.lineCycles.isEmpty());
        ++perRequest[r.id];
    }
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(perRequest.value(t), 3);
    EXPECT_TRUE(scratch.leftovers().isEmpty()) << scratch.leftovers().join(' ').toStdString();
}
