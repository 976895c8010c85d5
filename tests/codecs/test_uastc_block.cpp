// The UASTC block layer against the UASTC format text: field positions from
// its mode summary, the unquantisation tables, the anchors of every partition
// pattern, and every mode transcoded to ASTC and decoded by libastcenc equal to
// a direct decode by the text's formulas (to astcenc's rounding).
#include "codecs/UASTCBlock.h"
#include "codecs/UASTCBlockEncoder.h"
#include "support/ASTCDirect.h"
#include "support/GeneratedImages.h"
#include "support/UASTCReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace moxtexture;

namespace
{

// The lowest set bit at or above from, or 128.
unsigned firstSetBit(const uint8_t block[16], unsigned from)
{
    // Bits are numbered from the low end of byte 0 upwards, so bit 29 is bit 5 of byte 3.
    for (unsigned b = from; b < 128; ++b)
        if ((block[b / 8] >> (b % 8)) & 1)
            return b;
    // One past the last real bit, so a field whose value never reached the block fails the
    // comparison instead of matching some position.
    return 128;
}

// Names the one field that a case sets to one before packing.
enum Field
{
    kRL0,
    kPattern,
    kETC2T,
    kCsel,
    kWeights
};

} // namespace

// Packs a block with a single field set to one and looks for the first set bit after the mode
// code. That bit must be the field's start, so a field that is shifted, swapped with another or
// too wide shows up as a wrong position.
TEST(UASTCBlock, FieldsSitWhereTheModeSummaryPutsThem)
{
    // Positions count from bit 0 of the whole block, not from the end of the mode code. Mode 8 has
    // no row.
    const struct
    {
        unsigned mode;
        Field field;
        unsigned bit;
    } cases[] = {
        {0, kRL0, 29},      {0, kWeights, 65},  {1, kWeights, 69},  {2, kWeights, 73},  {3, kPattern, 20},
        {3, kRL0, 53},      {3, kWeights, 89},  {4, kWeights, 89},  {5, kRL0, 20},      {5, kWeights, 68},
        {7, kPattern, 20},  {7, kRL0, 53},      {7, kWeights, 89},  {9, kETC2T, 20},    {9, kPattern, 28},
        {9, kRL0, 33},      {9, kWeights, 97},  {10, kETC2T, 12},   {10, kRL0, 33},     {10, kWeights, 65},
        {11, kCsel, 19},    {11, kRL0, 34},     {11, kWeights, 66}, {12, kWeights, 81}, {13, kETC2T, 20},
        {13, kRL0, 30},     {13, kWeights, 94}, {14, kRL0, 28},     {14, kWeights, 92}, {15, kRL0, 30},
        {15, kWeights, 62}, {16, kWeights, 98}, {17, kWeights, 61}, {18, kRL0, 19},     {18, kWeights, 49},
        {6, kCsel, 20},
    };
    for (const auto& c : cases)
    {
        SUASTCBlock b;
        b.mode = int(c.mode);
        // Both are cleared explicitly because the search stops at the first set bit: in mode 9,
        // for example, etc2t sits at bit 20, ahead of the pattern at 28 and the endpoints at 33.
        b.etc2t = 0;
        b.etc2m = 0;
        const SUASTCMode& m = UASTCMode(c.mode);
        switch (c.field)
        {
        // One sets just the lowest bit of a value, which makes the bit found the start of the
        // field and not somewhere inside it.
        case kRL0: b.bits[0] = 1; break;
        case kPattern: b.pattern = 1; break;
        case kETC2T: b.etc2t = 1; break;
        case kCsel: b.csel = 1; break;
        case kWeights:
            // Texel 0 is an anchor: with one weight bit it has none, so probe texel 1.
            if (m.wbits == 1)
                b.weights[0][1] = 1;
            else
                b.weights[0][0] = 1;
            break;
        }
        uint8_t block[16];
        PackUASTCBlock(b, block);
        // The search begins after the mode code, since the code has set bits of its own that would
        // otherwise be found first.
        EXPECT_EQ(firstSetBit(block, m.codeBits), c.bit) << "mode " << c.mode << " field " << c.field;
    }
}

