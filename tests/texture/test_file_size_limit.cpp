// Texture files larger than any reader takes (a disk image or a capture named as a texture) are
// refused by every reader before a byte of them is read, and their size is handed back to be said.
#include "support/MoxFileBuilder.h"
#include "texture/CMOXTexture.h"

#include "../support/OddSizedFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using moxtexture::CMOXTexture;

// A file of size bytes that starts with head; the rest is a hole that takes no room on the disk.
std::string SparseFile(const std::string& name, const std::vector<uint8_t>& head, uint64_t size)
{
    const std::string path = moxtest::writeFile(name, head);
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
}

// A MOX header of 52 bytes that asks for 3 GiB of pixels.
std::vector<uint8_t> MoxHeadOf3GiB()
{
    moxtest::MoxFileBuilder head;
    head.v3Header(moxtest::kRGBA8, 32768, 24576, 1, 1, 1, 1, 0);
    return head.data();
}

TEST(TextureFileSizeLimit, EveryReaderRefusesALargerFileUnreadAndGivesItsSize)
{
    const uint64_t limit = CMOXTexture::FileSizeLimit();
    EXPECT_EQ(limit, uint64_t(2147483647));
    for (const char* suffix : {"mox", "ktx", "ktx2", "astc", "basis", "dds", "png", "jpg", "tga", "bmp"})
    {
        // The second is as large as the MOX header asks: a reader that trusted it would read 3 GiB.
        for (const uint64_t size : {limit + 1, (uint64_t(3) << 30) + 52})
        {
            SCOPED_TRACE(std::string(suffix) + " of " + std::to_string(size) + " bytes");
            const std::vector<uint8_t> head =
                std::string(suffix) == "mox" ? MoxHeadOf3GiB() : std::vector<uint8_t>{};
            const std::string path = SparseFile(std::string("huge.") + suffix, head, size);
            uint64_t refused = 7;
            const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
            const CMOXTexture texture(path.c_str(), &refused);
            const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
            EXPECT_EQ(refused, size);
            EXPECT_EQ(texture.getDataBufferSize(), 0u);
            EXPECT_LT(after.readBytes - before.readBytes, uint64_t(1) << 20) << "the file was read";
            EXPECT_LT(after.peakKiB - before.peakKiB, uint64_t(64) << 10) << "the file was held";
            ::unlink(path.c_str());
        }
    }
}

TEST(TextureFileSizeLimit, AFileWithinTheLimitIsReadAndNothingIsRefused)
{
    moxtest::MoxFileBuilder small;
    small.v3Header(moxtest::kRGBA8, 2, 2, 1, 1, 1, 1, 0).pattern(16, 3);
    uint64_t refused = 7;
    const CMOXTexture texture(small.write("small.mox").c_str(), &refused);
    EXPECT_EQ(refused, 0u);
    ASSERT_EQ(texture.getDataBufferSize(), 16u);
    EXPECT_EQ(texture.getDataPtr()[15], 18);

    // A file at the limit is no refusal: its header, all zeros, is what leaves it without data.
    const std::string atLimit = SparseFile("at_limit.mox", {}, CMOXTexture::FileSizeLimit());
    refused = 7;
    const CMOXTexture zeros(atLimit.c_str(), &refused);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(zeros.getDataBufferSize(), 0u);
    ::unlink(atLimit.c_str());

    // A file that cannot be opened is no refusal for its size either.
    refused = 7;
    const CMOXTexture missing("/nonexistent/missing.mox", &refused);
    EXPECT_EQ(refused, 0u);
}
} // namespace
