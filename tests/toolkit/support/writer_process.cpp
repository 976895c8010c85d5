/*
 * Forks a child that creates a temporary file, writes a few bytes to it and sends its path through
 * a pipe, ended by a newline. The constructor blocks until that line is complete or the pipe
 * closes, so path() is settled once it returns.
 */
#include "support/writer_process.h"

#include "toolkit/MOXTSaveTemp.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace moxtest
{

CWriterProcess::CWriterProcess(const std::string& prefix, EFate fate)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0)
    {
        close(fds[0]);
        std::string path;
        const int fd = MOXTSaveTemp::Create(prefix, -1, path);
        if (fd >= 0 && write(fd, "partial", 7) != 7)
            path.clear();
        path += '\n';
        if (write(fds[1], path.data(), path.size()) != static_cast<ssize_t>(path.size()))
            _exit(1);
        // The signal comes only after the path is sent, so the parent still learns which file was
        // left behind.
        if (fate == eKilled)
            raise(SIGKILL);
        for (;;)
            pause();
    }
    // The parent must drop its own write end, or read would never see end of file if the child
    // died before the newline.
    close(fds[1]);
    m_running = m_pid > 0;
    char c;
    while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        m_path += c;
    close(fds[0]);
    if (fate == eKilled)
        stop();
}

CWriterProcess::~CWriterProcess()
{
    stop();
}

void CWriterProcess::stop()
{
    if (!m_running)
        return;
    // waitpid reaps the killed child, and clearing m_running keeps a later call from signalling a
    // pid that may have been reused.
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_running = false;
}

} // namespace moxtest
