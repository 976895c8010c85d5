#include "toolkit/MOXTKernelPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return std::string();
    const std::string target(resolved);
    std::free(resolved);
    struct stat kind;
    if (::stat(target.c_str(), &kind) != 0 || !S_ISDIR(kind.st_mode))
        return std::string();
    return ParentOf(target);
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
    std::string tidy = "/";
    // Once a ".." is left for the kernel, nothing after it is known to the text any more.
    bool refused = false;
    for (size_t start = 0; start < absolute.size();)
    {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string component = absolute.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == ".." && !refused)
        {
            const std::string parent = ParentAsKernelHasIt(tidy);
            if (!parent.empty())
            {
                tidy = parent;
                continue;
            }
            refused = true;
        }
        if (tidy.back() != '/')
            tidy += '/';
        tidy += component;
    }
    return tidy;
}
