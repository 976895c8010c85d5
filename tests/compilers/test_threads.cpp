// Process-wide state of the compiler layer used from several compiling
// threads at once: the name counter, the version cache and the folder setting.

#include "compilers/CompilerTempDirectory.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"
#include "support/TestConfiguration.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Starts groups of threads that call the same process-wide functions together, joins them, and
// then checks what they collected. Two tests give each thread its own preallocated slot, so
// storing results needs no lock; the other gathers into one list under a mutex. The checks look at
// end results, such as 8 * 250 = 2000 names without a duplicate, so a race is noticed when it
// changes one of them.
TEST(Threads, TmpNamesAreUnique)
{
    constexpr int threads = 8;
    constexpr int perThread = 250;
    std::vector<QStringList> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back(
            [&drawn, t]
            {
                for (int i = 0; i < perThread; ++i)
                    drawn[t].append(generateTmpName());
            });
    }
    for (auto& w : workers)
        w.join();
    QSet<QString> all;
    for (const QStringList& names : drawn)
    {
        for (const QString& name : names)
            all.insert(name);
    }
    EXPECT_EQ(all.size(), threads * perThread);
}

TEST(Threads, VersionCacheAndFolderSetting)
{
    moxtest::ScratchArea scratch;
    ASSERT_TRUE(scratch.isValid());
    moxtest::ScopedEnv banner("MOX_FAKE_BANNER", "Fake compiler for Tarsk, Version 4.2@1");
    const moxtest::CTestConfiguration prototype(QStringLiteral("Threaded fake"));

    std::mutex lock;
    QStringList versions;
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t)
    {
        workers.emplace_back(
            [&, t]
            {
                std::unique_ptr<ICompilerConfiguration> copy(prototype.getInstance());
                for (int i = 0; i < 5; ++i)
                {
                    // Threads 0, 2 and 4 pass true in their first round and false after that,
                    // while the odd ones pass false throughout, so both kinds of call can overlap.
                    const QString version = copy->getVersionStr(i == 0 && t % 2 == 0);
                    // Even and odd threads set different values, but both must resolve to the
                    // scratch folder, so the check below holds whichever thread wrote last.
                    CompilerWisdom::setTempDirectory(t % 2 ? scratch.tempDir() : QString());
                    const QString folder = CompilerWisdom::tempDirectory();
                    // Taken only after the calls under test, so that they can overlap; it guards
                    // the shared list.
                    std::lock_guard<std::mutex> guard(lock);
                    versions.append(version);
                    EXPECT_EQ(folder, scratch.tempDir());
                }
            });
    }
    for (auto& w : workers)
        w.join();
    // The setting is process-wide and outlives the test, so the scratch path is taken out again.
    CompilerWisdom::setTempDirectory(QString());
    ASSERT_EQ(versions.size(), 30);
    for (const QString& v : versions)
        EXPECT_EQ(v, QStringLiteral("Tarsk 4.2@1"));
}

TEST(Threads, ProgramFolderAskedFromManyThreadsAtOnce)
{
    // Looked up once per process, however many compile threads ask first.
    constexpr int threads = 8;
    std::vector<QString> paths(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&paths, t]
                             { paths[t] = executableFilePath(QStringLiteral("ESSLCompiler_Mk1")); });
    for (auto& w : workers)
        w.join();
    for (const QString& path : paths)
        EXPECT_EQ(path, moxtest::binDir() + QStringLiteral("/ESSLCompiler_Mk1"));
}
