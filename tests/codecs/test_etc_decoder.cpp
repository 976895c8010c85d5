// ETC1, ETC2 and EAC block decoding against the worked examples of the format
// description, and the surface entry's layouts, edge blocks and sizes.
#include "codecs/ETCBlockDecoder.h"
#include "codecs/ETCDecompress.h"
#include "codecs/FBCStubs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

void Put(uint64_t& block, unsigned high, unsigned low, uint64_t value)
{
    const uint64_t mask = ((uint64_t(1) << (high - low + 1)) - 1) << low;
    block = (block & ~mask) | ((value << low) & mask);
}

// Colour index of texel (x, y): most significant bit 16 places above the least.
void PutColourIndex(uint64_t& block, int x, int y, unsigned index)
{
    const unsigned bit = unsigned(x * 4 + y);
    Put(block, bit + 16, bit + 16, index >> 1);
    Put(block, bit, bit, index & 1);
}

void PutEACIndex(uint64_t& block, int x, int y, unsigned index)
{
    const unsigned k = unsigned(x * 4 + y);
    Put(block, 47 - 3 * k, 45 - 3 * k, index);
}

std::array<uint8_t, 8> Bytes(uint64_t block)
{
    std::array<uint8_t, 8> b{};
    for (int i = 0; i < 8; ++i)
        b[size_t(i)] = uint8_t(block >> (56 - 8 * i));
    return b;
}

struct Rgb
{
    int r, g, b;
};

Rgb TexelOf(const uint8_t* rgba, int x, int y)
{
    const uint8_t* t = rgba + (y * 4 + x) * 4;
    return {t[0], t[1], t[2]};
}

void ExpectRgb(const uint8_t* rgba, int x, int y, Rgb expected)
{
    const Rgb got = TexelOf(rgba, x, y);
    EXPECT_EQ(got.r, expected.r) << "texel " << x << "," << y;
    EXPECT_EQ(got.g, expected.g) << "texel " << x << "," << y;
    EXPECT_EQ(got.b, expected.b) << "texel " << x << "," << y;
}

} // namespace

TEST(EtcBlockDecoder, ReadsWordsMostSignificantByteFirst)
{
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(etc::ReadBlockWord(bytes), 0x0102030405060708ull);
}

// Individual mode: subblock colours (4, 11, 9) with table 4 and (14, 3, 8) with
// table 0; the four indices of the left column walk the first subblock's paint
// colours, the right column the second's (flip 0: side by side).
TEST(EtcBlockDecoder, IndividualModeSideBySide)
{
    uint64_t block = 0;
    Put(block, 63, 60, 4);
    Put(block, 59, 56, 14);
    Put(block, 55, 52, 11);
    Put(block, 51, 48, 3);
    Put(block, 47, 44, 9);
    Put(block, 43, 40, 8);
    Put(block, 39, 37, 4);
    Put(block, 36, 34, 0);
    const unsigned order[4] = {3, 2, 0, 1}; // -b, -a, +a, +b
    for (int y = 0; y < 4; ++y)
    {
        PutColourIndex(block, 0, y, order[y]);
        PutColourIndex(block, 3, y, order[y]);
    }
    uint8_t rgba[64];
    etc::DecodeColourBlock(block, false, rgba);
    // (68, 187, 153) - 18: the red of that row is 50.
    const Rgb left[4] = {{8, 127, 93}, {50, 169, 135}, {86, 205, 171}, {128, 247, 213}};
    const Rgb right[4] = {{230, 43, 128}, {236, 49, 134}, {240, 53, 138}, {246, 59, 144}};
    for (int y = 0; y < 4; ++y)
    {
        ExpectRgb(rgba, 0, y, left[y]);
        ExpectRgb(rgba, 3, y, right[y]);
        EXPECT_EQ(rgba[(y * 4) * 4 + 3], 255);
    }
}

// Differential mode: (29, 26, 8) and the offset (-4, -3, +3) give (25, 23, 11);
// flip 1 puts the second subblock in the lower half; +29 on red clamps to 255.
TEST(EtcBlockDecoder, DifferentialModeOnTopWithClamping)
{
    uint64_t block = 0;
    Put(block, 63, 59, 29);
    Put(block, 58, 56, 4); // -4
    Put(block, 55, 51, 26);
    Put(block, 50, 48, 5); // -3
    Put(block, 47, 43, 8);
    Put(block, 42, 40, 3);
    Put(block, 39, 37, 2);
    Put(block, 36, 34, 3);
    Put(block, 33, 33, 1);
    Put(block, 32, 32, 1);
    const unsigned order[4] = {3, 2, 0, 1};
    for (int x = 0; x < 4; ++x)
    {
        PutColourIndex(block, x, 0, order[x]);
        PutColourIndex(block, x, 3, order[x]);
    }
    uint8_t rgba[64];
    etc::DecodeColourBlock(block, false, rgba);
    const Rgb top[4] = {{210, 185, 37}, {230, 205, 57}, {248, 223, 75}, {255, 243, 95}};
    const Rgb bottom[4] = {{164, 147, 48}, {193, 176, 77}, {219, 202, 103}, {248, 231, 132}};
    for (int x = 0; x < 4; ++x)
    {
        ExpectRgb(rgba, x, 0, top[x]);
        ExpectRgb(rgba, x, 3, bottom[x]);
    }
}