// Each index joins two parts: the trit or quint above, the plain bits below. The test splits them
// again before the call, as the function takes them separately.
TEST(UASTCBlock, EndpointsUnquantiseAsTheTablesSay)
{
    // (mode's trits or quints, bits, the table's index, value / 255).
    const struct
    {
        unsigned tq, bits, index, value;
    } cases[] = {
        {3, 2, 2, 69},   {3, 2, 5, 232},  {3, 2, 11, 139}, {5, 3, 34, 58},  {5, 3, 8, 6},    {5, 3, 39, 132},
        {3, 4, 2, 16},   {3, 4, 16, 5},   {3, 4, 47, 131}, {5, 5, 32, 1},   {5, 5, 159, 129}, {5, 5, 65, 252},
        {3, 6, 64, 1},   {3, 6, 191, 129}, {0, 5, 0x15, 0xAD}, {0, 4, 0x9, 0x99}, {0, 8, 0x5A, 0x5A},
    };
    // For {3, 2, 11, 139} the trit is 11 >> 2 = 2 and the bits are 11 & 3 = 3. With no trit or
    // quint the upper part is 0 and the bits are repeated to fill a byte: 10101 becomes 10101101,
    // or 0xAD.
    for (const auto& c : cases)
        EXPECT_EQ(UnquantiseASTCEndpoint(c.tq, c.bits, c.index >> c.bits, c.index & ((1u << c.bits) - 1)),
                  c.value)
            << c.tq << "/" << c.bits << " index " << c.index;
}

// Checks every weight of every width from one to five bits, so no entry is left to sampling.
TEST(UASTCBlock, WeightsUnquantiseAsTheTableSays)
{
    // Row bits - 1 holds the 1 << bits values for that width. Entries equally far from the two
    // ends of a row add up to 64, as 27 and 37 do with three bits, so inverting a weight swaps the
    // shares of the two endpoints exactly.
    const std::vector<std::vector<unsigned>> table = {
        {0, 64},
        {0, 21, 43, 64},
        {0, 9, 18, 27, 37, 46, 55, 64},
        {0, 4, 8, 12, 17, 21, 25, 29, 35, 39, 43, 47, 52, 56, 60, 64},
        {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30,
         34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64},
    };
    for (unsigned bits = 1; bits <= 5; ++bits)
        for (unsigned w = 0; w < (1u << bits); ++w)
            EXPECT_EQ(UnquantiseUASTCWeight(bits, w), table[bits - 1][w]) << bits << " bits, weight " << w;
}

// The patterns come from the ASTC partition seeds; their anchors (first texel
// of each subset) must be the ones the UASTC format text lists.
TEST(UASTCBlock, PartitionPatternsHaveTheListedAnchors)
{
    // Rows are patterns and columns are subsets. Pattern 4, {7, 0}, means that subset 1 owns texel
    // 0 and subset 0 first appears at texel 7. Every row contains a 0, because texel 0 must belong
    // to some subset.
    const unsigned two[30][2] = {{0, 2}, {0, 3}, {1, 0},  {0, 3}, {7, 0}, {0, 2}, {3, 0}, {7, 0}, {0, 11}, {2, 0},
                                 {0, 7}, {11, 0}, {3, 0}, {8, 0}, {0, 4}, {12, 0}, {1, 0}, {8, 0}, {0, 1}, {0, 2},
                                 {0, 4}, {8, 0}, {1, 0},  {0, 2}, {4, 0}, {0, 1}, {4, 0}, {1, 0}, {4, 0}, {1, 0}};
    const unsigned three[11][3] = {{0, 8, 10}, {8, 0, 12}, {4, 0, 12}, {8, 0, 4}, {3, 0, 2}, {0, 1, 3},
                                   {0, 2, 1},  {1, 9, 0},  {1, 2, 0},  {4, 0, 8}, {0, 6, 2}};
    // Mode 7 has its own list of 19 two-subset patterns, so its pattern numbers do not mean the
    // same as those in the table of 30.
    const unsigned seven[19][2] = {{0, 4}, {0, 2}, {2, 0}, {0, 7},  {8, 0}, {0, 1}, {0, 3}, {0, 1}, {2, 0}, {0, 1},
                                   {0, 8}, {2, 0}, {0, 1}, {0, 7}, {12, 0}, {2, 0}, {9, 0}, {0, 2}, {4, 0}};
    auto anchor = [](unsigned mode, unsigned pattern, unsigned subset)
    {
        // Texels are scanned in ascending order, so the first match is the lowest texel of the
        // subset.
        for (unsigned t = 0; t < 16; ++t)
            if (UASTCSubsetOf(mode, pattern, t) == subset)
                return t;
        // No texel has this number, so a subset that owns no texel fails the comparison.
        return 99u;
    };
    // These four modes share the one table of 30 two-subset patterns, so a pattern number must
    // give the same split in each.
    for (unsigned mode : {2u, 4u, 9u, 16u})
        for (unsigned p = 0; p < 30; ++p)
            for (unsigned s = 0; s < 2; ++s)
                EXPECT_EQ(anchor(mode, p, s), two[p][s]) << "mode " << mode << " pattern " << p;
    for (unsigned p = 0; p < 11; ++p)
        for (unsigned s = 0; s < 3; ++s)
            EXPECT_EQ(anchor(3, p, s), three[p][s]) << "mode 3 pattern " << p;
    for (unsigned p = 0; p < 19; ++p)
        for (unsigned s = 0; s < 2; ++s)
            EXPECT_EQ(anchor(7, p, s), seven[p][s]) << "mode 7 pattern " << p;
}

