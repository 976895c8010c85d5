#include "toolkit/MOXTRegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

int Fail(int* error, int value)
{
    if (error)
        *error = value;
    return -1;
}

} // namespace

int MOXTOpenRegularFile(const char* path, int* error, uint64_t* size)
{
    if (size)
        *size = 0;
    if (!path || !*path)
        return Fail(error, ENOENT);
    // Without O_NONBLOCK the open of a pipe waits for a writer; with it, it returns at once.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, errno);
    struct stat info;
    if (::fstat(fd, &info) != 0)
    {
        const int reason = errno;
        ::close(fd);
        return Fail(error, reason);
    }
    if (!S_ISREG(info.st_mode) || info.st_size < 0)
    {
        ::close(fd);
        return Fail(error, c_iMOXTNotRegularFile);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        const int reason = errno;
        ::close(fd);
        return Fail(error, reason);
    }
    if (size)
        *size = static_cast<uint64_t>(info.st_size);
    if (error)
        *error = 0;
    return fd;
}

bool MOXTReadFully(int fd, void* to, size_t n)
{
    char* at = static_cast<char*>(to);
    while (n != 0)
    {
        const ssize_t got = ::read(fd, at, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool MOXTReadRegularFile(const char* path, std::string& bytes, int* error)
{
    bytes.clear();
    uint64_t size = 0;
    const int fd = MOXTOpenRegularFile(path, error, &size);
    if (fd < 0)
        return false;
    bool read = false;
    int reason = EIO;
    try
    {
        if (size > bytes.max_size())
            throw std::bad_alloc();
        bytes.resize(static_cast<size_t>(size));
        errno = 0;
        read = MOXTReadFully(fd, &bytes[0], bytes.size());
        if (!read && errno != 0)
            reason = errno;
    }
    catch (const std::bad_alloc&)
    {
        reason = ENOMEM;
    }
    ::close(fd);
    if (!read)
    {
        bytes.clear();
        bytes.shrink_to_fit();
        if (error)
            *error = reason;
    }
    return read;
}

std::string MOXTFileErrorText(int error)
{
    if (error == c_iMOXTNotRegularFile)
        return "not a regular file";
    if (error == 0)
        return std::string();
    return std::strerror(error);
}

int MOXTRegularFileProblem(const char* path)
{
    if (!path || !*path)
        return ENOENT;
    struct stat info;
    if (::stat(path, &info) != 0)
        return errno;
    return S_ISREG(info.st_mode) ? 0 : c_iMOXTNotRegularFile;
}
