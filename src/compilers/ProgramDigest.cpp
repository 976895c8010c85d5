#include "compilers/ProgramDigest.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace
{

// The programs a user chooses are few; past this many, one is dropped and read again if asked.
constexpr size_t c_keptPrograms = 32;
// A file larger than any compiler is not read through at a load; its status alone tells it.
constexpr off_t c_largestRead = off_t(512) * 1024 * 1024;

struct SKept
{
    struct stat status;
    QByteArray digest;
};

bool SameFileState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads the file whole, refusing anything but the regular file that was examined: a pipe or
// device put at the path since is never opened for waiting on.
QByteArray ReadDigest(const std::string& file, const struct stat& status)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat opened;
    QCryptographicHash hash(QCryptographicHash::Md5);
    bool whole = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && SameFileState(opened, status);
    char buffer[64 * 1024];
    while (whole)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            whole = false;
        else
            hash.addData(buffer, int(got));
    }
    ::close(fd);
    return whole ? hash.result() : QByteArray();
}

} // namespace

QByteArray keptProgramDigest(const std::string& file, const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || status.st_size > c_largestRead)
        return QByteArray();
    static std::mutex lock;
    static std::map<std::string, SKept> kept;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto known = kept.find(file);
        if (known != kept.end() && SameFileState(known->second.status, status))
            return known->second.digest;
    }
    // Read outside the lock: another thread's program need not wait for this one.
    const QByteArray digest = ReadDigest(file, status);
    const std::lock_guard<std::mutex> guard(lock);
    if (kept.size() >= c_keptPrograms && kept.find(file) == kept.end())
        kept.erase(kept.begin());
    if (!digest.isEmpty())
        kept[file] = SKept{status, digest};
    return digest;
}
