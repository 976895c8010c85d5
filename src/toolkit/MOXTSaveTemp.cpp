#include "toolkit/MOXTSaveTemp.h"
#include "toolkit/MOXTSaveDetail.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char c_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const size_t c_suffixLength = 6;

// Six characters that differ from call to call and from process to process.
std::string Suffix()
{
    static std::atomic<unsigned long long> s_counter{0};
    unsigned long long v = static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           (static_cast<unsigned long long>(getpid()) << 32) ^
                           (++s_counter * 0x9E3779B97F4A7C15ull);
    std::string out;
    for (size_t i = 0; i < c_suffixLength; ++i)
    {
        out += c_letters[v % (sizeof(c_letters) - 1)];
        v = v / (sizeof(c_letters) - 1) ^ (v << 29);
    }
    return out;
}

// The longest name a folder entry may have, as the common file systems allow.
const size_t c_nameMax = 255;
// What Create adds to a prefix: the longest pid, the dot and the six characters.
const size_t c_tailMax = 10 + 1 + c_suffixLength;
// A cut name's hash: "~" and sixteen hexadecimal digits, before the prefix's last dot.
const size_t c_hashLength = 17;

// FNV-1a over the bytes: the same name gives the same hash in every process and build.
std::string Hash(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    static const char c_hex[] = "0123456789abcdef";
    std::string out = "~";
    for (int shift = 60; shift >= 0; shift -= 4)
        out += c_hex[(h >> shift) & 0xF];
    return out;
}

// Links followed before a chain counts as a loop, as the kernel's own limit.
const int c_maxLinks = 40;

// The text of the symbolic link at path, read whole however long it is.
bool ReadLink(const std::string& path, std::string& text)
{
    for (size_t size = 256;; size *= 2)
    {
        text.resize(size);
        const ssize_t length = readlink(path.c_str(), &text[0], size);
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < size)
        {
            text.resize(static_cast<size_t>(length));
            return true;
        }
    }
}

} // namespace

namespace MOXTSaveTemp
{

namespace detail
{

void SplitPrefix(const std::string& prefix, std::string& folder, std::string& namePrefix)
{
    const size_t slash = prefix.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : prefix.substr(0, slash));
    namePrefix = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
}

pid_t WriterOf(const char* name, const std::string& namePrefix)
{
    const std::string s = name;
    if (s.compare(0, namePrefix.size(), namePrefix) != 0)
        return 0;
    size_t i = namePrefix.size();
    unsigned long long pid = 0;
    const size_t digits = i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && i - digits < 10; ++i)
        pid = pid * 10 + static_cast<unsigned>(s[i] - '0');
    if (i == digits || i >= s.size() || s[i] != '.' || s.size() - i - 1 != c_suffixLength)
        return 0;
    for (++i; i < s.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(s[i])))
            return 0;
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

bool Running(pid_t pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace detail

using detail::Running;
using detail::SplitPrefix;
using detail::WriterOf;

std::string FitPrefix(const std::string& prefix)
{
    const size_t slash = prefix.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t length = prefix.size() - start;
    if (length + c_tailMax <= c_nameMax)
        return prefix;
    // Cut where no character of a multi-byte script is split, so the name still reads as text.
    size_t keep = c_nameMax - c_tailMax - c_hashLength - 1;
    while (keep > 0 && (static_cast<unsigned char>(prefix[start + keep]) & 0xC0) == 0x80)
        --keep;
    return prefix.substr(0, start + keep) + Hash(prefix.substr(start)) + ".";
}

std::string KeptPrefix(const std::string& target)
{
    return target + ".kept.";
}

int Create(const std::string& prefix, int targetMode, std::string& path)
{
    const std::string stem = FitPrefix(prefix) + std::to_string(getpid()) + ".";
    const mode_t createMode = targetMode >= 0 ? static_cast<mode_t>(targetMode) & 07777 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = stem + Suffix();
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // The umask may have taken bits the target has: the target's mode is given exactly.
        if (targetMode >= 0 && fchmod(fd, createMode) != 0)
        {
            const int error = errno;
            close(fd);
            unlink(path.c_str());
            errno = error;
            return -1;
        }
        // A folder without locks (some network file systems) still has the pid in the name.
        flock(fd, LOCK_EX | LOCK_NB);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

namespace detail
{

CStaleTemps::CStaleTemps(const std::string& prefix)
{
    SplitPrefix(FitPrefix(prefix), m_folder, m_namePrefix);
    // The temporary files of `<folder>/.<file>.` are the pairs of that file's kept copies: one
    // stays while its copy does, as what tells the copy for a save's (CleanUp).
    std::string ignored, name;
    SplitPrefix(prefix, ignored, name);
    if (name.size() > 2 && name.front() == '.' && name.back() == '.')
        m_keptPrefix = FitPrefix(KeptPrefix(m_folder + "/" + name.substr(1, name.size() - 2)));
}

void CStaleTemps::Take(const char* name)
{
    const pid_t writer = WriterOf(name, m_namePrefix);
    // Another thread of this process may be writing its own temporary file.
    if (writer != 0 && writer != getpid() && !Running(writer))
        m_taken.emplace_back(name);
}

unsigned CStaleTemps::Remove()
{
    unsigned removed = 0;
    for (const std::string& name : m_taken)
    {
        struct stat kept;
        if (!m_keptPrefix.empty() &&
            lstat((m_keptPrefix + name.substr(m_namePrefix.size())).c_str(), &kept) == 0)
            continue;
        const std::string path = m_folder + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        // A writer that shares no process table with us (another container) still holds the lock.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    m_taken.clear();
    return removed;
}

} // namespace detail

unsigned RemoveStale(const std::string& prefix)
{
    detail::CStaleTemps stale(prefix);
    DIR* dir = opendir(stale.Folder().c_str());
    if (!dir)
        return 0;
    while (const dirent* entry = readdir(dir))
        stale.Take(entry->d_name);
    closedir(dir);
    return stale.Remove();
}

bool SaveTarget(const std::string& path, STarget& target)
{
    // The chain is followed by hand: a path that resolves through the kernel (realpath, stat) is
    // lost at a link whose file is gone, and the rename would then replace the link itself.
    std::string current = path;
    for (int links = 0;; ++links)
    {
        struct stat st;
        // Anything but a link (a missing file, an unreadable folder too) is where the save goes;
        // what stops it there is for the writing to report.
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (links == c_maxLinks)
        {
            errno = ELOOP;
            return false;
        }
        std::string text;
        if (!ReadLink(current, text))
            return false;
        if (text.empty())
        {
            errno = ENOENT;
            return false;
        }
        // Not tidied as text: "..", after a folder that is itself a link, must mean what the
        // kernel makes of it.
        const size_t slash = current.rfind('/');
        if (text[0] == '/' || slash == std::string::npos)
            current = text;
        else
            current = current.substr(0, slash + 1) + text;
    }
    target.path = current;
    std::string name;
    SplitPrefix(current, target.folder, name);
    const size_t slash = current.rfind('/');
    target.tempPrefix =
        (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + "." + name + ".";
    return true;
}

bool MayReplace(const std::string& path)
{
    return access(path.c_str(), W_OK) == 0 || errno == ENOENT;
}

} // namespace MOXTSaveTemp
