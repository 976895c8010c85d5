// The built-in files are in the memory-file registry before main runs, in their
// fixed order, and every reader that opens a file by name finds them there unless a
// file of that name exists on disk.

#include "support/MediaTestSupport.h"

#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using mediatest::c_registrationOrder;
using mediatest::RegisteredBytes;

namespace
{

// Restores the read path that every other test expects (empty) when a test ends.
struct SReadPathGuard
{
    ~SReadPathGuard() { CMOXTResourceFile::SetReadPath(nullptr); }
};

std::vector<std::string> SplitAtDots(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot; (dot = name.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(name.substr(start, dot - start));
    parts.push_back(name.substr(start));
    return parts;
}

} // namespace

TEST(MediaRegistry, HoldsTheThirtyFourFilesInRegistrationOrder)
{
    // Nothing in this program registers files at run time: what is there came from
    // the static registration.
    ASSERT_EQ(CMOXTMemoryFileSystem::GetNumFiles(), 34);
    for (int i = 0; i < 34; ++i)
        EXPECT_STREQ(CMOXTMemoryFileSystem::GetFilename(i), c_registrationOrder[i]) << "entry " << i;
}

TEST(MediaRegistry, EveryNameOpensThroughTheResourceLayerFromMemory)
{
    for (const char* name : c_registrationOrder)
    {
        SCOPED_TRACE(name);
        const void* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile(name, &data, &size));
        CMOXTResourceFile file(name);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.IsMemoryFile());
        EXPECT_EQ(file.Size(), size);
        EXPECT_EQ(static_cast<const void*>(file.DataPtr()), data);
        EXPECT_GT(size, 0u);
        // A zero byte follows every file, outside its size, so that a reader that
        // takes the bytes for a C string stops there.
        EXPECT_EQ(file.DataPtr()[file.Size()], '\0');
    }
}

TEST(MediaRegistry, NamesAreMatchedWholeAndCaseSensitively)
{
    for (const char* name :
         {"__TEAPOT.kiv", "__teapot", "media/__teapot.kiv", "libfx", "", "kalmir_basemap.MOX"})
    {
        CMOXTResourceFile file(name);
        EXPECT_FALSE(file.IsOpen()) << name;
    }
}

TEST(MediaRegistry, LibraryEffectsListInTableOrderAndSplitAtTheDots)
{
    // The add-material dialog offers every registered name holding "libfx", in
    // registration order, split into its parts at the dots.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Basic Effect", "Basic Lighting"},
        {"Basic Effect", "Basic Texturing"},
        {"Lighting Effect", "Anisotropic"},
        {"Lighting Effect", "Complex Lighting"},
        {"Lighting Effect", "Fast Transformation & Lighting"},
        {"Misc Effect", "Cell Shading"},
        {"Misc Effect", "Fog"},
        {"Misc Effect", "Refraction"},
        {"Skinned Effect", "Basic Lighting"},
        {"Skinned Effect", "Basic Texturing"},
        {"Texture Effect", "Bumpmap"},
        {"Texture Effect", "Fresnel Reflection"},
        {"Texture Effect", "Iridescence"},
        {"Texture Effect", "Cubemap Reflection"},
    };
    std::vector<std::pair<std::string, std::string>> found;
    for (int i = 0; i < CMOXTMemoryFileSystem::GetNumFiles(); ++i)
    {
        const std::string name = CMOXTMemoryFileSystem::GetFilename(i);
        if (name.find("libfx") == std::string::npos)
            continue;
        const std::vector<std::string> parts = SplitAtDots(name);
        ASSERT_EQ(parts.size(), 5u) << name;
        EXPECT_EQ(parts[0], "libfx");
        EXPECT_EQ(parts[1], "OGL");
        EXPECT_EQ(parts[4], "jex");
        found.emplace_back(parts[2], parts[3]);
    }
    EXPECT_EQ(found, expected);
}

TEST(MediaRegistry, AFileOnDiskTakesPrecedenceAndTheBuiltInOneReturnsWhenItGoes)
{
    SReadPathGuard guard;
    mediatest::CTempFolder folder;
    const std::string diskBytes = "not the built-in teapot";
    const std::string path = folder.Write("__teapot.kiv", diskBytes);
    CMOXTResourceFile::SetReadPath((folder.Path() + "/").c_str());
    {
        CMOXTResourceFile file("__teapot.kiv");
        ASSERT_TRUE(file.IsOpen());
        EXPECT_FALSE(file.IsMemoryFile());
        EXPECT_EQ(std::string(file.DataPtr(), file.Size()), diskBytes);
    }
    // An empty file on disk counts as absent.
    folder.Write("__teapot.kiv", "");
    {
        CMOXTResourceFile file("__teapot.kiv");
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.IsMemoryFile());
    }
    std::remove(path.c_str());
    CMOXTResourceFile file("__teapot.kiv");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsMemoryFile());
    EXPECT_EQ(std::string(file.DataPtr(), file.Size()), RegisteredBytes("__teapot.kiv"));
}
