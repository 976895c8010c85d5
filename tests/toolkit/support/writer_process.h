#pragma once

#include <string>
#include <sys/types.h>

namespace moxtest
{

/// A process that starts a save: it creates the temporary file for prefix (as MOXTSaveTemp does for
/// any save) and then either keeps writing until stop() or is killed with SIGKILL at once,
/// leaving the file behind as an interrupted save does.
class CWriterProcess
{
public:
    enum EFate
    {
        eKeepsWriting,
        eKilled
    };

    CWriterProcess(const std::string& prefix, EFate fate);
    ~CWriterProcess();
    CWriterProcess(const CWriterProcess&) = delete;
    CWriterProcess& operator=(const CWriterProcess&) = delete;

    /// The temporary file the writer made ("" when it could not make one).
    const std::string& path() const { return m_path; }
    pid_t pid() const { return m_pid; }
    /// Kills a writer that is still running and waits for it.
    void stop();

private:
    pid_t m_pid = -1;
    bool m_running = false;
    std::string m_path;
};

} // namespace moxtest
