// .basis files this library writes, as another reader sees them: the ETC1S
// slice tables have the layout every BasisLZ decoder accepts, and, when the
// BASISU environment variable names a basisu binary, basisu unpacks the
// ETC1S and UASTC files and decodes them as this library does.
#include "codecs/BASISUCodec.h"
#include "codecs/BASISUFile.h"
#include "codecs/BasisLZHuffman.h"
#include "codecs/ETC1SEncoder.h"
#include "support/BasisFiles.h"
#include "support/GeneratedImages.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace moxtexture;

namespace
{

/// The PNG's pixels as 8-bit RGBA (grey fills r, g and b; no alpha reads 255).
std::vector<uint8_t> pngRGBA(const std::string& path, uint32_t w, uint32_t h)
{
    const CMOXTexture png(path.c_str());
    if (png.getWidth() != w || png.getHeight() != h || !png.getDataPtr())
        return {};
    const PixelType format = png.getPixelType();
    unsigned channels = 0;
    while (channels < 4 && format.getChannelLetter(channels) != 0)
        ++channels;
    const uint8_t* p = png.getDataPtr();
    std::vector<uint8_t> out(size_t(w) * h * 4, 255);
    for (size_t i = 0; i < size_t(w) * h; ++i)
    {
        for (unsigned c = 0; c < 3; ++c)
            out[i * 4 + c] = p[i * channels + (channels >= 3 ? c : 0)];
        if (channels == 4)
            out[i * 4 + 3] = p[i * channels + 3];
    }
    return out;
}

CMOXTexture compressed(const CMOXTexture& source, LumakitPixelFormat format)
{
    CMOXTextureHeader h(source.getHeader());
    h.setPixelFormat(PixelType(format));
    CMOXTexture t(h);
    EXPECT_EQ(BASISUCompress(source, t, format, LCQ_Fast, 1), t.getDataSize(-1, true, true));
    return t;
}

} // namespace

TEST(BasisInterchange, ETC1SSliceTablesCoverTheirAlphabetsAndKeepAHistory)
{
    // A BasisLZ decoder reads four tables (endpoint prediction, endpoint
    // delta, selector, selector-history run length), each needing at least one
    // used symbol, then a history size that must not be 0. The selector
    // alphabet is the selectors, then the history entries, then the run code.
    for (const bool alpha : {false, true})
    {
        SCOPED_TRACE(alpha);
        const codectest::TestImage image = codectest::hardEdges(13, 7);
        SETC1SOutput out;
        ASSERT_TRUE(EncodeETC1S({{image.rgba.data(), image.width, image.height}}, alpha, 64, 1, out));
        BasisLZBitReader bits(out.tables.data(), out.tables.size());
        BasisLZHuffman tables[4];
        for (BasisLZHuffman& t : tables)
        {
            ASSERT_TRUE(t.read(bits));
            EXPECT_TRUE(std::any_of(t.lengths().begin(), t.lengths().end(), [](uint8_t l) { return l != 0; }));
        }
        const uint32_t history = bits.get(13);
        EXPECT_FALSE(bits.failed());
        EXPECT_GE(history, 1u);
        EXPECT_EQ(tables[2].symbols(), out.selectorCount + history + 1);
        EXPECT_EQ(tables[1].symbols(), out.endpointCount);
    }
}

TEST(BasisInterchange, BasisuDecodesTheFilesWritten)
{
    const char* basisu = std::getenv("BASISU");
    if (!basisu || !*basisu)
        GTEST_SKIP() << "set BASISU to a basisu binary to run this test";
    const struct
    {
        const char* name;
        LumakitPixelFormat format;
        codectest::TestImage image;
        unsigned mips;
        bool alpha;
        int tolerance; // UASTC: astcenc's 8-bit rounding against basisu's
    } cases[] = {
        {"etc1s_mips", LPF_BASISU_ETC1S, codectest::hardEdges(32, 24), 3, false, 0},
        {"etc1s_alpha", LPF_BASISU_ETC1S, codectest::alphaRamp(20, 12), 1, true, 0},
        {"uastc_mips", LPF_BASISU_UASTC, codectest::gradient(32, 24), 3, false, 1},
        {"uastc_alpha", LPF_BASISU_UASTC, codectest::alphaRamp(20, 12), 1, true, 1},
    };
    const codectest::ScratchFolder scratch;
    const std::string& dir = scratch.path();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CMOXTexture source = codectest::rgbaSurfaces(c.image, 1, c.mips, 1, 1, [](uint8_t*, unsigned, unsigned, unsigned) {});
        const CMOXTexture texture = compressed(source, c.format);
        const std::vector<uint8_t> file = codectest::basisFileOf(texture);
        ASSERT_FALSE(file.empty());
        const std::string path = dir + "/" + c.name + ".basis";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    std::streamsize(file.size()));
        const std::string log = dir + "/" + c.name + ".log";
        const std::string command = "cd '" + dir + "' && '" + basisu + "' -unpack '" + path + "' -no_ktx > '" +
                                    log + "' 2>&1";
        const int status = std::system(command.c_str());
        std::stringstream said;
        said << std::ifstream(log).rdbuf();
        ASSERT_EQ(status, 0) << said.str();

        for (unsigned m = 0; m < c.mips; ++m)
        {
            const uint32_t w = texture.getWidth(m), h = texture.getHeight(m);
            std::vector<uint8_t> ours(size_t(w) * h * 4);
            ASSERT_EQ(BASISUDecompress(texture, ours.data(), c.format, m, 0, 0), ours.size());
            char suffix[64];
            std::snprintf(suffix, sizeof suffix, "_RGBA32_%u_0000.png", m);
            std::vector<uint8_t> theirs = pngRGBA(dir + "/" + c.name + "_unpacked_rgb" + suffix, w, h);
            ASSERT_EQ(theirs.size(), ours.size()) << "level " << m << "\n" << said.str();
            if (c.alpha)
            {
                const std::vector<uint8_t> a = pngRGBA(dir + "/" + c.name + "_unpacked_a" + suffix, w, h);
                ASSERT_EQ(a.size(), ours.size()) << "level " << m;
                for (size_t i = 0; i < a.size(); i += 4)
                    theirs[i + 3] = a[i];
            }
            int largest = 0;
            for (size_t i = 0; i < ours.size(); ++i)
                largest = std::max(largest, std::abs(int(ours[i]) - int(theirs[i])));
            EXPECT_LE(largest, c.tolerance) << "level " << m;
        }
    }
}
