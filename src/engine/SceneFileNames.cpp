#include "engine/SceneFileNames.h"

#include "toolkit/MOXTFolderSeparators.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTKernelPath.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace scenefilenames
{

namespace
{
std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// The text that leads from folder to path, both absolute and tidied, climbing with "..";
// empty where path is the folder itself.
std::string RelativeText(const std::string& folder, const std::string& path)
{
    const std::vector<std::string> from = Components(folder);
    const std::vector<std::string> to = Components(path);
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;
    std::string text;
    for (size_t i = common; i < from.size(); ++i)
        text += "../";
    for (size_t i = common; i < to.size(); ++i)
        text += to[i] + (i + 1 < to.size() ? "/" : "");
    return text;
}

// The path with every link and ".." resolved; for a file not there, its folder's so resolved
// with its name after it; empty where not even its folder resolves.
std::string Real(const std::string& path)
{
    if (char* real = ::realpath(path.c_str(), nullptr))
    {
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash + 1 >= path.size())
        return std::string();
    char* folder = ::realpath(slash == 0 ? "/" : path.substr(0, slash).c_str(), nullptr);
    if (!folder)
        return std::string();
    std::string resolved(folder);
    std::free(folder);
    if (resolved != "/")
        resolved += '/';
    return resolved + path.substr(slash + 1);
}
} // namespace

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string Resolve(const std::string& folder, const std::string& name)
{
    return MOXTKernelPath(MOXTResolveFolderSeparators(IsAbsolute(name) ? name : folder + '/' + name));
}

std::string FromEffect(const std::string& effectFile, const std::string& name)
{
    return CMOXTJEXParser::NamePath(CMOXTJEXParser::FolderOf(effectFile), name);
}

bool IsBuiltInTexture(const std::string& path)
{
    if (path.empty() || OnDisk(path))
        return false;
    const size_t separator = path.find_last_of("/\\");
    const std::string bare = separator == std::string::npos ? path : path.substr(separator + 1);
    const void* data = nullptr;
    size_t size = 0;
    return !bare.empty() && CMOXTMemoryFileSystem::GetFile(bare.c_str(), &data, &size);
}

bool LeadsTo(const std::string& folder, const std::string& name, const std::string& path)
{
    if (name.empty())
        return false;
    return SameFile(Resolve(folder, name), path);
}

bool SameFile(const std::string& a, const std::string& b)
{
    return a == b || MOXTSameFile(MOXTFileIdentity(a), MOXTFileIdentity(b));
}

std::string ShownName(const std::string& folder, const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    // The folder may be spelt through a link the scene was opened by, or as the kernel names
    // the current folder (the path the link leads to): one folder either way.
    if (directory == folder || (!folder.empty() && SameFile(directory, folder)))
        return path.substr(slash + 1);
    return path;
}

SStoredName NameFor(const std::string& folder, const std::string& path)
{
    const std::string target = MOXTKernelPath(IsAbsolute(path) ? path : folder + '/' + path);
    const std::string from = MOXTKernelPath(folder);
    // Through a folder that is a symbolic link ".." climbs from where the link leads, so the
    // text that leads there is found from the folders as written and as the kernel resolves
    // them; the shorter is kept, since a file in the folder named by the path the link leads to
    // is reached both by its bare name and by a climb out of the link and back in.
    std::string best;
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::string base = pass == 0 ? from : Real(from);
        const std::string file = pass == 0 ? target : Real(target);
        if (!IsAbsolute(base) || !IsAbsolute(file))
            continue;
        const std::string relative = RelativeText(base, file);
        if (!relative.empty() && (best.empty() || relative.size() < best.size()) &&
            LeadsTo(from, relative, target))
            best = relative;
    }
    if (!best.empty())
        return {best, false};
    return {target, true};
}

bool OnDisk(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

} // namespace scenefilenames
