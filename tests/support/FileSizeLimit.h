#pragma once

// A full disk for the length of a scope: files this process writes (and the programs it starts
// meanwhile, which inherit both) stop growing at a size limit, and a write past it fails with
// EFBIG instead of the signal that would end the process. The limit and the signal's handling
// are put back when the scope ends.

#include <csignal>
#include <sys/resource.h>

namespace moxtest
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_held = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        if (!m_held)
            return;
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_held = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        if (!m_held)
            std::signal(SIGXFSZ, m_previous);
    }
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    /** Whether the limit is in force. */
    bool Held() const { return m_held; }

    /** Ends the limit before the scope does. */
    void Lift()
    {
        if (!m_held)
            return;
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previous);
        m_held = false;
    }

private:
    struct rlimit m_saved = {};
    void (*m_previous)(int) = SIG_DFL;
    bool m_held = false;
};

} // namespace moxtest
