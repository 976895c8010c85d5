// A texture file that is a pipe, a folder or a device: every reader the suffix chooses refuses it
// at once and leaves the texture empty, as for a missing file.
#include "texture/CMOXTexture.h"
#include "texture/Platform.h"

#include "support/MoxFileBuilder.h"
#include "../support/PipeWatchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using moxtexture::CMOXTexture;

namespace
{

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of('/'));
}

TEST(TextureFileKinds, PipesFoldersAndDevicesGiveAnEmptyTextureAtOnce)
{
    for (const char* suffix : {".mox", ".ktx", ".ktx2", ".dds", ".astc", ".basis", ".png"})
    {
        SCOPED_TRACE(suffix);
        const std::string dir = FolderOf(moxtest::writeFile("regular", {1}));
        moxtest::PipeWatchdog pipe(dir + "/pipe" + suffix);
        ASSERT_TRUE(pipe.Made());
        const std::vector<moxtest::NotRegularFile> files = moxtest::NotRegularFiles(pipe, dir, suffix);
        ASSERT_EQ(files.size(), 4u);
        for (const moxtest::NotRegularFile& file : files)
        {
            SCOPED_TRACE(file.kind);
            const CMOXTexture texture(file.path.c_str());
            EXPECT_EQ(texture.getDataBufferSize(), 0u);
            EXPECT_EQ(texture.getWidth(0), 0u);
            EXPECT_EQ(texture.getNumMIPLevels(), 0u);
        }
        EXPECT_FALSE(pipe.Released()) << "the reader waited on the pipe";
    }
}

TEST(TextureFileKinds, ThePlatformOpensForReadingOnlyRegularFiles)
{
    const std::string regular = moxtest::writeFile("regular.bin", {7, 8});
    const std::string dir = FolderOf(regular);
    moxtest::PipeWatchdog pipe(dir + "/pipe");
    ASSERT_TRUE(pipe.Made());
    for (const moxtest::NotRegularFile& file : moxtest::NotRegularFiles(pipe, dir, ""))
    {
        SCOPED_TRACE(file.kind);
        for (const char* mode : {"r", "rb"})
            EXPECT_EQ(MOXfopen(file.path.c_str(), mode), nullptr);
        EXPECT_FALSE(MOXfstream(file.path.c_str(), std::ios::in | std::ios::binary).is_open());
    }
    EXPECT_FALSE(pipe.Released()) << "an open waited on the pipe";

    // A regular file reads as before, through either handle.
    std::FILE* f = MOXfopen(regular.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 7);
    std::fclose(f);
    std::fstream stream = MOXfstream(regular.c_str(), std::ios::in | std::ios::binary);
    ASSERT_TRUE(stream.good());
    stream.get();
    EXPECT_EQ(stream.get(), 8);
    // Writing modes are left as they were.
    std::fstream out = MOXfstream((dir + "/written.bin").c_str(), std::ios::out | std::ios::binary);
    EXPECT_TRUE(out.is_open());
}

} // namespace
