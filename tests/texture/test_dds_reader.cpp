/*
 * Checks how CMOXTexture loads DDS files, from the choice of pixel format to the place of each
 * surface's bytes. Tests fill in a DdsHeader, append counting bytes, load the file and use holds
 * to compare a surface with the run expected there. Both ways of naming a format are covered: the
 * classic pixel description and the DX10 header. Several cases expect the header's sizes to
 * survive although no pixel data is held, so size and data are checked separately.
 */
#include "support/LetterFormat.h"
#include "support/MoxFileBuilder.h"
#include "support/TextureFileBuilders.h"
#include "texture/APIFormatMaps.h"
#include "texture/CMOXTexture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace moxtexture;
using namespace moxtest;

namespace
{

CMOXTexture load(const std::vector<uint8_t>& bytes)
{
    return CMOXTexture(writeFile("t.dds", bytes).c_str());
}

// False when the texture has no such data. It compares want.size() bytes, so want must not be
// longer than what the buffer holds from that surface on.
bool holds(const CMOXTexture& t, uint32_t level, uint32_t member, uint32_t face,
           const std::vector<uint8_t>& want)
{
    const uint8_t* p = t.getDataPtr(level, member, face, 0);
    return p && std::memcmp(p, want.data(), want.size()) == 0;
}

// The pixel format the Direct3D 9 map gives a format number.
uint64_t d3dPixelFormat(uint32_t d3dFormat)
{
    // The type, colour space and premultiplied flag are needed only as outputs of the call and are
    // dropped. Expected formats come from the library's own map, so the test using this checks
    // which number the reader picks, not the map itself.
    PixelType format;
    LumakitVariableType type = LVT_UnsignedByteNorm;
    LumakitColourSpace space = LCS_lRGB;
    bool premultiplied = false;
    return getTalvoraFormatD3D(format, type, space, premultiplied, d3dFormat) ? format.PixelTypeID : 0;
}

constexpr uint32_t kAlpha = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRGB = 0x40, kLum = 0x20000,
                   kBumpLum = 0x40000, kBumpDuDv = 0x80000;

} // namespace

TEST(DdsReader, ClassicDescriptionsChooseTheDirect3DFormat)
{
    // Flags, bit count and masks decide together. At 32 bits with alpha, red in 0xFF0000 gives 21,
    // while the same masks with red and blue exchanged give no format.
    const struct
    {
        uint32_t flags, bits, r, g, b, a;
        uint32_t d3d; // 0: no format, no data
    } cases[] = {
        {kRGB, 8, 0xE0, 0x1C, 0x3, 0, 27},
        {kRGB | kAlpha, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 25},
        {kRGB | kAlpha, 16, 0x7C00, 0x3E0, 0x1F, 0, 0}, // alpha flag, alpha mask 0
        {kRGB, 16, 0x7C00, 0x3E0, 0x1F, 0, 24},
        {kRGB, 16, 0xF800, 0x7E0, 0x1F, 0, 23},
        {kRGB | kAlpha, 16, 0xF00, 0xF0, 0xF, 0xF000, 26},
        {kRGB | kAlpha, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 21},
        {kRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0}, // X8R8G8B8 is not taken
        {kRGB | kAlpha, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0},
        {kRGB, 32, 0xFFFF, 0xFFFF0000, 0, 0, 34},
        {kRGB | kAlpha, 24, 0xFF0000, 0xFF00, 0xFF, 0, 20},
        {kBumpDuDv, 16, 0xFF, 0xFF00, 0, 0, 60},
        {kBumpLum, 32, 0xFF, 0xFF00, 0xFF0000, 0, 62},
        {kLum, 8, 0xFF, 0, 0, 0, 50},
        {kLum | kAlpha, 8, 0xF, 0, 0, 0xF0, 52},
        {kLum | kAlpha, 16, 0xFF, 0, 0, 0xFF00, 51},
        {kLum | kAlpha, 16, 0xFFFF, 0, 0, 0, 81},
        {kAlphaOnly, 8, 0, 0, 0, 0xFF, 28},
        {kAlphaOnly, 8, 0, 0, 0, 0xF0, 0},
        {kRGB | kLum, 8, 0xFF, 0, 0, 0, 0}, // the RGB table decides, and has no such row
        {0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0},
    };
    for (const auto& c : cases)
    {
        DdsHeader h;
        h.width = h.height = 2;
        h.pfFlags = c.flags;
        h.bits = c.bits;
        h.r = c.r, h.g = c.g, h.b = c.b, h.a = c.a;
        // 2 x 2 pixels of at most 32 bits need 16 bytes, so the remaining data is surplus that
        // must not stop the load.
        const CMOXTexture t = load(join({h.bytes(), sequence(64, 1)}));
        const std::string what = "flags " + std::to_string(c.flags) + " bits " + std::to_string(c.bits) +
                                 " expecting " + std::to_string(c.d3d);
        // The header is kept even when no format is found.
        EXPECT_EQ(t.getFileHeader().u32Width, 2u) << what;
        // A number the map does not know is expected to load nothing, just like a description
        // without a number.
        if (c.d3d == 0 || d3dPixelFormat(c.d3d) == 0)
        {
            EXPECT_EQ(t.getDataBufferSize(), 0u) << what;
            continue;
        }
        EXPECT_EQ(t.getPixelType().PixelTypeID, d3dPixelFormat(c.d3d)) << what;
        // The whole buffer must equal the start of the file's data, so pixels are taken over
        // without conversion.
        EXPECT_TRUE(holds(t, 0, 0, 0, sequence(t.getDataBufferSize(), 1))) << what;
    }
}

