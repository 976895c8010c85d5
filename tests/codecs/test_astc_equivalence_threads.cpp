// ASTCCompress and ASTCDecompress against libastcenc called directly on one
// thread, surface by surface: the codec adds the MIP, member and face walk, the
// working image and the spread over the pool, and none of them may change a
// byte. Footprints, presets, thread counts and texture shapes vary together
// over the table rather than as a full product, which would take minutes at the
// thorough presets.
#include "codecs/ASTCCodec.h"
#include "support/ASTCDirect.h"
#include "support/ASTCTextures.h"
#include "texture/JobPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace moxtexture;

namespace
{

// Each table row becomes one parameterised test: a generated texture is compressed and
// decompressed by the codec, then every surface is repeated through one encoder and one decoder
// context of astcenc, and the bytes must match. The codec runs first over the whole texture, so
// the direct calls only read its results. A separate test runs two compressions at the same time
// and compares them with single-threaded references made beforehand.
struct Case
{
    const char* name;
    LumakitPixelFormat format;
    unsigned quality;
    unsigned maxThreads;
    unsigned w, h, d, mips, members, faces;
    LumakitColourSpace colourSpace;
    bool hdr;
};

// Expected profile and preset spelled out rather than derived by the code under test.
astcenc_profile expectedProfile(const Case& c)
{
    // HDR is tested first, so the HDR row marked sRGB expects the HDR profile whatever its colour
    // space says.
    return c.hdr ? ASTCENC_PRF_HDR : c.colourSpace == LCS_sRGB ? ASTCENC_PRF_LDR_SRGB : ASTCENC_PRF_LDR;
}

// After the format come the quality, the thread limit with 0 for all threads, then width, height,
// depth, levels, members and faces. Most sizes are not multiples of the footprint, so edge blocks
// are partly filled; 37 x 23 with six levels goes down to 1 x 1.
const Case kCases[] = {
    {"4x4 fastest one thread, MIP chain", LPF_ASTC_4x4, 0, 1, 37, 23, 1, 6, 1, 1, LCS_lRGB, false},
    {"4x4 fast three threads, members, sRGB", LPF_ASTC_4x4, 1, 3, 37, 23, 1, 3, 2, 1, LCS_sRGB, false},
    {"4x4 medium all threads, cube MIP chain", LPF_ASTC_4x4, 2, 0, 32, 32, 1, 6, 1, 6, LCS_lRGB, false},
    {"4x4 exhaustive all threads", LPF_ASTC_4x4, 4, 0, 16, 12, 1, 1, 1, 1, LCS_lRGB, false},
    {"6x6 thorough three threads, two levels", LPF_ASTC_6x6, 3, 3, 30, 17, 1, 2, 1, 1, LCS_lRGB, false},
    {"6x6 quality 7 is medium, members", LPF_ASTC_6x6, 7, 0, 41, 29, 1, 1, 3, 1, LCS_sRGB, false},
    {"12x12 exhaustive three threads", LPF_ASTC_12x12, 4, 3, 25, 13, 1, 2, 1, 1, LCS_lRGB, false},
    {"12x12 fast all threads, cube MIP chain", LPF_ASTC_12x12, 1, 0, 100, 60, 1, 7, 1, 6, LCS_lRGB, false},
    {"3x3x3 medium three threads, volume MIPs", LPF_ASTC_3x3x3, 2, 3, 10, 7, 6, 3, 1, 1, LCS_lRGB, false},
    {"3x3x3 fastest all threads, members", LPF_ASTC_3x3x3, 0, 0, 9, 9, 9, 1, 2, 1, LCS_sRGB, false},
    {"6x6x6 fast one thread, two levels", LPF_ASTC_6x6x6, 1, 1, 13, 12, 7, 2, 1, 1, LCS_lRGB, false},
    {"6x6x6 medium all threads", LPF_ASTC_6x6x6, 2, 0, 12, 12, 12, 1, 1, 1, LCS_lRGB, false},
    {"4x4 HDR fast three threads, sRGB ignored", LPF_ASTC_4x4, 1, 3, 20, 20, 1, 3, 1, 2, LCS_sRGB, true},
    {"6x6x6 HDR medium all threads", LPF_ASTC_6x6x6, 2, 0, 8, 8, 8, 2, 1, 1, LCS_lRGB, true},
};

// GoogleTest finds this through the namespace of Case and prints the row's name on failure;
// without it the raw bytes of the struct would appear.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class AstcEquivalence : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(AstcEquivalence, CompressAndDecompressEqualDirectCalls)
{
    const Case& c = GetParam();
    const ASTCBlockSize fp = ASTCFootprint(c.format);
    // The last argument differs between rows of different format or quality, because quality stays
    // far below 131.
    const CMOXTexture source = codectest::rgbaTexture(c.w, c.h, c.d, c.mips, c.members, c.faces,
                                                      c.colourSpace, c.hdr, c.format * 131 + c.quality);
    CMOXTexture astc = codectest::sameShape(source, PixelType(c.format));

    const uint32_t written = ASTCCompress(source, astc, LumakitCompressorQuality(c.quality), c.maxThreads);
    // The return value has to account for every level, member and face, so a skipped surface shows
    // up before any bytes are compared.
    ASSERT_EQ(written, astc.getDataSize(-1, true, true));

    CMOXTexture decoded = codectest::decodedShape(astc);
    ASSERT_EQ(ASTCDecompress(astc, decoded), decoded.getDataSize(-1, true, true));

    // Qualities above 4 are expected to behave as medium, so the row with quality 7 is compared
    // with preset 2.
    codectest::ASTCDirect encoder(expectedProfile(c), fp.x, fp.y, fp.z, c.quality < 5 ? int(c.quality) : 2);
    // Preset -1 asks the helper for a context used only to decompress.
    codectest::ASTCDirect decoder(expectedProfile(c), fp.x, fp.y, fp.z, -1);
    ASSERT_TRUE(encoder.ok() && decoder.ok());
    for (unsigned m = 0; m < c.mips; ++m)
        for (unsigned s = 0; s < c.members; ++s)
            for (unsigned f = 0; f < c.faces; ++f)
            {
                SCOPED_TRACE("level " + std::to_string(m) + " member " + std::to_string(s) + " face " +
                             std::to_string(f));
                // Sizes come from the level, not from the row: 10 x 7 x 6 becomes 5 x 3 x 3 and
                // then 2 x 1 x 1.
                const unsigned w = source.getWidth(m), h = source.getHeight(m), d = source.getDepth(m);
                const std::vector<uint8_t> blocks = encoder.compress(source.getDataPtr(m, s, f), w, h, d);
                // Must hold before the memcmp, whose length is taken from this vector.
                ASSERT_EQ(blocks.size(), encoder.blockBytes(w, h, d));
                EXPECT_EQ(0, std::memcmp(astc.getDataPtr(m, s, f), blocks.data(), blocks.size()));

                const std::vector<uint8_t> texels = decoder.decompress(astc.getDataPtr(m, s, f), w, h, d);
                // An empty result would make the comparison below cover zero bytes and pass, so it
                // has to stop the test here.
                ASSERT_FALSE(texels.empty());
                EXPECT_EQ(0, std::memcmp(decoded.getDataPtr(m, s, f), texels.data(), texels.size()));
            }
}

INSTANTIATE_TEST_SUITE_P(Table, AstcEquivalence, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique. "4x4 exhaustive all threads"
                             // becomes "4x4_exhaustive_all_threads"; two rows that differ only in
                             // punctuation would collide.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Two callers share the pool: each waits for its own jobs only, and neither
// disturbs the other's blocks.
TEST(AstcPoolSharing, TwoCompressionsAtOnceMatchOneAtATime)
{
    // The two textures differ in shape, footprint and colour space, so blocks or settings that
    // strayed from one call to the other would change the bytes.
    const CMOXTexture a = codectest::rgbaTexture(48, 40, 1, 3, 2, 1, LCS_lRGB, false, 1);
    const CMOXTexture b = codectest::rgbaTexture(30, 30, 6, 2, 1, 1, LCS_sRGB, false, 2);
    CMOXTexture aAlone = codectest::sameShape(a, PixelType(LPF_ASTC_5x5));
    CMOXTexture bAlone = codectest::sameShape(b, PixelType(LPF_ASTC_4x4x4));
    // References are made one after the other on a single thread, before any sharing begins.
    ASSERT_NE(ASTCCompress(a, aAlone, LCQ_Fast, 1), 0u);
    ASSERT_NE(ASTCCompress(b, bAlone, LCQ_Fast, 1), 0u);

    // How the two calls overlap varies from run to run, so several rounds give an interleaving
    // problem more chances to show.
    for (int round = 0; round < 3; ++round)
    {
        CMOXTexture aShared = codectest::sameShape(a, PixelType(LPF_ASTC_5x5));
        CMOXTexture bShared = codectest::sameShape(b, PixelType(LPF_ASTC_4x4x4));
        uint32_t aBytes = 0, bBytes = 0;
        std::thread other([&] { bBytes = ASTCCompress(b, bShared, LCQ_Fast, 0); });
        aBytes = ASTCCompress(a, aShared, LCQ_Fast, 0);
        // bBytes and bShared belong to the other thread until this join; reading them earlier
        // would be a data race.
        other.join();
        // The sizes are checked first because they serve as the memcmp lengths below, where a
        // refused call's zero would compare nothing.
        EXPECT_EQ(aBytes, aAlone.getDataSize(-1, true, true));
        EXPECT_EQ(bBytes, bAlone.getDataSize(-1, true, true));
        EXPECT_EQ(0, std::memcmp(aShared.getDataPtr(), aAlone.getDataPtr(), aBytes));
        EXPECT_EQ(0, std::memcmp(bShared.getDataPtr(), bAlone.getDataPtr(), bBytes));
    }
}
