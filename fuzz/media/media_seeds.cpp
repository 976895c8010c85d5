// Writes every built-in memory file into <folder>/<extension>/ and the option text of
// every built-in scene into <folder>/options/, as seeds for the fuzz targets.
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// True only if each byte was written and the close, which flushes the buffer, succeeded as well.
bool WriteFile(const std::filesystem::path& path, const void* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, while 1 further down means a seed could not be written.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argc > 0 ? argv[0] : "media_seeds");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int i = 0; i < CMOXTMemoryFileSystem::GetNumFiles(); ++i)
    {
        const char* name = CMOXTMemoryFileSystem::GetFilename(i);
        const void* data = nullptr;
        size_t size = 0;
        if (!name || !CMOXTMemoryFileSystem::GetFile(name, &data, &size))
            continue;
        const std::string extension = std::filesystem::path(name).extension().string();
        // Skips names whose extension is empty or a lone dot, which would leave no folder name
        // once the dot is cut off; ".kiv" gives "kiv".
        if (extension.size() < 2)
            continue;
        const std::filesystem::path folder = out / extension.substr(1);
        std::filesystem::create_directories(folder);
        if (!WriteFile(folder / name, data, size))
            return 1;
        if (extension != ".kiv")
            continue;
        // Zero-filled, so the test of options[0] below sees an empty text if the reader puts
        // nothing there.
        std::vector<char> options(64 * 1024, '\0');
        CMOXTModelKIV scene;
        // ReadFromMemory returns 0 on success; a scene that fails to read or has no option text
        // gives no options seed, but its own file is already written.
        if (scene.ReadFromMemory(static_cast<const char*>(data), size, options.data(), options.size()) == 0 &&
            options[0] != '\0')
        {
            std::filesystem::create_directories(out / "options");
            // The full name is kept, so a.kiv becomes options/a.kiv.txt. strlen leaves the
            // buffer's zero padding out of the seed.
            if (!WriteFile(out / "options" / (std::string(name) + ".txt"), options.data(), std::strlen(options.data())))
                return 1;
        }
    }
    return 0;
}
