#include "texture/Platform.h"

std::fstream MOXfstream(const char* path, std::ios_base::openmode mode)
{
    std::fstream stream;
    if (path)
        stream.open(path, mode);
    else
        stream.setstate(std::ios_base::failbit);
    return stream;
}

std::FILE* MOXfopen(const char* path, const char* mode)
{
    return path && mode ? std::fopen(path, mode) : nullptr;
}

namespace platform
{
bool ProcessDetached()
{
    return false;
}
} // namespace platform