// T mode (red sum overflows): paint colours (221, 17, 136), second base +- 32.
TEST(EtcBlockDecoder, TMode)
{
    uint64_t block = 0;
    Put(block, 63, 61, 7); // R = 31 with R^3..2 below, Rd = +1: overflow
    Put(block, 60, 59, 3);
    Put(block, 58, 58, 0);
    Put(block, 57, 56, 1);
    Put(block, 55, 52, 1);
    Put(block, 51, 48, 8);
    Put(block, 47, 44, 4);
    Put(block, 43, 40, 12);
    Put(block, 39, 36, 13);
    Put(block, 35, 34, 2);
    Put(block, 33, 33, 1);
    Put(block, 32, 32, 1);
    for (unsigned i = 0; i < 4; ++i)
        PutColourIndex(block, int(i), 1, i);
    uint8_t rgba[64];
    etc::DecodeColourBlock(block, false, rgba);
    const Rgb paint[4] = {{221, 17, 136}, {100, 236, 253}, {68, 204, 221}, {36, 172, 189}};
    for (int i = 0; i < 4; ++i)
        ExpectRgb(rgba, i, 1, paint[i]);
}

// H mode (green sum underflows): distance index 5 from da, db and the order of the
// base colours; green of paint colour 1 clamps to 0.
TEST(EtcBlockDecoder, HMode)
{
    uint64_t block = 0;
    Put(block, 62, 59, 13);
    Put(block, 58, 56, 0);
    Put(block, 55, 53, 0); // G = 3 with G^0 and B^3 below, Gd = -4: underflow
    Put(block, 52, 52, 1);
    Put(block, 51, 51, 1);
    Put(block, 50, 50, 1);
    Put(block, 49, 47, 0);
    Put(block, 46, 43, 4);
    Put(block, 42, 39, 12);
    Put(block, 38, 35, 13);
    Put(block, 34, 34, 1);
    Put(block, 33, 33, 1);
    Put(block, 32, 32, 0);
    for (unsigned i = 0; i < 4; ++i)
        PutColourIndex(block, 2, int(i), i);
    uint8_t rgba[64];
    etc::DecodeColourBlock(block, false, rgba);
    const Rgb paint[4] = {{253, 49, 168}, {189, 0, 104}, {100, 236, 253}, {36, 172, 189}};
    for (int i = 0; i < 4; ++i)
        ExpectRgb(rgba, 2, i, paint[i]);
}

// Planar mode (blue sum overflows): the worked 16-texel example.
TEST(EtcBlockDecoder, PlanarMode)
{
    uint64_t block = 0;
    Put(block, 62, 57, 12);
    Put(block, 56, 56, 64 >> 6);
    Put(block, 54, 49, 64 & 63);
    Put(block, 48, 48, 62 >> 5);
    Put(block, 47, 45, 7); // B = 31, Bd = +3: overflow
    Put(block, 44, 43, (62 >> 3) & 3);
    Put(block, 41, 39, 62 & 7);
    Put(block, 38, 34, 50 >> 1);
    Put(block, 33, 33, 1);
    Put(block, 32, 32, 50 & 1);
    Put(block, 31, 25, 5);
    Put(block, 24, 19, 37);
    Put(block, 18, 13, 40);
    Put(block, 12, 6, 112);
    Put(block, 5, 0, 45);
    uint8_t rgba[64];
    etc::DecodeColourBlock(block, false, rgba);
    const Rgb expected[16] = {{48, 129, 251},  {87, 99, 226},   {126, 70, 201},  {164, 40, 175},
                              {77, 153, 234},  {115, 123, 209}, {154, 94, 183},  {193, 64, 158},
                              {105, 177, 217}, {144, 147, 191}, {183, 118, 166}, {221, 88, 141},
                              {134, 201, 199}, {172, 171, 174}, {211, 142, 149}, {250, 112, 124}};
    for (int i = 0; i < 16; ++i)
        ExpectRgb(rgba, i % 4, i / 4, expected[i]);
    // Planar blocks stay opaque even with the opaque flag read as clear.
    Put(block, 33, 33, 0);
    etc::DecodeColourBlock(block, true, rgba);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rgba[i * 4 + 3], 255);
}