// Packs a random block, unpacks it and packs the result again. The two sets of bytes must agree,
// which shows that unpacking loses nothing the packer wrote.
TEST(UASTCBlock, EveryModePacksAndUnpacksUnchanged)
{
    // The fixed seed gives the same blocks on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (unsigned mode = 0; mode < kUASTCModes; ++mode)
        for (int n = 0; n < 200; ++n)
        {
            const SUASTCBlock b = codectest::randomUASTCBlock(mode, random);
            uint8_t bytes[16];
            PackUASTCBlock(b, bytes);
            SUASTCBlock back;
            ASSERT_TRUE(UnpackUASTCBlock(bytes, back)) << "mode " << mode;
            uint8_t again[16];
            PackUASTCBlock(back, again);
            // Bytes are compared rather than structures, so a member that the mode does not write
            // cannot cause a mismatch.
            ASSERT_EQ(std::memcmp(bytes, again, 16), 0) << "mode " << mode;
            EXPECT_EQ(back.mode, int(mode));
        }
}

// 64 random blocks of every mode go through the ASTC transcoding and libastcenc
// side by side in one strip; each must equal the direct decode exactly.
TEST(UASTCBlock, EveryModeTranscodesToASTCLosslessly)
{
    // The 4 by 4 footprint matches the UASTC block, so one block becomes exactly one ASTC block.
    codectest::ASTCDirect astc(ASTCENC_PRF_LDR, 4, 4, 1, -1);
    ASSERT_TRUE(astc.ok());
    std::mt19937 random(11);
    constexpr unsigned kBlocks = 64;
    for (unsigned mode = 0; mode < kUASTCModes; ++mode)
    {
        // All blocks of one mode form an image 256 texels wide and 4 high, which needs only one
        // decompress call.
        std::vector<uint8_t> uastc(kBlocks * 16), blocks(kBlocks * 16);
        for (unsigned i = 0; i < kBlocks; ++i)
        {
            PackUASTCBlock(codectest::randomUASTCBlock(mode, random), &uastc[i * 16]);
            UASTCToASTC(&uastc[i * 16], &blocks[i * 16]);
        }
        const std::vector<uint8_t> texels = astc.decompress(blocks.data(), kBlocks * 4, 4, 1);
        // Each block yields 16 texels of four bytes. The size is checked first because the loops
        // below index the result directly.
        ASSERT_EQ(texels.size(), kBlocks * 64u);
        for (unsigned i = 0; i < kBlocks; ++i)
        {
            uint16_t expected[64];
            codectest::decodeUASTCReference16(&uastc[i * 16], expected);
            for (unsigned t = 0; t < 16; ++t)
                for (unsigned c = 0; c < 4; ++c)
                {
                    // astcenc rounds the 16-bit value to 8 bits its own way: either
                    // neighbour of value / 257 is the same block decoded.
                    const unsigned got = texels[((t / 4) * kBlocks * 4 + i * 4 + t % 4) * 4 + c];
                    // Multiplying by 255 and dividing by 65535 equals dividing by 257, with the
                    // remainder kept. A value of 1000 gives 255000, which is 3 with a remainder,
                    // so 3 and 4 both pass; 514 divides evenly and only 2 passes.
                    const unsigned scaled = expected[t * 4 + c] * 255u;
                    const unsigned below = scaled / 65535, above = below + (scaled % 65535 != 0);
                    ASSERT_TRUE(got == below || got == above)
                        << "mode " << mode << " block " << i << " texel " << t << " channel " << c << ": "
                        << got << " for " << expected[t * 4 + c] << " / 257";
                }
        }
    }
}

