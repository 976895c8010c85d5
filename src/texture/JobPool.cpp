/*
 * Runs queued functions on a fixed set of threads and lets each queuing thread wait for its own
 * work alone. QueueJob tags a job with the caller's thread id and counts it in m_Pending;
 * workerLoop runs it and lowers that count, and WaitForTidBlock sleeps until it is 0. One mutex
 * guards the queue, the counts and the stop flag, so no change slips between a waiter's test and
 * its sleep.
 */
#include "texture/JobPool.h"

#include <algorithm>

JobPool& JobPool::GetInstance()
{
    static JobPool pool;
    return pool;
}

JobPool::JobPool() : JobPool(std::thread::hardware_concurrency()) {}

JobPool::JobPool(unsigned int workerCount)
{
    const unsigned int n = std::max(1u, workerCount);
    m_Workers.reserve(n);
    try
    {
        for (unsigned int i = 0; i < n; ++i)
            m_Workers.emplace_back(&JobPool::workerLoop, this);
    }
    catch (...)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_WorkAvailable.notify_all();
        // Destroying a joinable std::thread calls std::terminate, so workers already started are
        // joined before the exception goes on.
        for (std::thread& t : m_Workers)
            t.join();
        throw;
    }
}

JobPool::~JobPool()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_WorkAvailable.notify_all();
    for (std::thread& t : m_Workers)
        t.join();
}

void JobPool::QueueJob(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::thread::id self = std::this_thread::get_id();
        m_Queue.push_back(Job{std::move(job), self});
        ++m_Pending[self];
        ++m_Total;
    }
    m_WorkAvailable.notify_one();
}

void JobPool::WaitForTidBlock()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const std::thread::id self = std::this_thread::get_id();
    // References into an unordered_map survive rehashing, so other threads may add their ids while
    // this one sleeps.
    std::atomic<uint32_t>& pending = m_Pending[self];
    m_JobsDone.wait(lock, [&] { return pending.load() == 0; });
    m_Pending.erase(self);
}

void JobPool::workerLoop()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_WorkAvailable.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
            if (m_Stop)
                return;
            job = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        job.work();
        // Release what the job holds before its owner can see it finished.
        job.work = nullptr;
        uint32_t ownerBefore;
        int32_t totalAfter;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            totalAfter = --m_Total;
            ownerBefore = m_Pending[job.owner]--;
        }
        if (ownerBefore == 1 || totalAfter == 0)
            m_JobsDone.notify_all();
    }
}