// Punch-through alpha without the opaque flag: index 2 is transparent black, the
// small modifiers are zero, the large ones apply; with the flag every texel is opaque.
TEST(EtcBlockDecoder, PunchThroughAlpha)
{
    uint64_t block = 0;
    Put(block, 63, 59, 16);
    Put(block, 55, 51, 16);
    Put(block, 47, 43, 16);
    Put(block, 39, 37, 0);
    Put(block, 36, 34, 0);
    for (unsigned i = 0; i < 4; ++i)
        PutColourIndex(block, int(i), 0, i);
    uint8_t rgba[64];
    etc::DecodeColourBlock(block, true, rgba);
    const int base = 16 << 3 | 16 >> 2; // 132
    const int expected[4][4] = {{base, base, base, 255},
                                {base + 8, base + 8, base + 8, 255},
                                {0, 0, 0, 0},
                                {base - 8, base - 8, base - 8, 255}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(rgba[i * 4 + c], expected[i][c]) << "index " << i << " channel " << c;

    Put(block, 33, 33, 1);
    etc::DecodeColourBlock(block, true, rgba);
    EXPECT_EQ(TexelOf(rgba, 2, 0).r, base - 2);
    EXPECT_EQ(rgba[2 * 4 + 3], 255);
}

// EAC: base 103, table 13, index 3 (-10), multiplier 2 gives 83 as 8-bit alpha and
// 668 as 11 bits; a zero multiplier gives 0 x modifier in 8 bits and modifier / 8
// x 8 in 11. Signed: base 60 gives 320 and 470; base -128 reads as -127.
TEST(EtcBlockDecoder, EacWorkedExamples)
{
    struct Case
    {
        int base;
        unsigned multiplier;
        bool isSigned;
        unsigned index;
        int alpha8; // -1: not checked
        int value11;
    };
    const Case cases[] = {
        {103, 2, false, 3, 83, 668},          {103, 0, false, 3, 103, 818},   {255, 1, false, 3, 245, 1964},
        {255, 15, false, 7, 255, 2047},       {60, 2, true, 3, -1, 320},      {60, 0, true, 3, -1, 470},
        {-128, 0, true, 7, -1, -127 * 8 + 9}, {-127, 15, true, 3, -1, -1023}, {0, 15, false, 3, 0, 0},
    };
    for (const Case& c : cases)
    {
        uint64_t block = 0;
        Put(block, 63, 56, uint64_t(uint8_t(c.base)));
        Put(block, 55, 52, c.multiplier);
        Put(block, 51, 48, 13);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                PutEACIndex(block, x, y, c.index);
        int16_t values[16];
        etc::DecodeEAC11Block(block, c.isSigned, values);
        EXPECT_EQ(values[5], c.value11) << "base " << c.base << " multiplier " << c.multiplier;
        if (c.alpha8 >= 0)
        {
            uint8_t alpha[16];
            etc::DecodeAlphaBlock(block, alpha);
            EXPECT_EQ(alpha[5], c.alpha8) << "base " << c.base;
        }
    }
}

TEST(EtcBlockDecoder, EacIndicesRunColumnByColumn)
{
    uint64_t block = 0;
    Put(block, 63, 56, 128);
    Put(block, 55, 52, 1);
    Put(block, 51, 48, 13);      // -1 -2 -3 -10 0 1 2 9
    PutEACIndex(block, 0, 1, 7); // texel b
    PutEACIndex(block, 1, 0, 1); // texel e
    uint8_t alpha[16];
    etc::DecodeAlphaBlock(block, alpha);
    EXPECT_EQ(alpha[0], 127);     // a: index 0
    EXPECT_EQ(alpha[4], 128 + 9); // b at (0, 1)
    EXPECT_EQ(alpha[1], 128 - 2); // e at (1, 0)
}

TEST(EtcBlockDecoder, WidensElevenBitsByReplication)
{
    struct Case
    {
        int value;
        bool isSigned;
        uint16_t wide;
    };
    const Case cases[] = {{0, false, 0},      {2047, false, 65535},          {668, false, 21386},
                          {0, true, 0},       {1023, true, 32767},           {-1023, true, uint16_t(-32767)},
                          {470, true, 15054}, {-470, true, uint16_t(-15054)}};
    for (const Case& c : cases)
        EXPECT_EQ(etc::WidenEAC11(c.value, c.isSigned), c.wide) << c.value << (c.isSigned ? " signed" : "");
}

TEST(EtcDecompress, SizesAndFormats)
{
    struct Case
    {
        LumakitPixelFormat format;
        unsigned width, height;
        unsigned expected;
    };
    const Case cases[] = {
        {LPF_ETC1, 1, 1, 3},
        {LPF_ETC2_RGBA, 5, 3, 60},
        {LPF_ETC2_RGB, 4, 4, 48},
        {LPF_ETC2_RGB_A1, 7, 9, 252},
        {LPF_EAC_R11, 3, 5, 30},
        {LPF_EAC_RG11, 2, 2, 16},
        {LPF_ASTC_4x4, 4, 4, 0},
        {LPF_DXT1, 4, 4, 0},
        {LumakitPixelFormat(200), 4, 4, 0},
        {LPF_ETC2_RGBA, 65536, 65536, 0}, // 2^34 bytes: does not fit
        {LPF_ETC1, 0, 7, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ETCDecompress(nullptr, nullptr, c.width, c.height, c.format, false), c.expected)
            << "format " << c.format << " " << c.width << "x" << c.height;
    }
}

TEST(EtcDecompress, NullSourceAnswersTheSizeAndWritesNothing)
{
    std::vector<uint8_t> out(64, 0xAB);
    EXPECT_EQ(ETCDecompress(nullptr, out.data(), 4, 4, LPF_ETC2_RGB, false), 48u);
    for (uint8_t b : out)
        EXPECT_EQ(b, 0xAB);
}

// Blocks run row by row; texels of edge blocks outside the surface are dropped and
// nothing is written past width x height texels.
TEST(EtcDecompress, EdgeBlocksAreCroppedAndBlocksRunRowByRow)
{
    // 5 x 3 RGBA: two blocks, each a uniform planar colour with an alpha half of its own.
    std::vector<uint8_t> data;
    for (int b = 0; b < 2; ++b)
    {
        uint64_t alpha = 0;
        Put(alpha, 63, 56, b ? 200 : 100);
        Put(alpha, 55, 52, 0);
        Put(alpha, 51, 48, 13);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                PutEACIndex(alpha, x, y, 4); // modifier 0
        uint64_t colour = 0;
        const unsigned r6 = b ? 63 : 0;
        Put(colour, 62, 57, r6);
        Put(colour, 47, 45, 7);
        Put(colour, 44, 43, 3);
        Put(colour, 41, 40, 3);
        Put(colour, 33, 33, 1);
        Put(colour, 38, 34, r6 >> 1);
        Put(colour, 32, 32, r6 & 1);
        Put(colour, 18, 13, r6);
        for (uint64_t w : {alpha, colour})
            for (uint8_t byte : Bytes(w))
                data.push_back(byte);
    }
    std::vector<uint8_t> out(5 * 3 * 4 + 16, 0xCD);
    ASSERT_EQ(ETCDecompress(data.data(), out.data(), 5, 3, LPF_ETC2_RGBA, false), 60u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const uint8_t* t = out.data() + (y * 5 + x) * 4;
            EXPECT_EQ(t[0], x < 4 ? 0 : 255) << x << "," << y;
            EXPECT_EQ(t[3], x < 4 ? 100 : 200) << x << "," << y;
        }
    for (size_t i = 60; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xCD);
}

TEST(EtcDecompress, SignedRg11WritesRedThenGreen)
{
    uint64_t red = 0, green = 0;
    Put(red, 63, 56, uint8_t(int8_t(-100)));
    Put(green, 63, 56, 100);
    for (uint64_t* w : {&red, &green})
    {
        Put(*w, 51, 48, 13);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                PutEACIndex(*w, x, y, 4); // modifier 0
    }
    std::vector<uint8_t> data;
    for (uint64_t w : {red, green})
        for (uint8_t byte : Bytes(w))
            data.push_back(byte);
    int16_t out[2 * 2 * 2];
    ASSERT_EQ(ETCDecompress(data.data(), out, 2, 2, LPF_EAC_RG11, true), 16u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(out[i * 2], int16_t(etc::WidenEAC11(-800, true)));
        EXPECT_EQ(out[i * 2 + 1], int16_t(etc::WidenEAC11(800, true)));
    }
    EXPECT_LT(out[0], 0);
    // Unsigned reading of the same bytes: base 156 gives 156 x 8 + 4 for red.
    uint16_t plain[8];
    ASSERT_EQ(ETCDecompress(data.data(), plain, 2, 2, LPF_EAC_RG11, false), 16u);
    EXPECT_EQ(plain[0], etc::WidenEAC11(156 * 8 + 4, false));
    EXPECT_EQ(plain[1], etc::WidenEAC11(100 * 8 + 4, false));
}

TEST(FramebufferCompression, EntriesAnswerZero)
{
    CMOXTexture a, b;
    EXPECT_EQ(MOXFBCFormatSize(LPF_ETC1, LumakitVariableType(0), LKM_Default, LCQ_Normal, LML_Linear, 64, 64),
              0u);
    EXPECT_EQ(MOXFBCFormatSize(LPF_ETC1, LumakitVariableType(0), 64, 64), 0u);
    EXPECT_EQ(MOXFBCCompress(a, b, LPF_ETC1, LKM_Default, LCQ_Normal), 0u);
    EXPECT_EQ(MOXFBCDecompress(a, b), 0u);
}
