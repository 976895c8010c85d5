#pragma once

// A full disk for the length of a scope: files this process writes (and the programs it starts
// meanwhile, which inherit both) stop growing at a size limit, and a write past it fails with
// EFBIG instead of the signal that would end the process. The limit and the signal's handling
// are put back when the scope ends. With ESignal::AsItIs the signal keeps the handling the
// process gave it, as under a shell's `ulimit -f`: a process that does not catch it ends at
// the first write past the limit, and so do the programs it starts that do not.

#include <csignal>
#include <sys/resource.h>

namespace moxtest
{

class FileSizeLimit
{
public:
    /** What the scope does with the signal a write past the limit raises. */
    enum class ESignal
    {
        Ignored,
        AsItIs
    };

    explicit FileSizeLimit(rlim_t bytes, ESignal signal = ESignal::Ignored)
    {
        m_held = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        if (!m_held)
            return;
        m_ignores = signal == ESignal::Ignored;
        if (m_ignores)
            m_previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_held = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        if (!m_held)
            PutSignalBack();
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
        PutSignalBack();
        m_held = false;
    }

private:
    void PutSignalBack()
    {
        if (m_ignores)
            std::signal(SIGXFSZ, m_previous);
    }

    struct rlimit m_saved = {};
    void (*m_previous)(int) = SIG_DFL;
    bool m_ignores = true;
    bool m_held = false;
};

} // namespace moxtest
