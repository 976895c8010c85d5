#include "texture/Platform.h"

#include "texture/RegularFileHook.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A descriptor of path when it is a regular file, else -1. The open does not wait on a pipe, and
// the kind of file is asked of what was opened. The program installs the toolkit's open, which
// also reads a file whole that a save cut short; this one serves the library on its own.
int OpenRegularFile(const char* path)
{
    if (const moxtexture::RegularFileOpener opener = moxtexture::GetRegularFileOpener())
        return opener(path, nullptr, nullptr);
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

#if defined(__GLIBCXX__)
// The descriptor a stream's file buffer reads, which the C++ library keeps to itself.
struct SStreamFile : std::filebuf
{
    static int Of(std::filebuf& buffer) { return (buffer.*&SStreamFile::_M_file).fd(); }
};
#endif

// The stream's own open of the file shares the shared lock of fd, the open that settled it: a
// lock belongs to one open of a file, and goes with fd. Taken while fd still holds its own, so no
// save of the file in place can come between.
void ShareLock(std::fstream& stream, int fd)
{
#if defined(__GLIBCXX__)
    const int opened = stream.is_open() ? SStreamFile::Of(*stream.rdbuf()) : -1;
    struct stat held;
    struct stat mine;
    if (opened >= 0 && ::fstat(fd, &held) == 0 && ::fstat(opened, &mine) == 0 && held.st_dev == mine.st_dev &&
        held.st_ino == mine.st_ino && ::flock(fd, LOCK_SH | LOCK_NB) == 0)
        ::flock(opened, LOCK_SH | LOCK_NB);
#else
    (void)stream;
    (void)fd;
#endif
}

bool ReadOnly(std::ios_base::openmode mode)
{
    return (mode & (std::ios_base::out | std::ios_base::app | std::ios_base::trunc)) == 0;
}

} // namespace

std::fstream MOXfstream(const char* path, std::ios_base::openmode mode)
{
    std::fstream stream;
    if (path && ReadOnly(mode))
    {
        // The stream opens the file already opened, through its descriptor's name, so what it
        // reads is the regular file that was checked.
        const int fd = OpenRegularFile(path);
        if (fd >= 0)
        {
            stream.open("/proc/self/fd/" + std::to_string(fd), mode);
            ShareLock(stream, fd);
            ::close(fd);
        }
        else
            stream.setstate(std::ios_base::failbit);
    }
    else if (path)
        stream.open(path, mode);
    else
        stream.setstate(std::ios_base::failbit);
    return stream;
}

std::FILE* MOXfopen(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0)
        return std::fopen(path, mode);
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}

namespace platform
{
bool ProcessDetached()
{
    return false;
}
} // namespace platform
