/*
 * Checks the maps that turn a pixel format, channel type and colour space into the numeric codes
 * of OpenGL, Vulkan, Direct3D and DXGI, and the maps that go back. The first tests compare single
 * codes with fixed numbers in both directions and pin what the output arguments hold after a
 * failed lookup. A sweep then takes a generated list of formats through forward, reverse and
 * forward again for the four interfaces, with small sets of accepted exceptions. The last test
 * pins rows where several codes or types meet in one format. Outputs often start from a marker
 * value, so that a leftover cannot pass for a result.
 */
#include "texture/APIFormatMaps.h"

#include "support/LetterFormat.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace moxtexture;
using moxtest::letters;

namespace
{

// Packs four characters with the first in the lowest byte, so "DXT5" (44 58 54 35 in hex) becomes
// 0x35545844. The string must hold at least four characters. The cast to uint8_t comes first
// because a negative char would otherwise spread its sign bit over the higher bytes.
constexpr uint32_t fourcc(const char* c)
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

// T and CS turn plain numbers into the enum types the maps take, which lets the sweep below count
// through types and colour spaces as integers.
const auto T = [](uint32_t t) { return static_cast<LumakitVariableType>(t); };
const auto CS = [](uint32_t c) { return static_cast<LumakitColourSpace>(c); };

// Builds the label that failed checks of the sweep print. Only the format id is in hex; std::dec
// switches back before the type and colour space, so id 26 with type 12 and space 1 reads "0x1a
// t12 cs1".
std::string describe(PixelType p, uint32_t t, uint32_t cs)
{
    std::ostringstream s;
    s << std::hex << "0x" << p.PixelTypeID << std::dec << " t" << t << " cs" << cs;
    return s.str();
}

} // namespace

// Published codes, a few per map and direction.
TEST(FormatMaps, OpenGLForward)
{
    // The outputs start at 1, not 0, so that the zeros expected for a compressed format's format
    // and type must have been written by the call.
    uint32_t i = 1, b = 1, f = 1, t = 1, s = 1;
    ASSERT_TRUE(getOpenGLFormat(PixelType(uint64_t(LPF_ASTC_4x4)), T(0), CS(0), i, b, f, t, s));
    EXPECT_EQ(i, 37808u); // GL_COMPRESSED_RGBA_ASTC_4x4_KHR
    EXPECT_EQ(b, 6408u);
    EXPECT_EQ(f + t, 0u);
    EXPECT_EQ(s, 1u);
    ASSERT_TRUE(getOpenGLFormat(PixelType(uint64_t(LPF_ASTC_6x6x6)), T(0), CS(1), i, b, f, t, s));
    EXPECT_EQ(i, 0x93E9u); // sRGB 6x6x6
    ASSERT_TRUE(getOpenGLFormat(letters("rgba", 8, 8, 8, 8), T(0), CS(1), i, b, f, t, s));
    EXPECT_EQ(i, 0x8C43u); // GL_SRGB8_ALPHA8
    EXPECT_EQ(f, 0x1908u);
    EXPECT_EQ(t, 0x1401u);
    ASSERT_TRUE(getOpenGLFormat(letters("rgba", 8, 8, 8, 8), T(0), CS(2), i, b, f, t, s));
    EXPECT_EQ(i, 0x8058u); // YUV colour spaces behave like linear
    ASSERT_TRUE(getOpenGLFormat(letters("r", 16), T(12), CS(0), i, b, f, t, s));
    EXPECT_EQ(i, 0x822Du); // GL_R16F
    EXPECT_EQ(t, 0x140Bu); // GL_HALF_FLOAT
    EXPECT_EQ(s, 2u);
    ASSERT_TRUE(getOpenGLFormat(PixelType(uint64_t(LPF_BC4)), T(1), CS(0), i, b, f, t, s));
    EXPECT_EQ(i, 0x8DBCu); // signed RGTC1
    ASSERT_TRUE(getOpenGLFormat(PixelType(uint64_t(LPF_SharedExponentR9G9B9E5)), T(0), CS(0), i, b, f, t, s));
    EXPECT_EQ(i, 0x8C3Du);
    EXPECT_EQ(t, 0x8C3Eu);
    EXPECT_EQ(s, 4u);

    // No code: letter formats zero everything; enumerated formats keep the internal formats.
    i = b = f = t = s = 7;
    // The same letter format had a code with type 0 above; type 12 alone makes this lookup fail.
    // All five outputs were set to 7, so a sum of 0 shows that each was cleared.
    EXPECT_FALSE(getOpenGLFormat(letters("rgba", 8, 8, 8, 8), T(12), CS(0), i, b, f, t, s));
    EXPECT_EQ(i + b + f + t + s, 0u);
    i = b = f = t = s = 7;
    // An enumerated format fails differently. The two internal formats keep their 7, while format
    // and type become 0 and the size becomes 1, so a caller must go by the return value and not by
    // a zero code.
    EXPECT_FALSE(getOpenGLFormat(PixelType(uint64_t(LPF_BC7)), T(0), CS(0), i, b, f, t, s));
    EXPECT_EQ(i, 7u);
    EXPECT_EQ(b, 7u);
    EXPECT_EQ(f + t, 0u);
    EXPECT_EQ(s, 1u);
}