TEST(DdsReader, FourCCIsTheFormatNumber)
{
    DdsHeader h;
    // 4 x 4 pixels are one DXT5 block of 16 bytes.
    h.width = h.height = 4;
    h.pfFlags = kFourCC;
    h.fourCC = 0x35545844; // "DXT5"
    const CMOXTexture t = load(join({h.bytes(), sequence(16, 9)}));
    EXPECT_EQ(t.getPixelType().PixelTypeID, uint64_t(LPF_DXT5));
    ASSERT_EQ(t.getDataBufferSize(), 16u);
    EXPECT_TRUE(holds(t, 0, 0, 0, sequence(16, 9)));

    // Only the FourCC changes here, so the premultiplied state must come from it and not from the
    // data.
    h.fourCC = 0x34545844; // "DXT4": premultiplied
    EXPECT_TRUE(load(join({h.bytes(), sequence(16, 9)})).isPreMultiplied());
}

TEST(DdsReader, CountsAndFaces)
{
    // Flag 0x20000 declares the mip count valid, so a count of 0 is then expected to give no data.
    // Without the flag, a count of 0 loads as usual, as in the tests above.
    DdsHeader mipsZero;
    mipsZero.flags |= 0x20000;
    mipsZero.mips = 0;
    const CMOXTexture noMips = load(join({mipsZero.bytes(), sequence(16, 0)}));
    EXPECT_EQ(noMips.getFileHeader().u32Width, 1u);
    EXPECT_EQ(noMips.getDataBufferSize(), 0u);

    // Face bits without the cube-map bit still make a cube, each face's chain together.
    DdsHeader cube;
    cube.width = cube.height = 2;
    cube.flags |= 0x20000;
    cube.mips = 2;
    // One face bit alone, yet six faces are supplied and expected.
    cube.caps2 = 0x400;
    MoxFileBuilder f;
    // Each face is 2 x 2 x 4 = 16 bytes, then 4 for its second level. Face 1 holds 20 to 35, then
    // 36 to 39. No value repeats across the file's pixel data, so a misplaced surface shows up.
    f.bytes(cube.bytes());
    for (uint8_t face = 0; face < 6; ++face)
        f.pattern(16, uint8_t(face * 20)).pattern(4, uint8_t(face * 20 + 16));
    const CMOXTexture t = load(f.data());
    EXPECT_EQ(t.getNumFaces(), 6u);
    for (uint32_t face = 0; face < 6; ++face)
    {
        EXPECT_TRUE(holds(t, 0, 0, face, sequence(16, uint8_t(face * 20)))) << face;
        EXPECT_TRUE(holds(t, 1, 0, face, sequence(4, uint8_t(face * 20 + 16)))) << face;
    }
}

