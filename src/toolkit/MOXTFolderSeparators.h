#pragma once

#include <string>
#include <sys/stat.h>

/// The path to open for a name read from a scene or effect file: the path as written when
/// something of that name exists, otherwise with every '\' taken as a folder separator (as
/// files written on Windows name folders) and "." folders left out.
inline std::string MOXTResolveFolderSeparators(const std::string& path)
{
    struct stat status;
    if (path.find('\\') == std::string::npos || stat(path.c_str(), &status) == 0)
        return path;
    std::string resolved = path;
    for (char& c : resolved)
        if (c == '\\')
            c = '/';
    for (size_t at = resolved.find("/./"); at != std::string::npos; at = resolved.find("/./", at))
        resolved.erase(at, 2);
    while (resolved.compare(0, 2, "./") == 0)
        resolved.erase(0, 2);
    return resolved;
}
