#include "toolkit/MOXTSaveDetail.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace MOXTSaveTemp
{
namespace detail
{

void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

bool Sync(int fd)
{
    return fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// The kernel copies where it can (no bytes through this process; a shared extent where the file
// system has them); otherwise through a buffer.
bool CopyWhole(int from, int to)
{
    off_t in = 0;
    off_t out = 0;
    bool kernel = true;
    std::vector<char> buffer;
    for (;;)
    {
        ssize_t n = -1;
        if (kernel)
        {
            n = copy_file_range(from, &in, to, &out, size_t(1) << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            {
                kernel = false;
                continue;
            }
        }
        else
        {
            if (buffer.empty())
                buffer.resize(size_t(1) << 20);
            n = pread(from, buffer.data(), buffer.size(), in);
            for (ssize_t done = 0; n > 0 && done < n;)
            {
                const ssize_t w = pwrite(to, buffer.data() + done, size_t(n - done), out);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return false;
                done += w;
                out += w;
            }
            if (n > 0)
                in += n;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return ftruncate(to, out) == 0;
    }
}

// The kernel takes the set-user and set-group bits away from a file written by a user without
// the power to keep them; its owner may give them back, as the owner set them.
void KeepMode(int fd, mode_t mode)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && (st.st_mode & 07777) != (mode & 07777))
        (void)!fchmod(fd, mode & 07777);
}

// Takes the file's write lock. A save of ours holds it for as long as one write of the file
// takes; a lock another program keeps for longer than c_lockWaitMs fails the save (EBUSY) rather
// than holding the window. A file system without locks has nothing to wait for.
bool LockForWrite(int fd)
{
    return WaitLock(fd, LOCK_EX);
}

bool WaitLock(int fd, int op)
{
    constexpr int c_lockWaitMs = 2000;
    constexpr int c_stepMs = 5;
    for (int waited = 0;;)
    {
        if (flock(fd, op | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        if (waited >= c_lockWaitMs)
        {
            errno = EBUSY;
            return false;
        }
        usleep(c_stepMs * 1000);
        waited += c_stepMs;
    }
}

bool ShareAsFile(int fd, const struct stat& st, mode_t mode)
{
    const bool owner = fchown(fd, st.st_uid, st.st_gid) == 0;
    const bool group = owner || fchown(fd, uid_t(-1), st.st_gid) == 0;
    return fchmod(fd, group ? mode : mode & ~mode_t(02070)) == 0;
}

bool PutBack(int from, int file, mode_t mode)
{
    if (!CopyWhole(from, file))
        return false;
    KeepMode(file, mode);
    return Sync(file);
}

} // namespace detail

using namespace detail;

CSave::~CSave()
{
    Abandon();
}

int CSave::Begin(const std::string& target, const std::string& tempPrefix)
{
    Abandon();
    m_target = target;
    m_prefix = tempPrefix;
    m_kept.clear();
    m_stale.clear();
    struct stat st;
    const int mode = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? int(st.st_mode & 07777) : -1;
    CleanUpFolder(target, tempPrefix, &m_stale);
    // The new bytes are the file's: whoever may not read the file may not read them either, as
    // a group of the saver's own may hold such users. Made for the saver alone, the new file then
    // takes the file's owner and group as far as the saver may give them, and its mode, without
    // the group's bits where it could not take the file's group.
    const int fd = Create(tempPrefix, mode >= 0 ? mode & 0700 : -1, m_temp);
    if (fd < 0)
        return -1;
    if (mode >= 0 && !ShareAsFile(fd, st, mode_t(mode)))
    {
        const int error = errno;
        close(fd);
        Abandon();
        errno = error;
        return -1;
    }
    // The writer closes its descriptor when it is done; this one keeps the lock, and reads the
    // new bytes again for a write in place.
    m_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0)
    {
        const int error = errno;
        close(fd);
        Abandon();
        errno = error;
        return -1;
    }
    return fd;
}

void CSave::Abandon()
{
    // The reason of the failure that abandons the save is the caller's to report.
    const int error = errno;
    if (!m_temp.empty())
        unlink(m_temp.c_str());
    m_temp.clear();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    errno = error;
}

bool CSave::Commit()
{
    if (m_fd < 0)
    {
        errno = EBADF;
        return false;
    }
    struct stat target;
    struct stat temp;
    bool rename = true;
    const bool exists = stat(m_target.c_str(), &target) == 0;
    // Only a file that is not there may be made by the rename without knowing what it is.
    if ((!exists && errno != ENOENT) || (exists && S_ISREG(target.st_mode) && fstat(m_fd, &temp) != 0))
    {
        Abandon();
        return false;
    }
    if (exists && S_ISREG(target.st_mode))
    {
        // A rename would leave the file's other names on the old bytes, and give the file to the
        // saver where the owner or the group cannot be handed on (the saver is not root).
        rename = target.st_nlink == 1;
        const bool handOn = temp.st_uid != target.st_uid || temp.st_gid != target.st_gid;
        if (rename && handOn)
            rename = fchown(m_fd, target.st_uid, target.st_gid) == 0;
        // A change of owner takes the set-user and set-group bits away, and so does a write by a
        // saver without the power to keep them: the mode is given again.
        if (rename && (handOn || (temp.st_mode & 07777) != (target.st_mode & 07777)))
            rename = fchmod(m_fd, target.st_mode & 07777) == 0;
    }
    if (!rename)
        return CommitInPlace();
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0)
    {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    m_temp.clear();
    Abandon();
    SyncFolderOf(m_target);
    // A copy Begin had to leave holds bytes older than these: put back later, it would undo them.
    DropKept(m_stale);
    return true;
}

std::string CSave::KeptCopyNote(const std::string& keptCopy)
{
    return keptCopy.empty() ? std::string() : "; the file's older contents are kept in " + keptCopy;
}

bool CSave::CommitInPlace()
{
    int error = 0;
    // Not opened where the file changed into something else since it was looked at.
    const int file = open(m_target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (file < 0 || fstat(file, &st) != 0 || !S_ISREG(st.st_mode))
    {
        error = file < 0 ? errno : EINVAL;
        if (file >= 0)
            close(file);
        Abandon();
        errno = error;
        return false;
    }
    // Two saves of the file at once (two windows, two instances) would write their bytes over
    // each other's: the second waits until the first is done. A file system without locks goes on.
    if (!LockForWrite(file))
    {
        error = errno;
        close(file);
        Abandon();
        errno = error;
        return false;
    }

    // The old bytes, whole and on disk beside the file before its first byte changes. A copy cut
    // short keeps its temporary name, which the next save removes as a leftover. The whole copy
    // carries the pid and suffix of the save's temporary file, which holds the new bytes whole: a
    // later clean-up finds the two as a pair and tells from them whether the file is whole.
    std::string copy;
    std::vector<std::string> signs; // the names of the file signed beside (Sign)
    const std::string kept = FitPrefix(KeptPrefix(m_target)) + m_temp.substr(FitPrefix(m_prefix).size());
    const int keep = Create(m_prefix, 0600, copy);
    bool ok = keep >= 0;
    if (ok)
    {
        // Whoever could read the file can read its copy, as far as the saver can give that, and
        // nobody else. The file then carries the mark that names the copy and the save's
        // temporary file (its pair), flushed before its first byte changes, so an open by any of
        // its names finds them.
        ok = ShareAsFile(keep, st, 0600 | (st.st_mode & 0044)) && CopyWhole(file, keep) && Sync(keep);
        const int marked = ok ? Mark(file, kept, m_temp) : -1;
        // Where the file system keeps no marks, a sign beside the file's name tells a read by it
        // to look for the copy.
        const bool signedBeside = marked == 0 && Sign(m_target, m_prefix, kept, m_temp, &signs);
        ok = ok && (marked > 0 || signedBeside) && (marked == 0 || Sync(file)) &&
             std::rename(copy.c_str(), kept.c_str()) == 0;
        if (!ok)
            error = errno;
        close(keep);
        if (ok)
            SyncFolderOf(kept);
        else
        {
            if (marked > 0)
                ClearMark(file, kept);
            unlink(copy.c_str());
            DropSigns(signs);
        }
    }
    else
    {
        error = errno;
    }
    if (!ok)
    {
        close(file);
        Abandon();
        errno = error;
        return false;
    }

    // From here until the copy is removed the file may be torn: the copy's name says so to the
    // next open or save, which puts the file right (CleanUp).
    ok = CopyWhole(m_fd, file);
    if (ok)
        KeepMode(file, st.st_mode);
    ok = ok && Sync(file);
    bool whole = ok;
    if (!ok)
    {
        error = errno;
        // The old bytes go back; where even that fails, the copy stays and says where they are.
        const int from = open(kept.c_str(), O_RDONLY | O_CLOEXEC);
        whole = from >= 0 && PutBack(from, file, st.st_mode);
        if (from >= 0)
            close(from);
        if (!whole)
        {
            // The temporary file stays as the copy's pair, by which a later open knows the copy
            // for a save's and puts the file back from it; a load's look of the folder did not
            // see it.
            m_kept = kept;
            std::string folder;
            std::string name;
            SplitPrefix(kept, folder, name);
            ForgetLook(folder);
            m_temp.clear();
        }
    }
    if (whole)
    {
        // The copy's removal lasts before the temporary file's: a copy without its pair would put
        // the old bytes back over a save that was said to be done. The mark goes last: one whose
        // copy is gone says the file is whole.
        unlink(kept.c_str());
        SyncFolderOf(kept);
        ClearMark(file, kept);
    }
    // Older copies Begin had to leave go only under the lock, once the new bytes are whole.
    if (ok)
        DropKept(m_stale);
    // The signs go once no copy they name is left (a put-back that failed leaves them).
    DropSigns(signs);
    close(file);
    Abandon();
    errno = error;
    return ok;
}

} // namespace MOXTSaveTemp
