// Several requests through one pipeline object at the same time, as the
// editor's pooled compiles run them.

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"
#include "support/EffectText.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

TEST(PipelineThreads, OverlappingRequestsKeepTheirResults)
{
    moxtest::ScratchArea scratch;
    ASSERT_TRUE(scratch.isValid());
    CCompiler compiler;
    std::mutex lock;
    QList<CompileOutput> results;
    QObject::connect(&compiler, &CCompiler::sig_compileFinished,
                     [&](const CompileOutput& output)
                     {
                         std::lock_guard<std::mutex> guard(lock);
                         results.append(output);
                     });

    constexpr int threads = 6;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back(
            [&compiler, t]
            {
                CompileInputData input;
                input.id = t;
                input.kind = CompilerWisdom::JexText;
                input.source = moxtest::effectText();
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
