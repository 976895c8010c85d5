#include "toolkit/MOXTKernelPath.h"

#include "toolkit/MOXTSaveTemp.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string MOXTCurrentFolder()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size()))
    {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

namespace
{
// The folder an absolute, tidied path is in ("/" for "/" and its own entries).
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The absolute path of the folder or file fd was opened on, as the kernel names it; empty where it
// cannot tell (no /proc, a folder or file removed meanwhile).
std::string NameOfOpened(int fd)
{
    std::vector<char> buffer(PATH_MAX + 1);
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size() || buffer[0] != '/')
        return std::string();
    const std::string named(buffer.data(), static_cast<size_t>(length));
    const std::string removed = " (deleted)";
    if (named.size() > removed.size() && named.compare(named.size() - removed.size(), removed.size(), removed) == 0)
        return std::string();
    return named;
}

// What "<folder>/.." names, where folder is absolute and tidied: its parent as text while it is
// a folder of its own; the parent of the folder a symbolic link leads to; and, where the kernel
// would refuse the path (nothing there, not a folder, a link leading nowhere), empty.
std::string ParentAsKernelHasIt(const std::string& folder)
{
    if (folder == "/")
        return folder;
    struct stat entry;
    if (::lstat(folder.c_str(), &entry) != 0)
        return std::string();
    if (S_ISDIR(entry.st_mode))
        return ParentOf(folder);
    if (!S_ISLNK(entry.st_mode))
        return std::string();
    // The kernel's own walk of "<link>/..", named by the descriptor it gives: resolving the
    // link's target again (realpath) reads every folder of it once per component, which on a
    // deep folder costs seconds for one path.
    const int fd = ::open((folder + "/..").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    const std::string named = NameOfOpened(fd);
    ::close(fd);
    if (!named.empty())
        return named;
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return std::string();
    const std::string target(resolved);
    std::free(resolved);
    return ParentOf(target);
}

// Whether the kernel goes into what path names, as a "." or a '/' after its last name asks.
bool IsFolder(const std::string& path)
{
    struct stat kind;
    return ::stat(path.c_str(), &kind) == 0 && S_ISDIR(kind.st_mode);
}
} // namespace

std::string MOXTKernelPath(const std::string& path)
{
    if (path.empty())
        return path;
    std::string absolute = path;
    if (path[0] != '/')
    {
        const std::string current = MOXTCurrentFolder();
        if (current.empty())
            return path;
        absolute = current + '/' + path;
    }
    // A name the kernel refuses as too long is left for it to refuse: tidied, it could name a
    // file, and each ".." of it would cost a look at the folders.
    if (path.size() >= PATH_MAX)
        return absolute;
    std::string tidy = "/";
    // Once a ".." is left for the kernel, nothing after it is known to the text any more.
    bool refused = false;
    // A "." or a '/' after the last name asks the kernel to go into it.
    bool entered = false;
    for (size_t start = 0; start < absolute.size();)
    {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string component = absolute.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
        {
            entered = entered || component == ".";
            continue;
        }
        if (component == ".." && !refused)
        {
            const std::string parent = ParentAsKernelHasIt(tidy);
            if (!parent.empty())
            {
                tidy = parent;
                entered = false;
                continue;
            }
            refused = true;
        }
        if (tidy.back() != '/')
            tidy += '/';
        tidy += component;
        entered = end < absolute.size();
    }
    // "file.kiv/" and "file.kiv/." name nothing: the kernel refuses them (ENOTDIR), and so
    // must the tidy path.
    if (entered && !refused && tidy != "/" && !IsFolder(tidy))
        tidy += '/';
    return tidy;
}

std::string MOXTNamesFolder(const std::string& path)
{
    std::string file = MOXTKernelPath(path);
    if (file.empty() || file[0] != '/')
        return std::string();
    // The chain a save of the path writes through is the one the file's names lead from: one
    // walk of the links for both, so what is read and what is written never part.
    MOXTSaveTemp::STarget target;
    if (MOXTSaveTemp::SaveTarget(file, target) && target.path != file)
        file = MOXTKernelPath(target.path);
    return ParentOf(file);
}

SMOXTFileIdentity MOXTFileIdentity(const std::string& path)
{
    SMOXTFileIdentity identity;
    identity.path = path;
    struct stat status;
    if (!path.empty() && ::stat(path.c_str(), &status) == 0)
    {
        identity.found = true;
        identity.device = static_cast<unsigned long long>(status.st_dev);
        identity.inode = static_cast<unsigned long long>(status.st_ino);
    }
    return identity;
}

bool MOXTSameFile(const SMOXTFileIdentity& one, const SMOXTFileIdentity& other)
{
    if (!one.path.empty() && one.path == other.path)
        return true;
    // The device and inode, asked afresh for this question, rather than the resolved path
    // (realpath): a hard link's two names resolve apart but are one file, and one stat costs
    // less than a walk of every folder of a deep path.
    return one.found && other.found && one.device == other.device && one.inode == other.inode;
}

SMOXTFileIdentity MOXTResolvedFile(const std::string& path)
{
    SMOXTFileIdentity identity;
    if (path.empty())
        return identity;
    // One open for the name and the inode: a file replaced between two separate looks would
    // give the name of one and the inode of another.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return identity;
    struct stat status;
    if (::fstat(fd, &status) == 0)
    {
        std::string named = NameOfOpened(fd);
        if (named.empty())
        {
            if (char* resolved = ::realpath(path.c_str(), nullptr))
            {
                named = resolved;
                std::free(resolved);
            }
        }
        if (!named.empty())
        {
            identity.path = named;
            identity.found = true;
            identity.device = static_cast<unsigned long long>(status.st_dev);
            identity.inode = static_cast<unsigned long long>(status.st_ino);
        }
    }
    ::close(fd);
    return identity;
}