// Arguments run from the internal format to the format and then the type. Colour space is put back
// to LCS_BT709 before some calls, a value none of the successful lookups here gives, so that it
// shows whether the call wrote to it.
TEST(FormatMaps, OpenGLReverse)
{
    PixelType p;
    LumakitVariableType t = LVT_Invalid;
    LumakitColourSpace c = LCS_BT709;
    // With an internal format equal to the format, the type argument settles the channels: 6408
    // with 5121 gives four 8-bit channels, while 6408 with 5126 is refused. 6403 further down does
    // accept 5126 and gives one 32-bit float channel.
    ASSERT_TRUE(getTalvoraFormatOGL(p, t, c, 6408, 6408, 5121));
    EXPECT_EQ(p, letters("rgba", 8, 8, 8, 8));
    EXPECT_EQ(t, LVT_UnsignedByteNorm);
    EXPECT_EQ(c, LCS_lRGB);
    c = LCS_BT709;
    EXPECT_FALSE(getTalvoraFormatOGL(p, t, c, 6408, 6408, 5126));
    EXPECT_EQ(c, LCS_lRGB); // unsized format recognised, type not
    ASSERT_TRUE(getTalvoraFormatOGL(p, t, c, 35906, 6408, 5123));
    EXPECT_EQ(p, letters("rgba", 16, 16, 16, 16));
    EXPECT_EQ(t, LVT_UnsignedShortNorm);
    EXPECT_EQ(c, LCS_sRGB);
    ASSERT_TRUE(getTalvoraFormatOGL(p, t, c, 6403, 6403, 5126));
    EXPECT_EQ(p, letters("r", 32));
    EXPECT_EQ(t, LVT_SignedFloat);
    // From here on format and type are 0: these internal formats settle the pixel format by
    // themselves.
    ASSERT_TRUE(getTalvoraFormatOGL(p, t, c, 0x8C00, 0, 0));
    EXPECT_EQ(p.PixelTypeID, 2u);
    ASSERT_TRUE(getTalvoraFormatOGL(p, t, c, 0x93DD, 0, 0));
    EXPECT_EQ(p.PixelTypeID, uint64_t(LPF_ASTC_12x12));
    EXPECT_EQ(c, LCS_sRGB);
    ASSERT_TRUE(getTalvoraFormatOGL(p, t, c, 0x8C3A, 0, 0)); // GL_R11F_G11F_B10F
    EXPECT_EQ(p, letters("bgr", 10, 11, 11));
    EXPECT_EQ(t, LVT_UnsignedFloat);

    // Id 5 is only a marker. After a code that is not known at all, both the pixel format and the
    // colour space must still hold what the caller put in, unlike the refused 6408 case above,
    // which had already set the colour space.
    p = PixelType(uint64_t(5));
    c = LCS_BT709;
    EXPECT_FALSE(getTalvoraFormatOGL(p, t, c, 0x1234, 0, 0));
    EXPECT_EQ(p.PixelTypeID, 5u);
    EXPECT_EQ(c, LCS_BT709); // not an unsized format: untouched
}

