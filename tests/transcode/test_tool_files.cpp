// Texture files written by other tools (basisu, etc2comp's EtcTool, bc7enc),
// read by the texture file constructor and decoded by Transcode, against the
// decode each tool gives of its own file. tests/data/texture/tools/remake.sh
// remakes the files and the decodes.
#include "support/PixelRun.h"
#include "support/TextureFixture.h"

#include "codecs/ETCDecompress.h"
#include "transcode/Transcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);

std::string toolFile(const std::string& name)
{
    const char* data = std::getenv("MOX_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/texture/tools/" + name;
}

/// The pixels of a PNG as 8-bit RGBA: grey fills r, g and b, a missing alpha is 255.
std::vector<uint8_t> pngRGBA(const std::string& path, uint32_t& width, uint32_t& height)
{
    const CMOXTexture png(path.c_str());
    width = png.getWidth();
    height = png.getHeight();
    const PixelType format = png.getPixelType();
    unsigned channels = 0;
    while (channels < 4 && format.getChannelLetter(channels) != 0)
        ++channels;
    std::vector<uint8_t> out(size_t(width) * height * 4, 255);
    const uint8_t* p = png.getDataPtr();
    if (!p || channels == 0 || format.getChannelBits(0) != 8)
        return {};
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (unsigned c = 0; c < 3; ++c)
            out[i * 4 + c] = p[i * channels + std::min(c, channels == 2 ? 0u : channels - 1)];
    if (channels == 4 || channels == 2)
        for (size_t i = 0; i < size_t(width) * height; ++i)
            out[i * 4 + 3] = p[i * channels + channels - 1];
    return out;
}

/// The texture decoded by Transcode to 8-bit RGBA in its own colour space.
bool decodeToRGBA8(CMOXTexture& texture)
{
    return Transcode(texture, request(kRGBA8, LVT_UnsignedByteNorm, texture.getColourSpace()));
}

/// The largest difference between a surface and expected over the first n
/// bytes of each texel (all four unless told); 256 when sizes differ.
int largestDifference(const uint8_t* surface, const std::vector<uint8_t>& expected, unsigned n = 4)
{
    if (!surface || expected.empty())
        return 256;
    int largest = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (i % 4 < n)
            largest = std::max(largest, std::abs(int(surface[i]) - int(expected[i])));
    return largest;
}

/// basisu's -unpack decode of one image of one level: the colour file, and the
/// alpha file when the texture has alpha.
std::vector<uint8_t> basisuDecode(const std::string& name, unsigned level, unsigned image, bool alpha)
{
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "_RGBA32_%u_%04u.png", level, image);
    uint32_t w = 0, h = 0, aw = 0, ah = 0;
    std::vector<uint8_t> rgba = pngRGBA(toolFile("basisu/" + name + "_unpacked_rgb" + suffix), w, h);
    if (alpha && !rgba.empty())
    {
        const std::vector<uint8_t> a = pngRGBA(toolFile("basisu/" + name + "_unpacked_a" + suffix), aw, ah);
        if (a.size() != rgba.size())
            return {};
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i + 3] = a[i];
    }
    return rgba;
}

} // namespace

