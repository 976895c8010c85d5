// The AMTC optimise passes give the blocks they always gave: the bytes of small
// photograph crops at every quality, both generations, 2 and 4 bpp, held as
// hashes of the output of the engine as it stood before the passes learned to
// skip blocks whose refinement could not change.
#include "support/TestPhotos.h"

#include "codecs/AMTCEngineEntry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

uint64_t Fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

std::vector<uint8_t> Crop(const codectest::TestImage& photo, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h)
{
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w * 4], &photo.rgba[((size_t(y0) + y) * photo.width + x0) * 4], w * 4);
    return out;
}

struct Variant
{
    int generation, bpp;
    const char* name;
};

const Variant kVariants[] = {
    {0, 2, "g1_2bpp"},
    {0, 4, "g1_4bpp"},
    {1, 2, "g2_2bpp"},
    {1, 4, "g2_4bpp"},
};

std::vector<uint8_t> Compress(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, const Variant& v, uint8_t q,
                              uint32_t threadLimit)
{
    std::vector<uint8_t> blocks(size_t(w) * h * v.bpp / 8);
    const int rc = RUVEVCompressTexture(src.data(), 1, int32_t(w), h, 0, blocks.data(), q, 0, 0, 0, 4, v.bpp,
                                        v.generation, 0, 1, 0, nullptr, threadLimit);
    if (rc != 0)
        blocks.clear();
    return blocks;
}

// Hashes keyed "photo variant quality", from the engine before the change.
const std::map<std::string, uint64_t>& Expected()
{
    static const std::map<std::string, uint64_t> table = {
#include "support/AmtcPassBytes.inc"
    };
    return table;
}

} // namespace

// 32 x 16 pixels off the centre of every photograph: 16 blocks at 2 bpp and 32
// at 4 bpp, enough neighbours for passes to skip some and not others.
TEST(AmtcPassBytes, PhotoCropsAtEveryQuality)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    const uint32_t w = 32, h = 16;
    int compared = 0;
    for (const codectest::TestImage& photo : photos)
    {
        ASSERT_GE(photo.width, 2 * w);
        ASSERT_GE(photo.height, 2 * h);
        const std::vector<uint8_t> src = Crop(photo, photo.width / 2 - w / 3, photo.height / 2 - h / 3, w, h);
        for (const Variant& v : kVariants)
            for (uint8_t q = 0; q <= 6; ++q)
            {
                const std::string key = photo.name + " " + v.name + " " + std::to_string(q);
                const std::vector<uint8_t> blocks = Compress(src, w, h, v, q, 1);
                ASSERT_FALSE(blocks.empty()) << key;
                const uint64_t hash = Fnv1a(blocks);
                const auto it = Expected().find(key);
                if (it == Expected().end())
                {
                    std::printf("{\"%s\", 0x%016llxull},\n", key.c_str(), (unsigned long long)hash);
                    ADD_FAILURE() << "no expected bytes for " << key;
                    continue;
                }
                EXPECT_EQ(hash, it->second) << key;
                ++compared;
            }
    }
    EXPECT_EQ(compared, int(photos.size()) * 4 * 7);
}

// Bands of block rows on their own threads read each other's edge rows: the
// bytes are those of one thread, whatever the thread count.
TEST(AmtcPassBytes, ThreadedBandsGiveTheSingleThreadBytes)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    const codectest::TestImage& photo = photos.front();
    const uint32_t w = 32, h = 32;
    const std::vector<uint8_t> src = Crop(photo, photo.width / 3, photo.height / 3, w, h);
    for (const Variant& v : kVariants)
        for (uint8_t q : {uint8_t(4), uint8_t(6)})
        {
            const std::vector<uint8_t> one = Compress(src, w, h, v, q, 1);
            ASSERT_FALSE(one.empty());
            for (uint32_t limit : {2u, 4u})
                EXPECT_EQ(Compress(src, w, h, v, q, limit), one) << v.name << " quality " << int(q) << " limit " << limit;
        }
}