TEST(FormatMaps, VulkanBothWays)
{
    // Some calls below drop the return value. The check of vk after them is enough, because each
    // expected code differs from the one before it and a failed lookup leaves 0, as the last
    // forward call shows.
    uint32_t vk = 1;
    const PixelType rgba8 = letters("rgba", 8, 8, 8, 8);
    ASSERT_TRUE(getVulkanFormat(rgba8, T(0), CS(0), vk));
    EXPECT_EQ(vk, 37u); // VK_FORMAT_R8G8B8A8_UNORM
    getVulkanFormat(rgba8, T(0), CS(1), vk);
    EXPECT_EQ(vk, 43u); // _SRGB
    getVulkanFormat(rgba8, T(0), CS(2), vk);
    EXPECT_EQ(vk, 37u);
    getVulkanFormat(PixelType(uint64_t(LPF_ASTC_8x8)), T(12), CS(0), vk);
    EXPECT_EQ(vk, 1000066007u); // VK_FORMAT_ASTC_8x8_SFLOAT_BLOCK
    // Both a float type and sRGB are asked for, and only one code can be given. Type 12 in linear
    // space gave 1000066007 just before; with colour space 1 the type no longer counts and the
    // result is 172.
    getVulkanFormat(PixelType(uint64_t(LPF_ASTC_8x8)), T(12), CS(1), vk);
    EXPECT_EQ(vk, 172u); // sRGB wins
    getVulkanFormat(PixelType(uint64_t(LPF_EAC_RG11)), T(5), CS(0), vk);
    EXPECT_EQ(vk, 156u);
    getVulkanFormat(PixelType(uint64_t(LPF_RUVEV2_4bpp)), T(0), CS(1), vk);
    EXPECT_EQ(vk, 1000054007u);
    EXPECT_FALSE(getVulkanFormat(PixelType(uint64_t(LPF_ASTC_4x4x4)), T(0), CS(0), vk));
    EXPECT_EQ(vk, 0u);

    // The type and colour space have no starting value here. They are read only after a lookup
    // that ASSERT_TRUE has let through; after the failed lookups at the end only the pixel format
    // is looked at, which was set beforehand.
    PixelType p;
    LumakitVariableType t;
    LumakitColourSpace c;
    ASSERT_TRUE(getTalvoraFormatVulkan(p, t, c, 25)); // VK_FORMAT_R8G8B8_USCALED
    EXPECT_EQ(p, letters("rgb", 8, 8, 8));
    EXPECT_EQ(t, LVT_UnsignedByteNorm);
    EXPECT_EQ(c, LCS_lRGB);
    ASSERT_TRUE(getTalvoraFormatVulkan(p, t, c, 57)); // VK_FORMAT_A8B8G8R8_SRGB_PACK32
    EXPECT_EQ(p, letters("abgr", 8, 8, 8, 8));
    EXPECT_EQ(c, LCS_sRGB);
    ASSERT_TRUE(getTalvoraFormatVulkan(p, t, c, 90)); // VK_FORMAT_R16G16B16_SFLOAT
    EXPECT_EQ(t, LVT_SignedFloat);
    ASSERT_TRUE(getTalvoraFormatVulkan(p, t, c, 121)); // VK_FORMAT_R64G64B64A64_SFLOAT
    EXPECT_EQ(p, letters("rgba", 64, 64, 64, 64));
    ASSERT_TRUE(getTalvoraFormatVulkan(p, t, c, 184)); // VK_FORMAT_ASTC_12x12_SRGB_BLOCK
    EXPECT_EQ(p.PixelTypeID, uint64_t(LPF_ASTC_12x12));
    EXPECT_EQ(c, LCS_sRGB);
    ASSERT_TRUE(getTalvoraFormatVulkan(p, t, c, 1000156017));
    EXPECT_EQ(p, letters("rx", 12, 4));
    EXPECT_EQ(c, LCS_lRGB);
    ASSERT_TRUE(getTalvoraFormatVulkan(p, t, c, 1000156029)); // G16_B16_R16_3PLANE_420
    EXPECT_EQ(p.PixelTypeID, 287u);
    // Code 184 was read above and 185 is the first number after it, so this checks the end of that
    // run as well as 0. Both calls must leave the marker 9 in place.
    p = PixelType(uint64_t(9));
    EXPECT_FALSE(getTalvoraFormatVulkan(p, t, c, 185));
    EXPECT_FALSE(getTalvoraFormatVulkan(p, t, c, 0));
    EXPECT_EQ(p.PixelTypeID, 9u);
}

