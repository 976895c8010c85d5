/*
 * Starts a program through two forks, so that it is no child of the caller. The caller reaps the
 * short-lived middle process, then reads a close-on-exec pipe: end-of-file means the exec
 * succeeded, while an errno value means that the second fork or the exec failed.
 */
#include "gui_common/MOXDetachedProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Closes every descriptor from `first` up, without allocating (safe after fork).
void closeFrom(int first, int keep, long maxFd)
{
#ifdef SYS_close_range
    // With first 3 and keep 7, the calls close 3 to 6 and 8 upwards. With keep equal to first the
    // first range is reversed, the kernel refuses it and the loop below does the work.
    if (keep < first)
    {
        if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0) == 0)
            return;
    }
    else if (::syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(keep - 1), 0) ==
                 0 &&
             ::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0) == 0)
    {
        return;
    }
#endif
    for (long fd = maxFd - 1; fd >= first; --fd)
        if (fd != keep)
            ::close(static_cast<int>(fd));
}
} // namespace

bool MOXStartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty())
        return false;
    // Everything the children need is made before fork.
    std::vector<char*> argv;
    // These pointers borrow the strings' own buffers, which stay valid in the forked copies.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    long maxFd = ::sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536)
        maxFd = 65536;

    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it (close-on-exec) and the parent reads end-of-file.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = ::fork();
    if (child < 0)
    {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0)
    {
        // The middle process leaves at once and orphans the grandchild, which the system then
        // reaps. _exit skips the exit handlers and buffered output copied from the parent.
        pid_t grandchild = ::fork();
        if (grandchild != 0)
        {
            if (grandchild < 0)
            {
                int error = errno;
                (void)!::write(report[1], &error, sizeof(error));
            }
            ::_exit(0);
        }
        ::setsid();
        closeFrom(3, report[1], maxFd);
        ::execvp(argv[0], argv.data());
        int error = errno;
        (void)!::write(report[1], &error, sizeof(error));
        ::_exit(127);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // The parent has closed its own write end by now; otherwise this read would never meet
    // end-of-file.
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof(error))) < 0 && errno == EINTR)
    {
    }
    ::close(report[0]);
    return n == 0;
}
