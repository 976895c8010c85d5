#pragma once

// Files that are not regular files, for tests of reads that must refuse them at once: a named
// pipe (whose open for reading waits for a writer), a folder and devices (/dev/zero never ends).
//
// A pipe made here is watched: when a reader is still waiting on it after a bound, the watchdog
// opens the writing end and closes it again, so the reader sees an empty file and the test ends
// with a failure (`Released()`) instead of hanging. Code that never opens the pipe leaves the
// watchdog nothing to do: an open of the writing end without a reader fails at once.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace moxtest
{

class PipeWatchdog
{
public:
    /** Makes a pipe at path (which must not exist) and watches it until the object goes. */
    explicit PipeWatchdog(std::string path, std::chrono::milliseconds bound = std::chrono::seconds(3))
        : m_path(std::move(path)), m_made(::mkfifo(m_path.c_str(), 0600) == 0)
    {
        if (m_made)
            m_thread = std::thread([this, bound] { Watch(bound); });
    }
    ~PipeWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    /** Whether the pipe was made. */
    bool Made() const { return m_made; }
    const std::string& Path() const { return m_path; }
    /** Whether a reader waited on the pipe past the bound and had to be let go. */
    bool Released() const { return m_released; }

private:
    void Watch(std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, bound, [this] { return m_stop; }))
            return;
        // Past the bound: free every reader that waits, until the test is done with the pipe.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop; }))
        {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                m_released = true;
                ::close(fd);
            }
        }
    }

    std::string m_path;
    bool m_made;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

/** A kind of file that is not a regular file, for a table of cases. */
struct NotRegularFile
{
    const char* kind;
    std::string path;
};

/**
 * The pipe `watchdog` watches, then in folder dir a folder and links to the devices /dev/null and
 * /dev/zero, each named for its kind with suffix after it (for readers that go by the suffix).
 * Only a read that refuses them without reading gets past /dev/zero, so it goes last.
 */
inline std::vector<NotRegularFile> NotRegularFiles(const PipeWatchdog& watchdog, const std::string& dir,
                                                   const std::string& suffix)
{
    const std::string folder = dir + "/folder" + suffix;
    const std::string null = dir + "/null" + suffix;
    const std::string zero = dir + "/zero" + suffix;
    ::mkdir(folder.c_str(), 0700);
    if (::symlink("/dev/null", null.c_str()) != 0 && errno != EEXIST)
        return {};
    if (::symlink("/dev/zero", zero.c_str()) != 0 && errno != EEXIST)
        return {};
    return {{"pipe", watchdog.Path()}, {"folder", folder}, {"empty device", null}, {"endless device", zero}};
}

} // namespace moxtest