TEST(FormatMaps, Direct3DBothWays)
{
    uint32_t d3d = 1;
    ASSERT_TRUE(getDirect3DFormat(letters("argb", 8, 8, 8, 8), T(0), CS(0), d3d));
    EXPECT_EQ(d3d, 21u); // D3DFMT_A8R8G8B8
    ASSERT_TRUE(getDirect3DFormat(letters("argb", 8, 8, 8, 8), T(8), CS(0), d3d));
    EXPECT_EQ(d3d, 21u);
    ASSERT_TRUE(getDirect3DFormat(PixelType(uint64_t(LPF_DXT5)), T(3), CS(0), d3d));
    EXPECT_EQ(d3d, fourcc("DXT5"));
    ASSERT_TRUE(getDirect3DFormat(PixelType(uint64_t(1)), T(0), CS(0), d3d));
    EXPECT_EQ(d3d, 843273293u);
    EXPECT_FALSE(getDirect3DFormat(letters("argb", 8, 8, 8, 8), T(12), CS(0), d3d));
    EXPECT_EQ(d3d, 0u);

    PixelType p;
    LumakitVariableType t;
    LumakitColourSpace c;
    // This flag is an output of the Direct3D reader alone. It is raised for DXT2 and has to be
    // lowered again by the next lookup, so a caller that reuses the variable does not carry the
    // old answer over.
    bool pm = false;
    ASSERT_TRUE(getTalvoraFormatD3D(p, t, c, pm, fourcc("DXT2")));
    EXPECT_EQ(p.PixelTypeID, uint64_t(LPF_DXT2));
    EXPECT_TRUE(pm);
    ASSERT_TRUE(getTalvoraFormatD3D(p, t, c, pm, 116)); // D3DFMT_A32B32G32R32F
    EXPECT_EQ(p, letters("abgr", 32, 32, 32, 32));
    EXPECT_FALSE(pm);
    ASSERT_TRUE(getTalvoraFormatD3D(p, t, c, pm, 22)); // D3DFMT_X8R8G8B8
    EXPECT_EQ(c, LCS_sRGB);
    // Set to true on purpose: a failed lookup still resets the flag to false, although it leaves
    // the pixel format as it was.
    pm = true;
    p = PixelType(uint64_t(3));
    EXPECT_FALSE(getTalvoraFormatD3D(p, t, c, pm, 9999));
    EXPECT_FALSE(pm);
    EXPECT_EQ(p.PixelTypeID, 3u);
}

TEST(FormatMaps, DXGIBothWays)
{
    uint32_t dx = 1;
    ASSERT_TRUE(getDirectXGIFormat(letters("bgra", 8, 8, 8, 8), T(0), CS(1), dx));
    EXPECT_EQ(dx, 91u); // DXGI_FORMAT_B8G8R8A8_UNORM_SRGB
    ASSERT_TRUE(getDirectXGIFormat(PixelType(uint64_t(LPF_DXT1)), T(0), CS(0), dx));
    EXPECT_EQ(dx, 71u);
    // DXT1 has a code with type 0 but none with type 1, and the failed call replaces the 71 of the
    // call before with 0.
    EXPECT_FALSE(getDirectXGIFormat(PixelType(uint64_t(LPF_DXT1)), T(1), CS(0), dx));
    EXPECT_EQ(dx, 0u);
    ASSERT_TRUE(getDirectXGIFormat(PixelType(uint64_t(LPF_BC6H)), T(12), CS(0), dx));
    EXPECT_EQ(dx, 96u); // BC6H_SF16
    ASSERT_TRUE(getDirectXGIFormat(PixelType(uint64_t(480)), T(0), CS(0), dx));
    EXPECT_EQ(dx, 130u); // DXGI_FORMAT_P208

    PixelType p;
    LumakitVariableType t;
    LumakitColourSpace c;
    ASSERT_TRUE(getTalvoraFormatDXGI(p, t, c, 2)); // R32G32B32A32_FLOAT
    EXPECT_EQ(p, letters("rgba", 32, 32, 32, 32));
    EXPECT_EQ(t, LVT_SignedFloat);
    ASSERT_TRUE(getTalvoraFormatDXGI(p, t, c, 103)); // NV12
    EXPECT_EQ(p.PixelTypeID, 486u);
    ASSERT_TRUE(getTalvoraFormatDXGI(p, t, c, 116)); // older files
    EXPECT_EQ(p.PixelTypeID, 480u);
    // BC1 to BC5 read back with the 8-bit normalised types their blocks decode to.
    const struct
    {
        // Each row gives a code and the three values it must read back as. The signed codes 81 and
        // 84 differ from 80 and 83 only in the expected type, and 72 differs from 71 only in the
        // colour space.
        uint32_t dxgi, format;
        LumakitVariableType type;
        LumakitColourSpace space;
    } blocks[] = {{71, LPF_DXT1, LVT_UnsignedByteNorm, LCS_lRGB},   {72, LPF_DXT1, LVT_UnsignedByteNorm, LCS_sRGB},
                  {74, LPF_DXT3, LVT_UnsignedByteNorm, LCS_lRGB},   {78, LPF_DXT5, LVT_UnsignedByteNorm, LCS_sRGB},
                  {80, LPF_BC4, LVT_UnsignedByteNorm, LCS_lRGB},    {81, LPF_BC4, LVT_SignedByteNorm, LCS_lRGB},
                  {83, LPF_BC5, LVT_UnsignedByteNorm, LCS_lRGB},    {84, LPF_BC5, LVT_SignedByteNorm, LCS_lRGB}};
    // One set of outputs serves all rows, so the code is streamed into each message to tell which
    // row failed.
    for (const auto& b : blocks)
    {
        ASSERT_TRUE(getTalvoraFormatDXGI(p, t, c, b.dxgi)) << b.dxgi;
        EXPECT_EQ(p.PixelTypeID, uint64_t(b.format)) << b.dxgi;
        EXPECT_EQ(t, b.type) << b.dxgi;
        EXPECT_EQ(c, b.space) << b.dxgi;
    }
    p = PixelType(uint64_t(4));
    // 95 is refused here, yet the forward map does write it; the sweep below lists it as "DXGI 95"
    // among the codes that are only written.
    EXPECT_FALSE(getTalvoraFormatDXGI(p, t, c, 95));
    EXPECT_FALSE(getTalvoraFormatDXGI(p, t, c, 200));
    EXPECT_EQ(p.PixelTypeID, 4u);
}

