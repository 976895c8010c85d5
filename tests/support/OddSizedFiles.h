#pragma once

// Files whose size, as the system counts it when they are opened, is not what they hold, and
// files too large to read, for tests of whole-file reads:
// - kernel files: /proc counts 0 bytes for files that hold text, sysfs counts a page for files
//   that hold a line. The first of a few well-known ones that is present and still counts so is
//   taken, with what a plain read to the end finds in it;
// - sparse files of any size, which take no room on the disk;
// - what this process has read and the peak of its memory, to tell that a refused file was not
//   read nor held.

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moxtest
{

/** A kernel file, what it counted when looked at, and what a plain read found in it. */
struct KernelFile
{
    std::string path;
    uint64_t counted = 0;
    std::string bytes;
    bool Found() const { return !path.empty(); }
};

/** What a plain read of path to its end finds; false when it cannot be read. */
inline bool ReadToEndPlainly(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            bytes.append(chunk, static_cast<size_t>(got));
    ::close(fd);
    return got == 0;
}

namespace detail
{
template <size_t N> KernelFile FirstKernelFile(const char* const (&paths)[N], bool countsMore)
{
    for (const char* path : paths)
    {
        struct stat info;
        KernelFile file;
        if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode) || !ReadToEndPlainly(path, file.bytes))
            continue;
        file.counted = static_cast<uint64_t>(info.st_size);
        const bool fits = countsMore ? !file.bytes.empty() && file.counted > file.bytes.size()
                                     : file.counted == 0 && !file.bytes.empty();
        if (!fits)
            continue;
        file.path = path;
        return file;
    }
    return KernelFile();
}
} // namespace detail

/** A file that counts 0 bytes and holds text, whose text does not change (/proc); none without /proc. */
inline KernelFile KernelFileCountingNothing()
{
    static const char* const paths[] = {"/proc/version", "/proc/sys/kernel/ostype",
                                        "/proc/sys/kernel/osrelease", "/proc/cmdline"};
    return detail::FirstKernelFile(paths, false);
}

/** A file that counts more bytes than it holds, whose text does not change (sysfs); none without /sys. */
inline KernelFile KernelFileCountingMore()
{
    static const char* const paths[] = {"/sys/devices/system/cpu/possible",
                                        "/sys/devices/system/cpu/present",
                                        "/sys/kernel/mm/transparent_hugepage/enabled",
                                        "/sys/class/mem/null/dev",
                                        "/sys/class/mem/zero/dev",
                                        "/sys/module/kernel/parameters/panic",
                                        "/sys/kernel/profiling"};
    return detail::FirstKernelFile(paths, true);
}

/** Makes path a sparse file of size bytes (no room taken on the disk); false when it cannot. */
inline bool MakeSparseFile(const std::string& path, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool made = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    return ::close(fd) == 0 && made;
}

/**
 * What this process has read so far (through read calls) and the peak of its memory, to compare
 * with later: a file that was not read adds nothing to the first, and one that was not held
 * nothing much to the second.
 */
struct ReadAndPeak
{
    uint64_t readBytes = 0;
    uint64_t peakKiB = 0;
    bool known = false;

    static ReadAndPeak Now()
    {
        ReadAndPeak now;
        std::ifstream io("/proc/self/io");
        std::string key;
        uint64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
            {
                now.readBytes = value;
                now.known = true;
            }
        struct rusage usage;
        if (::getrusage(RUSAGE_SELF, &usage) == 0)
            now.peakKiB = static_cast<uint64_t>(usage.ru_maxrss);
        else
            now.known = false;
        return now;
    }
};

} // namespace moxtest