TEST(DdsReader, DX10Header)
{
    // Dimension 2 is a one-dimensional texture, so the height of 9 must be ignored. The 16 bytes
    // cover just one row of 4 pixels; nine rows would need 144.
    DdsHeader line;
    line.dx10 = true;
    line.width = 4;
    line.height = 9;
    line.dimension = 2;
    const CMOXTexture oneRow = load(join({line.bytes(), sequence(16, 3)}));
    EXPECT_EQ(oneRow.getHeight(0), 1u);
    EXPECT_EQ(oneRow.getPixelType(), letters("rgba", 8, 8, 8, 8));
    EXPECT_TRUE(holds(oneRow, 0, 0, 0, sequence(16, 3)));

    // Four cube maps of 2 x 2 with two levels: member by member, face by face.
    DdsHeader cubes;
    // arraySize counts whole cubes when misc has the cube bit 0x4, so 4 members stand for 24
    // images.
    cubes.dx10 = true;
    cubes.width = cubes.height = 2;
    cubes.flags |= 0x20000;
    cubes.mips = 2;
    cubes.misc = 0x4;
    cubes.arraySize = 4;
    MoxFileBuilder f;
    f.bytes(cubes.bytes());
    // The first level starts at image * 10 and the second at 200 + image; neither run wraps, as
    // the last image ends at 245 and 226. Member 1, face 2 is image 8, with 80 to 95 and then 208
    // to 211.
    for (uint8_t image = 0; image < 24; ++image)
        f.pattern(16, uint8_t(image * 10)).pattern(4, uint8_t(200 + image));
    const CMOXTexture t = load(f.data());
    EXPECT_EQ(t.getNumArrayMembers(), 4u);
    EXPECT_EQ(t.getNumFaces(), 6u);
    for (uint32_t member = 0; member < 4; ++member)
        for (uint32_t face = 0; face < 6; ++face)
        {
            const uint8_t image = uint8_t(member * 6 + face);
            EXPECT_TRUE(holds(t, 0, member, face, sequence(16, uint8_t(image * 10)))) << int(image);
            EXPECT_TRUE(holds(t, 1, member, face, sequence(4, uint8_t(200 + image)))) << int(image);
        }

    // An unknown DXGI number leaves the format unset but keeps the header.
    DdsHeader unmapped;
    unmapped.dx10 = true;
    unmapped.width = unmapped.height = 2;
    unmapped.dxgiFormat = 1000;
    const CMOXTexture u = load(join({unmapped.bytes(), sequence(16, 0)}));
    EXPECT_EQ(u.getFileHeader().u32Width, 2u);
    EXPECT_EQ(u.getPixelType().PixelTypeID, uint64_t(LPF_Unset));
    EXPECT_EQ(u.getDataBufferSize(), 0u);

    // The copy goes back to the mapped format 28, so the dimension is the one thing that can stop
    // the load.
    DdsHeader badDimension = unmapped;
    badDimension.dxgiFormat = 28;
    badDimension.dimension = 5;
    EXPECT_EQ(load(join({badDimension.bytes(), sequence(16, 0)})).getDataBufferSize(), 0u);
}

TEST(DdsReader, RefusedAndCutFilesGiveTheEmptyTexture)
{
    DdsHeader plain;
    plain.width = plain.height = 2;
    DdsHeader notDds = plain;
    notDds.magic = 0x58534444; // "DDSX"
    DdsHeader wrongSize = plain;
    wrongSize.size = 128;
    DdsHeader huge = plain;
    // 0x8000 x 0x8000 pixels of 4 bytes are exactly 2^32 bytes, which a 32-bit size would wrap to
    // 0.
    huge.width = huge.height = 0x8000;
    DdsHeader dx10Cut = plain;
    dx10Cut.dx10 = true;
    std::vector<uint8_t> dx10Short = dx10Cut.bytes();
    // Keeps the 128 bytes of the classic header and only 12 of the 20 that follow.
    dx10Short.resize(140);
    std::vector<uint8_t> tooShort = plain.bytes();
    tooShort.pop_back();

    // Files refused before the header is taken give the empty texture; later
    // endings keep the sizes, but never hold data.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool sizesKept;
    } cases[] = {
        {"127 bytes", tooShort, false},
        {"fourth byte not a space", join({notDds.bytes(), sequence(16, 0)}), false},
        {"header size 128", join({wrongSize.bytes(), sequence(16, 0)}), false},
        {"data cut short", join({plain.bytes(), sequence(15, 0)}), false},
        {"4 GiB of pixels", join({huge.bytes(), sequence(16, 0)}), true},
        {"DX10 header cut", dx10Short, true},
    };
    for (const auto& c : cases)
    {
        const CMOXTexture t = load(c.bytes);
        EXPECT_EQ(t.getDataBufferSize(), 0u) << c.what;
        EXPECT_EQ(t.getWidth(0) != 0, c.sizesKept) << c.what;
    }
}