// Every format the forward maps give a code for reads back, through the reverse
// map, as the same pixel format, which the forward map writes as the same code.
namespace
{

// Enumerated formats that share one code with another (premultiplied DXT2/DXT4
// share DXT3/DXT5 codes, the opaque RUVEV1 formats share the alpha ones in Vulkan
// and Direct3D).
bool sharesCode(uint64_t written, uint64_t read)
{
    // The pairs have a direction, written first and read second. Format 8 may come back as 9, but
    // 9 coming back as 8 is still an error. Equal formats are not in the set, because the caller
    // compares them before asking.
    const std::set<std::pair<uint64_t, uint64_t>> shared = {{8, 9}, {10, 11}, {0, 1}, {2, 3}};
    return shared.count({written, read}) != 0;
}

// Builds the input of the sweep in two parts: first the plain ids from 0 to 835, then the letter
// formats found by asking the reverse maps. An id without a code in some interface does no harm,
// since the sweep goes on only where a forward map succeeds.
std::vector<PixelType> candidateFormats()
{
    std::vector<PixelType> out;
    for (uint32_t f = 0; f <= 835; ++f)
        out.emplace_back(uint64_t(f));
    // Every letter format that any reverse map produces.
    std::set<uint64_t> seen;
    // The second part of the condition both tests and records: insert reports true only the first
    // time an id is seen, so a letter format that several codes or interfaces yield is added once.
    // Compressed results are dropped before they reach the set.
    auto collect = [&](PixelType p)
    {
        if (!p.isCompressed() && seen.insert(p.PixelTypeID).second)
            out.push_back(p);
    };
    PixelType p;
    LumakitVariableType t;
    LumakitColourSpace c;
    bool pm;
    // The range ends at 39999. Larger codes, such as Vulkan's 1000156017 for rx 12.4 or the
    // Direct3D codes made of four characters, are not tried, so a letter format known only from
    // such a code would not enter the list.
    for (uint32_t code = 0; code < 40000; ++code)
    {
        // OpenGL needs this inner loop because the type can decide the channels of an unsized
        // code. It makes eleven lookups for each code, against one for each of the other
        // interfaces.
        for (uint32_t type : {5120u, 5121u, 5122u, 5123u, 5124u, 5125u, 5126u, 5131u, 32818u, 33635u, 35899u})
            if (getTalvoraFormatOGL(p, t, c, code, 0, type))
                collect(p);
        if (getTalvoraFormatVulkan(p, t, c, code))
            collect(p);
        if (getTalvoraFormatDXGI(p, t, c, code))
            collect(p);
        if (getTalvoraFormatD3D(p, t, c, pm, code))
            collect(p);
    }
    return out;
}

} // namespace

