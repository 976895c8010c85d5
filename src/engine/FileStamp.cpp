#include "engine/FileStamp.h"

#include "toolkit/MOXTFolderSeparators.h"

#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace KalmirUtils
{

uint64_t GetFileStamp(const CMOXTString& path)
{
    const char* name = path.c_str() ? path.c_str() : "";
    // The file a load reads by that name, a name written with '\' separators too.
    struct stat status;
    if (stat(MOXTResolveFolderSeparators(name).c_str(), &status) != 0)
        throw std::runtime_error(std::string("Cannot open file: ") + name);
    return static_cast<uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
           static_cast<uint64_t>(status.st_mtim.tv_nsec);
}

} // namespace KalmirUtils
