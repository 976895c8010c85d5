#include "toolkit/MOXTRegularFile.h"

#include "toolkit/MOXTSaveTemp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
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
    // Before the first byte is read: a save of the file cut short is put right, and one under way
    // waited for, so the read never takes a torn file for the file.
    int reason = 0;
    const int whole = MOXTSaveTemp::SettleForRead(fd, path, &reason);
    if (whole < 0)
        return Fail(error, reason);
    if (whole != fd && ::fstat(whole, &info) != 0)
    {
        reason = errno;
        ::close(whole);
        return Fail(error, reason);
    }
    if (size)
        *size = static_cast<uint64_t>(info.st_size);
    if (error)
        *error = 0;
    return whole;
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

namespace
{

// A read of fd into to, at most n bytes, across interrupted reads: the bytes read, 0 at the end,
// or -1 with errno set.
ssize_t ReadSome(int fd, char* to, size_t n)
{
    for (;;)
    {
        const ssize_t got = ::read(fd, to, n);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// The room a file that went on past its guess grows to: half as much again, at least a chunk,
// never past the limit (the caller knows have + need is within it).
uint64_t Grown(uint64_t have, uint64_t need, uint64_t limit)
{
    const uint64_t chunk = 64 * 1024;
    const uint64_t step = have / 2 > chunk ? have / 2 : chunk;
    const uint64_t grown = step > limit - have ? limit : have + step;
    return grown > have + need ? grown : have + need;
}

// Reads the open fd to its end into room; as MOXTReadRegularFileInto.
bool ReadToEnd(int fd, uint64_t counted, uint64_t limit, const MOXTReadRoom& room, uint64_t& have,
               int& reason)
{
    have = 0;
    const uint64_t maxRoom = std::numeric_limits<size_t>::max();
    if (counted > limit || counted > maxRoom)
    {
        have = counted;
        reason = counted > limit ? c_iMOXTFileTooLarge : ENOMEM;
        return false;
    }
    // The counted size is the first guess: a file that holds what it counts is read into room of
    // its size, and the probe at its end finds nothing more.
    uint64_t roomSize = counted;
    char* at = roomSize != 0 ? room(static_cast<size_t>(roomSize)) : nullptr;
    if (roomSize != 0 && !at)
    {
        reason = ENOMEM;
        return false;
    }
    char probe[4096];
    for (;;)
    {
        if (have < roomSize)
        {
            const ssize_t got = ReadSome(fd, at + have, static_cast<size_t>(roomSize - have));
            if (got < 0)
                break;
            if (got == 0)
                return true;
            have += static_cast<uint64_t>(got);
            continue;
        }
        const ssize_t got = ReadSome(fd, probe, sizeof probe);
        if (got < 0)
            break;
        if (got == 0)
            return true;
        const uint64_t more = static_cast<uint64_t>(got);
        if (more > limit - have || more > maxRoom - have)
        {
            have += more;
            reason = have > limit ? c_iMOXTFileTooLarge : ENOMEM;
            return false;
        }
        roomSize = Grown(have, more, std::min<uint64_t>(limit, maxRoom));
        at = room(static_cast<size_t>(roomSize));
        if (!at)
        {
            reason = ENOMEM;
            return false;
        }
        std::memcpy(at + have, probe, static_cast<size_t>(more));
        have += more;
    }
    reason = errno != 0 ? errno : EIO;
    return false;
}

} // namespace

bool MOXTReadRegularFileInto(const char* path, uint64_t limit, const MOXTReadRoom& room, uint64_t* size,
                             int* error)
{
    if (size)
        *size = 0;
    uint64_t counted = 0;
    const int fd = MOXTOpenRegularFile(path, error, &counted);
    if (fd < 0)
        return false;
    uint64_t have = 0;
    int reason = 0;
    bool read = false;
    try
    {
        read = ReadToEnd(fd, counted, limit, room, have, reason);
        // The room fits what was read: a file that ended sooner than it counted keeps no more.
        if (read && !room(static_cast<size_t>(have)) && have != 0)
        {
            read = false;
            reason = ENOMEM;
        }
    }
    catch (const std::bad_alloc&)
    {
        read = false;
        reason = ENOMEM;
    }
    ::close(fd);
    if (size)
        *size = read || reason == c_iMOXTFileTooLarge ? have : 0;
    if (error)
        *error = read ? 0 : reason;
    return read;
}

bool MOXTReadRegularFile(const char* path, std::string& bytes, int* error, uint64_t limit, uint64_t* size)
{
    bytes.clear();
    const MOXTReadRoom room = [&bytes](size_t n) -> char*
    {
        if (n > bytes.max_size())
            return nullptr;
        bytes.resize(n);
        return &bytes[0];
    };
    if (MOXTReadRegularFileInto(path, limit, room, size, error))
    {
        // Room grown for a file that went on past its count is given back.
        if (bytes.capacity() - bytes.size() > bytes.size() / 8)
            bytes.shrink_to_fit();
        return true;
    }
    bytes.clear();
    bytes.shrink_to_fit();
    return false;
}

std::string MOXTFileErrorText(int error)
{
    if (error == c_iMOXTNotRegularFile)
        return "not a regular file";
    if (error == c_iMOXTFileTooLarge)
        return "too large to open";
    if (error == c_iMOXTFileTorn)
        return "left torn by a save that was cut short, and its older contents cannot be read";
    // A read meets it only where a save in place of another program holds the file.
    if (error == EBUSY)
        return "another program is still saving it";
    if (error == 0)
        return std::string();
    return std::strerror(error);
}

std::string MOXTFileTooLargeText(uint64_t size)
{
    std::string text = MOXTFileErrorText(c_iMOXTFileTooLarge);
    if (size == 0)
        return text;
    // Whole hundredths of the unit, halves rounded up, so the text needs no floating point and
    // no locale.
    static const char* const c_units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    unsigned power = 0;
    while (power + 1 < sizeof c_units / sizeof c_units[0] && (size >> (10 * (power + 1))) != 0)
        ++power;
    char shown[48];
    if (power == 0)
    {
        std::snprintf(shown, sizeof shown, "%llu bytes", static_cast<unsigned long long>(size));
    }
    else
    {
        const unsigned shift = 10 * power;
        const unsigned __int128 hundredths =
            ((static_cast<unsigned __int128>(size) * 100) + (static_cast<unsigned __int128>(1) << (shift - 1))) >>
            shift;
        std::snprintf(shown, sizeof shown, "%llu.%02llu %s", static_cast<unsigned long long>(hundredths / 100),
                      static_cast<unsigned long long>(hundredths % 100), c_units[power]);
    }
    return text + ": the file is " + shown + " (" + std::to_string(size) + " bytes)";
}

int MOXTRegularFileProblem(const char* path)
{
    return MOXTRegularFileProblem(path, c_uMOXTNoReadLimit);
}

int MOXTRegularFileProblem(const char* path, uint64_t limit, uint64_t* size)
{
    if (!path || !*path)
        return ENOENT;
    struct stat info;
    if (::stat(path, &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return c_iMOXTNotRegularFile;
    const uint64_t bytes = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    if (bytes <= limit)
        return 0;
    if (size)
        *size = bytes;
    return c_iMOXTFileTooLarge;
}
