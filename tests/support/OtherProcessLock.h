#pragma once

// Another process holding a file's exclusive lock, as another program's save in place does: the
// test says when it goes on and hears how far it got, through a pipe each way.

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace moxtest
{

/** A forked child that opens a file for writing, takes its exclusive lock, says 'L' and then
 *  does what the test gave it, until End() or the end of the object. */
class COtherProcessLock
{
public:
    /** The child's side, for what it does while it holds the lock. */
    struct SChild
    {
        int fd;   ///< the locked file, open for reading and writing
        int from; ///< the test's words
        int to;   ///< the child's words

        /** Waits for the test's next word (GoOn); false once the test has let the child end. */
        bool Wait() const
        {
            char word = 0;
            return read(from, &word, 1) == 1;
        }
        /** Tells the test `word` (Heard). */
        bool Say(char word) const { return write(to, &word, 1) == 1; }
    };

    /** Forks the child on path. While it holds the lock it runs `holding`, whose result is its
     *  exit status; without one it holds the lock until End(). */
    explicit COtherProcessLock(const std::string& path, const std::function<int(const SChild&)>& holding = {})
    {
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (pipe2(fromChild, O_CLOEXEC) != 0)
        {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        m_pid = fork();
        if (m_pid == 0)
        {
            close(toChild[1]);
            close(fromChild[0]);
            const SChild child{open(path.c_str(), O_RDWR | O_CLOEXEC), toChild[0], fromChild[1]};
            if (child.fd < 0 || flock(child.fd, LOCK_EX) != 0 || !child.Say('L'))
                _exit(1);
            if (holding)
                _exit(holding(child));
            (void)child.Wait();
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_to = toChild[1];
        m_from = fromChild[0];
    }
    ~COtherProcessLock()
    {
        if (m_to >= 0)
            close(m_to);
        m_to = -1;
        if (m_from >= 0)
            close(m_from);
        End();
    }
    COtherProcessLock(const COtherProcessLock&) = delete;
    COtherProcessLock& operator=(const COtherProcessLock&) = delete;

    /** Waits for the child's next word: 'L' once it holds the lock, then what `holding` says;
     *  0 once it has ended without a word. */
    char Heard()
    {
        char word = 0;
        return m_from >= 0 && read(m_from, &word, 1) == 1 ? word : 0;
    }
    /** Waits until the child holds the lock; false when it could not take it. */
    bool Locked() { return m_pid > 0 && Heard() == 'L'; }
    /** Lets the child go on to its next step. */
    void GoOn()
    {
        if (m_to >= 0)
            (void)!write(m_to, "g", 1);
    }
    /** Lets the child end, its lock with it, and waits for it. */
    void End()
    {
        if (m_to >= 0)
            close(m_to);
        m_to = -1;
        if (m_pid > 0)
        {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
};

} // namespace moxtest