// Each case must be refused by the unpacker, and the reference decoder must answer it with the
// error colour.
TEST(UASTCBlock, InvalidBlocksAreRefused)
{
    // The rows with a bad pattern carry a multiplier of 1, so that the pattern is the reason for
    // the refusal; the last row does the reverse.
    const struct
    {
        const char* what;
        unsigned mode, pattern, etc2m;
        bool reserved;
    } cases[] = {
        {"mode 19", 0, 0, 1, true},           {"mode 7 pattern 19", 7, 19, 1, false},
        {"mode 3 pattern 11", 3, 11, 1, false}, {"mode 2 pattern 30", 2, 30, 1, false},
        {"mode 10 multiplier 0", 10, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        uint8_t bytes[16] = {};
        // The reserved mode is written as a raw first byte, with the other 15 bytes left zero,
        // instead of going through the packer.
        if (c.reserved)
            bytes[0] = 0x45;
        else
        {
            SUASTCBlock b;
            b.mode = int(c.mode);
            b.pattern = uint8_t(c.pattern);
            b.etc2m = uint8_t(c.etc2m);
            PackUASTCBlock(b, bytes);
        }
        SUASTCBlock out;
        EXPECT_FALSE(UnpackUASTCBlock(bytes, out)) << c.what;
        uint8_t texels[64];
        codectest::decodeUASTCReference(bytes, texels);
        // The error colour is opaque magenta, and only the first texel is compared. The explicit
        // length matters, as the literal contains a zero byte.
        EXPECT_EQ(std::memcmp(texels, "\xFF\x00\xFF\xFF", 4), 0) << c.what;
    }
}

// The encoder's choice of mode follows the block's content, and it writes no
// hint: unpacking and packing again (which writes zero hints) changes nothing.
TEST(UASTCBlock, EncoderPicksItsModesAndWritesNoHints)
{
    const struct
    {
        codectest::TestImage image;
        int mode;
    } cases[] = {
        {codectest::oneColour(4, 4, 10, 200, 30, 77), 8},
        {codectest::gradient(4, 4), 0},
        {codectest::alphaRamp(4, 4), 10},
        {codectest::noise(4, 4, 3), 10},
    };
    for (const auto& c : cases)
        for (unsigned depth = 0; depth <= 4; ++depth)
        {
            uint8_t block[16];
            // A 4 by 4 image is exactly one block, so its pixels can be passed without gathering
            // rows.
            EncodeUASTCBlock(c.image.rgba.data(), depth, block);
            SUASTCBlock b;
            ASSERT_TRUE(UnpackUASTCBlock(block, b)) << c.image.name;
            EXPECT_EQ(b.mode, c.mode) << c.image.name;
            uint8_t again[16];
            PackUASTCBlock(b, again);
            EXPECT_EQ(std::memcmp(block, again, 16), 0) << c.image.name;
        }

    // Grey texels, with or without alpha, take the luminance-alpha mode.
    std::vector<uint8_t> grey(64);
    for (unsigned i = 0; i < 16; ++i)
    {
        // Grey climbs from 0 to 240 while alpha falls from 255 to 240, so both channels vary and
        // neither can be stored as a constant.
        grey[4 * i] = grey[4 * i + 1] = grey[4 * i + 2] = uint8_t(i * 16);
        grey[4 * i + 3] = uint8_t(255 - i);
    }
    uint8_t block[16];
    EncodeUASTCBlock(grey.data(), 2, block);
    SUASTCBlock b;
    ASSERT_TRUE(UnpackUASTCBlock(block, b));
    EXPECT_EQ(b.mode, 15);
    uint8_t texels[64];
    codectest::decodeUASTCReference(block, texels);
    // The block is lossy, so each byte may differ by up to 4 steps of 255.
    for (unsigned i = 0; i < 64; ++i)
        EXPECT_NEAR(texels[i], grey[i], 4) << "byte " << i;
}

// The five pack levels are five efforts: the error over many blocks never rises
// from one level to the next, and the quickest level is measurably coarser.
TEST(UASTCBlock, PackLevelsAreDistinctEfforts)
{
    const codectest::TestImage images[] = {codectest::gradient(64, 64), codectest::hardEdges(64, 64),
                                           codectest::noise(64, 64, 11)};
    // Sum of squared byte differences for each level, taken over all three images.
    uint64_t error[5] = {};
    for (const codectest::TestImage& image : images)
        for (unsigned by = 0; by < image.height; by += 4)
            for (unsigned bx = 0; bx < image.width; bx += 4)
            {
                uint8_t texels[64];
                // Gathers one block from the image, 16 bytes or four texels per row. With a width
                // of 64, by = 4, y = 1 and bx = 8, the source offset is 4 * (5 * 64 + 8) = 1312.
                for (unsigned y = 0; y < 4; ++y)
                    std::memcpy(texels + 16 * y, image.rgba.data() + 4 * ((by + y) * image.width + bx), 16);
                for (unsigned depth = 0; depth <= 4; ++depth)
                {
                    uint8_t block[16], decoded[64];
                    EncodeUASTCBlock(texels, depth, block);
                    codectest::decodeUASTCReference(block, decoded);
                    for (unsigned i = 0; i < 64; ++i)
                    {
                        // The subtraction is done in int because the difference of two bytes can
                        // be negative.
                        const int d = int(decoded[i]) - int(texels[i]);
                        error[depth] += uint64_t(d * d);
                    }
                }
            }
    // Totals are compared, so a single block may get worse at a higher level without failing.
    // Equal totals pass here, while the step from level 0 to level 1 must be a strict gain.
    for (unsigned depth = 1; depth <= 4; ++depth)
        EXPECT_LE(error[depth], error[depth - 1]) << "level " << depth;
    EXPECT_LT(error[1], error[0]);
}
