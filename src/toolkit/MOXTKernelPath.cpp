#include "toolkit/MOXTKernelPath.h"

#include <cerrno>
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

std::string MOXTKernelPath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    const std::string current = MOXTCurrentFolder();
    if (current.empty())
        return path;
    return current.back() == '/' ? current + path : current + '/' + path;
}
