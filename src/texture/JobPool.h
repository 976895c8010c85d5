#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

/// The texture library's process-wide pool of worker threads. A thread queues
/// jobs and then waits for exactly its own jobs; several threads may share the
/// pool at once. Jobs must not wait on the pool themselves, and must catch their
/// own exceptions.
class JobPool
{
public:
    /// The one pool, built on first use with one worker per hardware thread.
    static JobPool& GetInstance();

    /// One worker per hardware thread (one when the system reports none).
    JobPool();
    /// workerCount workers (one when 0).
    explicit JobPool(unsigned int workerCount);
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;
    /// Lets running jobs finish, drops the queued ones and joins the workers.
    ~JobPool();

    /// Queues job on behalf of the calling thread and wakes one worker.
    void QueueJob(std::function<void()> job);
    /// Blocks until every job the calling thread queued has finished.
    void WaitForTidBlock();
    unsigned int GetThreadCount() const { return static_cast<unsigned int>(m_Workers.size()); }

private:
    struct Job
    {
        std::function<void()> work;
        std::thread::id owner;
    };

    void workerLoop();

    std::vector<std::thread> m_Workers;
    std::deque<Job> m_Queue;
    std::unordered_map<std::thread::id, std::atomic<uint32_t>> m_Pending;
    std::atomic<int32_t> m_Total{0};
    std::atomic<bool> m_Stop{false};
    std::mutex m_Mutex;
    std::condition_variable m_WorkAvailable;
    std::condition_variable m_JobsDone;
};
