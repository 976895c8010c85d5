// The AMTC optimise passes give the blocks they always gave: the bytes of small
// photograph crops at every quality, both generations, 2 and 4 bpp, held as
// hashes of the output of the engine as it stood before the passes learned to
// skip blocks whose refinement could not change.
#include "support/TestPhotos.h"

#include "codecs/AMTCEngineEntry.h"
#include "codecs/AMTCImage.h"
#include "codecs/AMTCRepresentativeSearch.h"
#include "codecs/AMTCThreadSupport.h"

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

// Through the entry, or with refineEverything straight through the search
// with every block the passes name refined, repeats included.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, const Variant& v, uint8_t q,
                              uint32_t threadLimit, bool refineEverything = false)
{
    std::vector<uint8_t> blocks(size_t(w) * h * v.bpp / 8);
    if (refineEverything)
    {
        AMTCImage* image = NewImage(w, h);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(image->Rows[y], &src[size_t(y) * w * 4], size_t(w) * 4);
        const SearchHooks hooks{LaunchThread, 0, 0, 1};
        const int ok = SearchForImageRepresentatives(image, 4, uint32_t(v.bpp), uint8_t(v.generation), blocks.data(),
                                                     1, q, 0, nullptr, threadLimit, &hooks);
        FreeImage(image);
        if (!ok)
            blocks.clear();
        return blocks;
    }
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

// Bands of block rows on their own threads read each other's edge rows, and
// graphics with few colours take the palette modes whose variants follow the
// pass parity: the bytes are those of one thread refining every block the
// passes name, repeats included.
TEST(AmtcPassBytes, SkippingMatchesRefiningEverythingOnThreadsAndGraphics)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    const uint32_t w = 32, h = 32;
    codectest::TestImage graphic;
    graphic.name = "graphic";
    graphic.width = w;
    graphic.height = h;
    graphic.rgba.resize(size_t(w) * h * 4);
    const uint8_t palette[4][4] = {{250, 20, 20, 255}, {20, 20, 240, 255}, {240, 240, 240, 255}, {10, 10, 10, 0}};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            std::memcpy(&graphic.rgba[(size_t(y) * w + x) * 4], palette[((x / 3) ^ (y / 5) ^ (x * y / 37)) & 3], 4);
    const codectest::TestImage& photo = photos.front();
    const std::vector<uint8_t> sources[2] = {Crop(photo, photo.width / 3, photo.height / 3, w, h),
                                             Crop(graphic, 0, 0, w, h)};
    for (const std::vector<uint8_t>& src : sources)
        for (const Variant& v : kVariants)
        {
            const uint8_t q = v.bpp == 4 ? 6 : 4;
            const std::string where = std::string(&src == &sources[0] ? "photo " : "graphic ") + v.name;
            const std::vector<uint8_t> everything = Compress(src, w, h, v, q, 1, true);
            ASSERT_FALSE(everything.empty()) << where;
            EXPECT_EQ(Compress(src, w, h, v, q, 1), everything) << where;
            EXPECT_EQ(Compress(src, w, h, v, q, 4), everything) << where << ", four threads";
        }
}
