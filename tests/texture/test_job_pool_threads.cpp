#include "texture/JobPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

TEST(JobPool, OneWorkerPerReportedThreadAtLeastOne)
{
    EXPECT_EQ(JobPool(0).GetThreadCount(), 1u);
    EXPECT_EQ(JobPool(3).GetThreadCount(), 3u);
    const unsigned hw = std::thread::hardware_concurrency();
    EXPECT_EQ(JobPool::GetInstance().GetThreadCount(), hw ? hw : 1u);
    EXPECT_EQ(&JobPool::GetInstance(), &JobPool::GetInstance());
}

TEST(JobPool, EachThreadWaitsForItsOwnJobs)
{
    JobPool& pool = JobPool::GetInstance();
    constexpr int kThreads = 6, kJobs = 200;
    std::atomic<int> total{0};
    std::vector<std::thread> submitters;
    std::atomic<int> failures{0};
    for (int s = 0; s < kThreads; ++s)
        submitters.emplace_back(
            [&]
            {
                for (int round = 0; round < 3; ++round)
                {
                    std::atomic<int> mine{0};
                    for (int j = 0; j < kJobs; ++j)
                        pool.QueueJob(
                            [&]
                            {
                                mine.fetch_add(1);
                                total.fetch_add(1);
                            });
                    pool.WaitForTidBlock();
                    if (mine.load() != kJobs)
                        failures.fetch_add(1);
                    // Nothing queued since: returns at once.
                    pool.WaitForTidBlock();
                }
            });
    for (std::thread& t : submitters)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(total.load(), kThreads * kJobs * 3);
}

TEST(JobPool, WaitingWithoutJobsReturnsAtOnce)
{
    JobPool pool(2);
    pool.WaitForTidBlock();
    pool.WaitForTidBlock();
}

TEST(JobPool, OtherThreadsJobsAreNotWaitedFor)
{
    // One worker, held busy by another thread's job: this thread's wait on its own
    // job ends only after the worker is free, but it does not wait for the other
    // thread's later jobs to be waited on.
    JobPool pool(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blockerDone{false};
    std::thread other(
        [&]
        {
            pool.QueueJob(
                [&]
                {
                    released.wait();
                    blockerDone = true;
                });
            pool.WaitForTidBlock();
        });
    std::atomic<bool> mineDone{false};
    pool.QueueJob([&] { mineDone = true; });
    pool.WaitForTidBlock();
    EXPECT_TRUE(mineDone.load());
    EXPECT_FALSE(blockerDone.load());
    release.set_value();
    other.join();
    EXPECT_TRUE(blockerDone.load());
}

TEST(JobPool, ShutdownDropsQueuedJobs)
{
    struct Holder
    {
        explicit Holder(std::atomic<bool>& flag) : closing(flag) {}
        ~Holder() { closing = true; } // runs just before the pool's own destructor
        std::atomic<bool>& closing;
        JobPool pool{1};
    };
    std::atomic<bool> closing{false};
    auto holder = std::make_unique<Holder>(closing);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    std::promise<void> started;
    holder->pool.QueueJob(
        [&]
        {
            started.set_value();
            released.wait();
            ran.fetch_add(1);
        });
    started.get_future().wait();
    for (int i = 0; i < 10; ++i)
        holder->pool.QueueJob([&] { ran.fetch_add(100); });

    std::thread closer([&] { holder.reset(); });
    while (!closing)
        std::this_thread::yield();
    // Give the destructor time to raise its stop flag before the running job ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release.set_value();
    closer.join();
    EXPECT_EQ(ran.load(), 1); // the running job finished, the queued ones never ran
}