// Tries each candidate with 14 types and 2 colour spaces, 28 combinations. A code that is written
// must read back as the same or a sharing format, and writing that result must give the same code.
// The type itself is not compared, since several types can share a code; what counts is that the
// type read back leads to the code again.
TEST(FormatMaps, ForwardCodesReadBack)
{
    const std::vector<PixelType> formats = candidateFormats();
    // Known asymmetries kept for compatibility with existing files: the written
    // format and its code.
    const std::set<std::pair<uint64_t, uint32_t>> glExceptions = {
        {letters("dx", 16, 16).PixelTypeID, 33189},          // read back by type as d 16
        {letters("xbgr", 2, 10, 10, 10).PixelTypeID, 32850}, // read back as rgbx 10.10.10.2
        {letters("abgr", 2, 10, 10, 10).PixelTypeID, 36975}, // read back as rgba 10.10.10.2
        {letters("d", 24).PixelTypeID, 33190},               // read back as dx 24.8
    };
    // The key is a format together with its code, so the exception covers that one pair and other
    // codes of the same format are still checked.
    const std::set<std::pair<uint64_t, uint32_t>> d3dExceptions = {
        {letters("rg", 32, 32).PixelTypeID, 115}, // read back as gr 32.32
    };
    // Codes that are written but that no reader of that interface takes.
    const std::set<std::string> expectedWriteOnly = {"GL 32840", "GL 36890", "DXGI 95"};
    // Collects codes whose reading fails instead of reporting each at once. The comparison at the
    // end is for equality, so a new code of this kind fails the test, and so does a listed one
    // that has become readable.
    std::set<std::string> writeOnly;
    int checked = 0;

    for (const PixelType& pf : formats)
        for (uint32_t type = 0; type <= 13; ++type)
            for (uint32_t cs = 0; cs <= 1; ++cs)
            {
                const std::string what = describe(pf, type, cs);
                PixelType back;
                LumakitVariableType bt;
                LumakitColourSpace bc;
                bool pm;
                // Captures by reference, so it compares whatever the latest reverse lookup stored
                // in back. It must be called after a successful read and before the next one.
                auto sameFormat = [&](const char* api) {
                    EXPECT_TRUE(back == pf || sharesCode(pf.PixelTypeID, back.PixelTypeID))
                        << api << " " << what;
                };

                // The second forward call writes to in2, so the first code is still there to
                // compare with. It may overwrite base, fmt, ty and size, because the reverse
                // lookup has already used fmt and ty by then.
                uint32_t in = 0, base = 0, fmt = 0, ty = 0, size = 0, in2 = 0;
                // The order of the two conditions matters: the exception lookup uses the code that
                // the forward call has just stored.
                if (getOpenGLFormat(pf, T(type), CS(cs), in, base, fmt, ty, size) &&
                    !glExceptions.count({pf.PixelTypeID, in}))
                {
                    ++checked;
                    if (!getTalvoraFormatOGL(back, bt, bc, in, fmt, ty))
                        writeOnly.insert("GL " + std::to_string(in));
                    else
                    {
                        sameFormat("GL");
                        EXPECT_TRUE(getOpenGLFormat(back, bt, bc, in2, base, fmt, ty, size)) << "GL " << what;
                        EXPECT_EQ(in2, in) << "GL " << what;
                    }
                }
                uint32_t vk = 0, vk2 = 0;
                // Vulkan has no exceptions and no codes that are only written: one that failed to
                // read would enter the set and break the final comparison.
                if (getVulkanFormat(pf, T(type), CS(cs), vk))
                {
                    ++checked;
                    if (!getTalvoraFormatVulkan(back, bt, bc, vk))
                        writeOnly.insert("VK " + std::to_string(vk));
                    else
                    {
                        sameFormat("VK");
                        EXPECT_TRUE(getVulkanFormat(back, bt, bc, vk2)) << "VK " << what;
                        EXPECT_EQ(vk2, vk) << "VK " << what;
                    }
                }
                uint32_t dx = 0, dx2 = 0;
                // For example, format 480 with type 0 gives 130, which reads back as 480 and is
                // written as 130 again.
                if (getDirectXGIFormat(pf, T(type), CS(cs), dx))
                {
                    ++checked;
                    if (!getTalvoraFormatDXGI(back, bt, bc, dx))
                        writeOnly.insert("DXGI " + std::to_string(dx));
                    else
                    {
                        sameFormat("DXGI");
                        EXPECT_TRUE(getDirectXGIFormat(back, bt, bc, dx2)) << "DXGI " << what;
                        EXPECT_EQ(dx2, dx) << "DXGI " << what;
                    }
                }
                uint32_t d3d = 0, d3d2 = 0;
                // The flag filled by the reader is not compared here. A difference in
                // premultiplication shows only through the pixel format.
                if (getDirect3DFormat(pf, T(type), CS(cs), d3d) &&
                    !d3dExceptions.count({pf.PixelTypeID, d3d}))
                {
                    ++checked;
                    if (!getTalvoraFormatD3D(back, bt, bc, pm, d3d))
                        writeOnly.insert("D3D " + std::to_string(d3d));
                    else
                    {
                        sameFormat("D3D");
                        EXPECT_TRUE(getDirect3DFormat(back, bt, bc, d3d2)) << "D3D " << what;
                        EXPECT_EQ(d3d2, d3d) << "D3D " << what;
                    }
                }
            }
    // Guards against a sweep that passes because hardly anything was compared. The count includes
    // codes that could not be read back, but not the listed exceptions.
    EXPECT_GT(checked, 300);
    EXPECT_EQ(writeOnly, expectedWriteOnly);
}