TEST(ToolFiles, BasisuFilesDecodeAsBasisuDecodesThem)
{
    struct Case
    {
        const char* file;
        const char* decode; // the .basis file whose decode serves
        uint64_t format;
        uint32_t width, levels, faces;
        bool alpha;
        int tolerance; // UASTC goes through astcenc: within 1 of basisu
    };
    const Case cases[] = {
        {"etc1s_mips.basis", "etc1s_mips", LPF_BASISU_ETC1S, 32, 6, 1, false, 0},
        {"etc1s_alpha.basis", "etc1s_alpha", LPF_BASISU_ETC1S, 32, 1, 1, true, 0},
        {"etc1s_cube.basis", "etc1s_cube", LPF_BASISU_ETC1S, 16, 1, 6, false, 0},
        {"uastc_mips.basis", "uastc_mips", LPF_BASISU_UASTC, 32, 6, 1, false, 1},
        {"uastc_alpha.basis", "uastc_alpha", LPF_BASISU_UASTC, 32, 1, 1, true, 1},
        {"etc1s_mips_ktx2.ktx2", "etc1s_mips", LPF_BASISU_ETC1S, 32, 6, 1, false, 0},
        {"uastc_alpha_ktx2.ktx2", "uastc_alpha", LPF_BASISU_UASTC, 32, 1, 1, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CMOXTexture texture(toolFile(std::string("basisu/") + c.file).c_str());
        ASSERT_EQ(texture.getPixelType().PixelTypeID, c.format);
        ASSERT_EQ(texture.getWidth(), c.width);
        ASSERT_EQ(texture.getNumMIPLevels(), c.levels);
        ASSERT_EQ(texture.getNumFaces(), c.faces);
        ASSERT_TRUE(decodeToRGBA8(texture));
        for (unsigned m = 0; m < c.levels; ++m)
            for (unsigned f = 0; f < c.faces; ++f)
            {
                const std::vector<uint8_t> expected = basisuDecode(c.decode, m, f, c.alpha);
                ASSERT_EQ(expected.size(), size_t(texture.getWidth(m)) * texture.getHeight(m) * 4);
                EXPECT_LE(largestDifference(texture.getDataPtr(m, 0, f), expected), c.tolerance)
                    << "level " << m << " face " << f;
            }
    }
}

TEST(ToolFiles, ZstandardKtx2IsNotRead)
{
    // basisu's default for UASTC in KTX 2: Zstandard supercompression, which is not read.
    CMOXTexture texture(toolFile("basisu/uastc_zstd_ktx2.ktx2").c_str());
    EXPECT_EQ(texture.getDataBufferSize(), 0u);
    EXPECT_FALSE(decodeToRGBA8(texture));
}

TEST(ToolFiles, EtcToolFilesDecodeAsTheETCDecoderDecodesTheirBlocks)
{
    struct Case
    {
        const char* file;
        uint64_t format;
        uint32_t levels;
        bool isSigned;
        PixelType decoded;
        LumakitVariableType type;
    };
    const Case cases[] = {
        {"rg11_mips.ktx", LPF_EAC_RG11, 3, false, letters("rg", {16, 16}), LVT_UnsignedShortNorm},
        {"rg11_signed.ktx", LPF_EAC_RG11, 1, true, letters("rg", {16, 16}), LVT_SignedShortNorm},
        {"rgba8.ktx", LPF_ETC2_RGBA, 1, false, kRGBA8, LVT_UnsignedByteNorm},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const CMOXTexture file(toolFile(std::string("etctool/") + c.file).c_str());
        ASSERT_EQ(file.getPixelType().PixelTypeID, c.format);
        ASSERT_EQ(file.getNumMIPLevels(), c.levels);
        CMOXTexture texture = file;
        ASSERT_TRUE(Transcode(texture, request(c.decoded, c.type, file.getColourSpace())));
        for (unsigned m = 0; m < c.levels; ++m)
        {
            const uint32_t w = file.getWidth(m), h = file.getHeight(m);
            const size_t bytes = size_t(w) * h * c.decoded.getBitsPerPixel() / 8;
            std::vector<uint8_t> expected(bytes);
            ASSERT_EQ(ETCDecompress(file.getDataPtr(m), expected.data(), w, h, LumakitPixelFormat(c.format),
                                    c.isSigned),
                      bytes);
            EXPECT_EQ(std::memcmp(texture.getDataPtr(m), expected.data(), bytes), 0) << "level " << m;
        }
    }
}

TEST(ToolFiles, Bc7encFilesDecodeAsBc7encDecodesThem)
{
    struct Case
    {
        const char* file;
        uint64_t format;
        unsigned channels; // the channels the format holds
        int tolerance;     // BC1's in-between colours weigh 42 and 22 of 64, bc7enc's thirds
    };
    const Case cases[] = {
        {"bc1_dx9", LPF_DXT1, 3, 1},
        {"bc1_dx10", LPF_DXT1, 3, 1},
        {"bc4_dx10", LPF_BC4, 1, 0},
        {"bc5_dx10", LPF_BC5, 2, 0},
    };
    std::vector<uint8_t> dx9;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        CMOXTexture texture(toolFile(std::string("bc7enc/") + c.file + ".dds").c_str());
        ASSERT_EQ(texture.getPixelType().PixelTypeID, c.format);
        ASSERT_TRUE(decodeToRGBA8(texture));
        uint32_t w = 0, h = 0;
        const std::vector<uint8_t> expected =
            pngRGBA(toolFile(std::string("bc7enc/") + c.file + "_unpacked.png"), w, h);
        ASSERT_EQ(w, texture.getWidth());
        ASSERT_EQ(h, texture.getHeight());
        EXPECT_LE(largestDifference(texture.getDataPtr(), expected, c.channels), c.tolerance);
        // The same blocks in a DX9 and a DX10 file decode alike.
        const uint8_t* p = texture.getDataPtr();
        if (c.format != LPF_DXT1)
            continue;
        if (dx9.empty())
            dx9.assign(p, p + expected.size());
        else
            EXPECT_EQ(std::memcmp(p, dx9.data(), dx9.size()), 0);
    }
}

TEST(ToolFiles, Bc7encDx9Bc4AndBc5HaveNoMappingAndAreNotRead)
{
    // bc7enc writes DX9 BC4 and BC5 with the FourCCs ATI1 and ATI2, which name no format here.
    for (const char* file : {"bc7enc/bc4_dx9.dds", "bc7enc/bc5_dx9.dds"})
    {
        CMOXTexture texture(toolFile(file).c_str());
        EXPECT_EQ(texture.getDataBufferSize(), 0u) << file;
    }
}