// Rows where the maps keep the published numbers and what the reverse maps
// give, so that a format read from a file has a code to be written with.
TEST(FormatMaps, ReadFormatsKeepTheirCodes)
{
    PixelType p;
    LumakitVariableType t;
    LumakitColourSpace c;
    bool pm = false;
    // Alpha 16 and luminance 16 signed normalised carry the 16-bit signed type;
    // an 8-bit type would size their channels as bytes.
    for (uint32_t code : {36888u, 36889u})
    {
        ASSERT_TRUE(getTalvoraFormatOGL(p, t, c, code, 0, 0)) << code;
        EXPECT_EQ(t, T(5)) << code;
        EXPECT_EQ(p.getBitsPerPixel(), 16u) << code;
    }

    // The two-plane 4:2:2 format has DXGI's number 130; 116 reads too.
    uint32_t dx = 0;
    ASSERT_TRUE(getDirectXGIFormat(PixelType(uint64_t(480)), T(0), CS(0), dx));
    EXPECT_EQ(dx, 130u);
    // Reading accepts both numbers but writing gives only 130, so a file that came in with 116
    // goes out with 130.
    for (uint32_t code : {116u, 130u})
    {
        ASSERT_TRUE(getTalvoraFormatDXGI(p, t, c, code)) << code;
        EXPECT_EQ(p.PixelTypeID, 480u) << code;
    }

    // R11G11B10 reads as unsigned float; it is written from that type as well.
    ASSERT_TRUE(getTalvoraFormatDXGI(p, t, c, 26));
    EXPECT_EQ(t, T(13));
    for (uint32_t type : {12u, 13u})
    {
        // Cleared for each type, so that the 26 of the first round cannot satisfy the second.
        dx = 0;
        ASSERT_TRUE(getDirectXGIFormat(p, T(type), CS(0), dx)) << type;
        EXPECT_EQ(dx, 26u) << type;
    }

    // Direct3D's signed formats read with signed normalised types, and are
    // written from them as from the 32-bit signed type.
    const std::pair<uint32_t, uint32_t> signedCodes[] = {{60, 1}, {61, 5}, {62, 1}, {63, 1}, {64, 5}};
    // The pixel format is the one just read from the code, so each row is a full round trip. Code
    // 61, for instance, reads with type 5 and must be written as 61 from type 5 and from type 9.
    for (const auto& [code, type] : signedCodes)
    {
        ASSERT_TRUE(getTalvoraFormatD3D(p, t, c, pm, code)) << code;
        EXPECT_EQ(t, T(type)) << code;
        for (uint32_t written : {type, 9u})
        {
            uint32_t d3d = 0;
            ASSERT_TRUE(getDirect3DFormat(p, T(written), CS(0), d3d)) << code << " t" << written;
            EXPECT_EQ(d3d, code) << code << " t" << written;
        }
    }
}
