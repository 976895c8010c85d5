// The ETC encoder: quality over the test photographs at every effort (printed as a
// table, with libsquish's BC1 range fit as the peer at the same 4 bits a texel),
// the settings the entry derives, thread independence, punch-through alpha,
// non-finite input and the byte counts.
#include "codecs/ETCBlockDecoder.h"
#include "codecs/ETCCompress.h"
#include "codecs/ETCDecompress.h"
#include "support/ETCEncodeHelpers.h"
#include "support/GeneratedImages.h"
#include "support/ImageMetrics.h"
#include "support/SquishPeer.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace moxtexture;
using codectest::TestImage;

namespace
{

// The order matters: the tests index this array by effort step and expect a later entry to do no
// worse than the one before it.
const LumakitCompressorQuality kEfforts[] = {LCQ_Fastest, LCQ_Fast, LCQ_Normal}; // efforts 0, 40, 100

// Called without buffers, the decoder returns the byte count it needs, which sizes the output; the
// second call must report the same count. A mismatch is recorded but the decoded bytes are still
// returned, since a function with a result cannot use ASSERT.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& blocks, const TestImage& image,
                            LumakitPixelFormat format, bool isSigned = false)
{
    std::vector<uint8_t> out(ETCDecompress(nullptr, nullptr, image.width, image.height, format, isSigned));
    EXPECT_EQ(ETCDecompress(blocks.data(), out.data(), image.width, image.height, format, isSigned),
              out.size());
    return out;
}

// PSNR of one 16-bit EAC channel against the 8-bit source channel widened to 16 bits.
double Psnr16(const TestImage& image, int channel, const std::vector<uint8_t>& decoded, int channels)
{
    double sum = 0;
    for (size_t i = 0; i < image.pixels(); ++i)
    {
        uint16_t v;
        // Two bytes per channel, channels interleaved: texel 3, channel 1 of 2 starts at byte (3 *
        // 2 + 1) * 2 = 14. Copying avoids reading a 16-bit value through a byte pointer.
        std::memcpy(&v, decoded.data() + (i * channels + channel) * 2, 2);
        // Multiplying by 257 maps 0 to 0 and 255 to 65535, so both ends of the 8-bit range meet
        // the ends of the 16-bit one.
        const double d = double(v) - image.rgba[i * 4 + channel] * 257.0;
        sum += d * d;
    }
    // A perfect match would divide by zero below; infinity still compares correctly against any
    // finite value.
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(65535.0 * 65535.0 * image.pixels() / sum);
}

// The measures of one format: RGB, alpha (23, 24), red (25, 26), green (26).
std::vector<double> Measure(const TestImage& image, LumakitPixelFormat format,
                            LumakitCompressorQuality quality)
{
    // Eight threads only shorten the run; ThreadCountDoesNotChangeTheBytes checks that they leave
    // the blocks alone.
    const std::vector<uint8_t> blocks = codectest::etcEncode(image, format, quality, false, 8);
    EXPECT_FALSE(blocks.empty());
    const std::vector<uint8_t> d = Decode(blocks, image, format);
    const size_t n = image.pixels();
    switch (format)
    {
    case LPF_ETC1:
    case LPF_ETC2_RGB:
    {
        // These formats decode to three bytes a texel while psnrRGB reads four, so the colours are
        // spread out with alpha set to 255.
        std::vector<uint8_t> rgba(n * 4, 255);
        for (size_t i = 0; i < n; ++i)
            std::memcpy(&rgba[i * 4], &d[i * 3], 3);
        return {codectest::psnrRGB(image.rgba.data(), rgba.data(), n)};
    }
    case LPF_ETC2_RGBA:
    case LPF_ETC2_RGB_A1:
        return {codectest::psnrRGB(image.rgba.data(), d.data(), n),
                codectest::psnr({image.rgba.data(), 4, 3}, {d.data(), 4, 3}, n)};
    case LPF_EAC_R11:
        return {Psnr16(image, 0, d, 1)};
    // Reached by EAC RG11, the one remaining format the quality test passes: red and green,
    // interleaved.
    default:
        return {Psnr16(image, 0, d, 2), Psnr16(image, 1, d, 2)};
    }
}

// The same flags go to both calls, because they also tell the decompressor which block layout to
// read.
double SquishBC1(const TestImage& image)
{
    const int flags = squish::kDxt1 | squish::kColourRangeFit;
    const auto blocks = codectest::squishCompress(image.rgba.data(), image.width, image.height, flags);
    const auto d = codectest::squishDecompress(blocks.data(), image.width, image.height, flags);
    return codectest::psnrRGB(image.rgba.data(), d.data(), image.pixels());
}

// The logo is recognised by its name alone, so renaming the photograph would change which checks
// apply to it.
bool IsLogo(const TestImage& image)
{
    return image.name.find("logo") != std::string::npos;
}

} // namespace

// Each photograph is encoded in six formats at three efforts. The results must not fall as effort
// rises, ETC2 RGB must not fall below ETC1, and ETC1 is held against BC1; the table is printed
// along the way.
TEST(EtcEncoderQuality, PsnrOverThePhotographs)
{
    std::string error;
    const std::vector<TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    struct Format
    {
        const char* name;
        LumakitPixelFormat format;
    };
    const Format formats[] = {{"ETC1", LPF_ETC1},           {"ETC2 RGB", LPF_ETC2_RGB},
                              {"ETC2 RGBA", LPF_ETC2_RGBA}, {"ETC2 A1", LPF_ETC2_RGB_A1},
                              {"EAC R11", LPF_EAC_R11},     {"EAC RG11", LPF_EAC_RG11}};
    std::printf("%-18s %-10s %-6s %8s %8s %8s\n", "photo", "format", "value", "e0", "e40", "e100");
    for (const TestImage& photo : photos)
    {
        // Declared per photograph, so each list holds exactly three values, one per effort step,
        // when the formats are done.
        std::vector<double> rgb[2]; // ETC1, ETC2 RGB by effort
        for (const Format& f : formats)
        {
            std::vector<double> byEffort[3];
            for (int e = 0; e < 3; ++e)
                byEffort[e] = Measure(photo, f.format, kEfforts[e]);
            const char* names[] = {"RGB", "alpha"};
            const char* eacNames[] = {"R", "G"};
            const bool eac = f.format == LPF_EAC_R11 || f.format == LPF_EAC_RG11;
            // The number of values depends on the format alone, so the first effort's count serves
            // for all three.
            for (size_t v = 0; v < byEffort[0].size(); ++v)
            {
                // Alpha is judged on the one photograph that has any.
                if (!eac && v == 1 && !IsLogo(photo))
                    continue;
                std::printf("%-18s %-10s %-6s %8.2f %8.2f %8.2f\n", photo.name.c_str(), f.name,
                            eac ? eacNames[v] : names[v], byEffort[0][v], byEffort[1][v], byEffort[2][v]);
                // Each step may lose up to 0.1 dB against the one before: 38.00 at effort 0 lets
                // effort 40 go down to 37.90.
                for (int e = 1; e < 3; ++e)
                    EXPECT_GE(byEffort[e][v], byEffort[e - 1][v] - 0.1)
                        << photo.name << " " << f.name << " value " << v << " effort step " << e;
            }
            if (f.format == LPF_ETC1 || f.format == LPF_ETC2_RGB)
                for (int e = 0; e < 3; ++e)
                    rgb[f.format == LPF_ETC2_RGB].push_back(byEffort[e][0]);
        }
        // No tolerance here: ETC2 keeps the ETC1 modes and adds others, so its encoder can always
        // fall back on an ETC1 block.
        for (int e = 0; e < 3; ++e)
            EXPECT_GE(rgb[1][e], rgb[0][e]) << photo.name << ": ETC2 RGB below ETC1 at effort step " << e;
        const double bc1 = SquishBC1(photo);
        std::printf("%-18s %-10s %-6s %8.2f\n", photo.name.c_str(), "BC1 range", "RGB", bc1);
        // The logo's flat two-colour edges are what BC1's two end points fit
        // exactly and ETC1's one colour a half-block cannot: it is judged on the
        // photographs proper.
        if (!IsLogo(photo))
        {
            // Entry 1 is effort 40. ETC1 may trail the range fit by half a decibel at most.
            EXPECT_GE(rgb[0][1], bc1 - 0.5) << photo.name << ": ETC1 at effort 40 against libsquish BC1";
        }
    }
}

// Colour space picks between the linear and sRGB variants of the ETC2 formats only, where
// everything but LCS_lRGB in these cases counts as sRGB. ETC1 and EAC ignore it, the sign matters
// to EAC alone, and formats of other families give None.
TEST(EtcEncoderSettings, EncoderFormatAndEffort)
{
    struct Case
    {
        LumakitPixelFormat format;
        LumakitColourSpace space;
        bool isSigned;
        ETCEncoderFormat expected;
    };
    const Case cases[] = {
        {LPF_ETC1, LCS_sRGB, false, ETCEncoderFormat::ETC1},
        {LPF_ETC2_RGB, LCS_lRGB, false, ETCEncoderFormat::ETC2_RGB},
        {LPF_ETC2_RGB, LCS_sRGB, false, ETCEncoderFormat::ETC2_SRGB},
        {LPF_ETC2_RGB, LCS_BT709, false, ETCEncoderFormat::ETC2_SRGB},
        {LPF_ETC2_RGBA, LCS_lRGB, false, ETCEncoderFormat::ETC2_RGBA},
        {LPF_ETC2_RGBA, LCS_BT601, false, ETCEncoderFormat::ETC2_SRGBA},
        {LPF_ETC2_RGB_A1, LCS_lRGB, false, ETCEncoderFormat::ETC2_RGB_A1},
        {LPF_ETC2_RGB_A1, LCS_sRGB, false, ETCEncoderFormat::ETC2_SRGB_A1},
        {LPF_EAC_R11, LCS_sRGB, false, ETCEncoderFormat::R11},
        {LPF_EAC_R11, LCS_lRGB, true, ETCEncoderFormat::SignedR11},
        {LPF_EAC_RG11, LCS_lRGB, false, ETCEncoderFormat::RG11},
        {LPF_EAC_RG11, LCS_lRGB, true, ETCEncoderFormat::SignedRG11},
        {LPF_ASTC_4x4, LCS_lRGB, false, ETCEncoderFormat::None},
        {LPF_BC1, LCS_lRGB, false, ETCEncoderFormat::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ETCEncoderFormatOf(c.format, c.space, c.isSigned), c.expected)
            << "format " << c.format << " space " << c.space << " signed " << c.isSigned;

    // LCQ_High and a value with no name of its own both give 40, the same effort as LCQ_Fast.
    const std::pair<LumakitCompressorQuality, int> efforts[] = {{LCQ_Fastest, 0},
                                                                {LCQ_Fast, 40},
                                                                {LCQ_Normal, 100},
                                                                {LCQ_High, 40},
                                                                {LumakitCompressorQuality(7), 40}};
    for (const auto& e : efforts)
        EXPECT_EQ(ETCEffortOf(e.first), e.second) << "quality " << e.first;
}

// sRGB variants write the layout of their linear twins; an unknown format, null
// pointers, an empty surface and a byte count beyond 32 bits give 0.
TEST(EtcEncoderSettings, ByteCountsAndRefusals)
{
    const TestImage image = codectest::gradient(5, 3);
    const std::vector<float> src = codectest::toFloats(image);
    std::vector<uint8_t> out(64, 0xAB);
    // Partial blocks count as whole ones: 5 x 3 texels take 2 x 1 blocks, so 32 bytes at 16 a
    // block and 16 bytes at 8.
    EXPECT_EQ(ETCCompress(src.data(), out.data(), 5, 3, LCQ_Fast, LPF_ETC2_RGBA, LCS_lRGB, false, 1), 32u);
    EXPECT_EQ(ETCCompress(src.data(), out.data(), 5, 3, LCQ_Fast, LPF_ETC1, LCS_lRGB, false, 1), 16u);
    EXPECT_EQ(ETCCompress(src.data(), out.data(), 1, 1, LCQ_Fast, LPF_EAC_R11, LCS_lRGB, false, 1), 8u);

    // A recognisable fill, so that the comparison after the refused calls shows whether any of
    // them wrote to the output.
    std::vector<uint8_t> untouched(64, 0xAB);
    EXPECT_EQ(ETCCompress(src.data(), untouched.data(), 5, 3, LCQ_Fast, LPF_ASTC_4x4, LCS_lRGB, false, 1),
              0u);
    EXPECT_EQ(ETCCompress(nullptr, untouched.data(), 5, 3, LCQ_Fast, LPF_ETC1, LCS_lRGB, false, 1), 0u);
    EXPECT_EQ(ETCCompress(src.data(), nullptr, 5, 3, LCQ_Fast, LPF_ETC1, LCS_lRGB, false, 1), 0u);
    EXPECT_EQ(ETCCompress(src.data(), untouched.data(), 0, 3, LCQ_Fast, LPF_ETC1, LCS_lRGB, false, 1), 0u);
    // 2^30 x 2^30 blocks of 16 bytes: refused before a texel is read.
    EXPECT_EQ(ETCCompress(src.data(), untouched.data(), 0xFFFFFFFFu, 0xFFFFFFFFu, LCQ_Fast, LPF_ETC2_RGBA,
                          LCS_lRGB, false, 1),
              0u);
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xAB));

    const TestImage photoLike = codectest::hardEdges(64, 64);
    // The colour space selects a variant but must not alter the blocks: linear and sRGB input
    // settings give identical bytes.
    EXPECT_EQ(codectest::etcEncode(photoLike, LPF_ETC2_RGB, LCQ_Fast, false, 1, LCS_lRGB),
              codectest::etcEncode(photoLike, LPF_ETC2_RGB, LCQ_Fast, false, 1, LCS_sRGB));
}

TEST(EtcEncoderSettings, ThreadCountDoesNotChangeTheBytes)
{
    // The noise image has sides that are not multiples of 4, so its 10 x 8 blocks include partial
    // ones along two edges, where threads must agree as well.
    const TestImage images[] = {codectest::hardEdges(64, 64), codectest::noise(37, 29, 5)};
    const LumakitPixelFormat formats[] = {LPF_ETC1,        LPF_ETC2_RGB, LPF_ETC2_RGBA,
                                          LPF_ETC2_RGB_A1, LPF_EAC_R11,  LPF_EAC_RG11};
    for (const TestImage& image : images)
        for (LumakitPixelFormat f : formats)
            for (LumakitCompressorQuality q : kEfforts)
            {
                const auto one = codectest::etcEncode(image, f, q, false, 1);
                // Two failed encodes would both be empty and compare equal, so the reference has
                // to hold something first.
                ASSERT_FALSE(one.empty());
                EXPECT_EQ(one, codectest::etcEncode(image, f, q, false, 8))
                    << image.name << " format " << f << " quality " << q;
            }
}

// NaN reads as 0 and the infinities clamp to the format's range: the blocks equal
// those of the finite stand-ins.
TEST(EtcEncoderSettings, NonFiniteTexelsReadAsTheirStandIns)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        LumakitPixelFormat format;
        bool isSigned;
        float odd, standIn;
    };
    const Case cases[] = {
        {LPF_ETC2_RGBA, false, nan, 0.0f},  {LPF_ETC2_RGBA, false, inf, 1.0f},
        {LPF_ETC2_RGBA, false, -inf, 0.0f}, {LPF_ETC2_RGB_A1, false, nan, 0.0f},
        {LPF_EAC_RG11, false, inf, 1.0f},   {LPF_EAC_RG11, true, -inf, -1.0f},
        {LPF_EAC_R11, true, nan, 0.0f},     {LPF_EAC_R11, true, 3.5f, 1.0f},
    };
    const TestImage image = codectest::gradient(8, 8);
    for (const Case& c : cases)
    {
        // Both copies start from the same floats, so the blocks can differ only through the texels
        // replaced below.
        std::vector<float> odd = codectest::toFloats(image, c.isSigned), plain = odd;
        // Every other texel, every channel.
        for (size_t i = 0; i < odd.size(); i += 8)
            for (int k = 0; k < 4; ++k)
            {
                odd[i + k] = c.odd;
                plain[i + k] = c.standIn;
            }
        // Room for four blocks of 16 bytes. Formats with 8-byte blocks fill half, and the rest
        // stays zero in both buffers, so whole vectors can be compared.
        std::vector<uint8_t> a(64), b(64);
        ASSERT_EQ(ETCCompress(odd.data(), a.data(), 8, 8, LCQ_Fast, c.format, LCS_lRGB, c.isSigned, 1),
                  ETCCompress(plain.data(), b.data(), 8, 8, LCQ_Fast, c.format, LCS_lRGB, c.isSigned, 1));
        EXPECT_EQ(a, b) << "format " << c.format << " value " << c.odd;
    }
}

// Transparent texels (alpha below one half) decode transparent and every other
// texel opaque, whatever the effort; ETC1 blocks never leave ETC1.
TEST(EtcEncoderBlocks, PunchThroughAlphaAndEtc1Subset)
{
    std::string error;
    std::vector<TestImage> images = codectest::generatedImages();
    // Only the logo joins the generated images, being the photograph with transparency.
    for (TestImage& photo : codectest::loadTestPhotos(&error))
        if (IsLogo(photo))
            images.push_back(photo);
    for (const TestImage& image : images)
        for (LumakitCompressorQuality q : kEfforts)
        {
            const auto blocks = codectest::etcEncode(image, LPF_ETC2_RGB_A1, q);
            const auto d = Decode(blocks, image, LPF_ETC2_RGB_A1);
            int wrong = 0;
            for (size_t i = 0; i < image.pixels(); ++i)
                wrong += d[i * 4 + 3] != (image.rgba[i * 4 + 3] >= 128 ? 255 : 0);
            EXPECT_EQ(wrong, 0) << image.name << " quality " << q;

            const auto etc1 = codectest::etcEncode(image, LPF_ETC1, q);
            for (size_t k = 0; k < etc1.size(); k += 8)
            {
                const uint64_t w = etc::ReadBlockWord(&etc1[k]);
                // Bit 33 marks the differential mode. Without it a block stores two separate base
                // colours, and there is no sum that could leave the range.
                if (!(w >> 33 & 1))
                    continue;
                // Five bits of base colour for red, green and blue in turn, each with its
                // three-bit difference directly below.
                for (int shift : {59, 51, 43})
                {
                    const int base = int(w >> shift & 31), delta = int(w >> (shift - 3) & 7);
                    // The difference is a three-bit two's complement number: 3 stays 3, 4 becomes
                    // -4 and 7 becomes -1.
                    const int sum = base + (delta >= 4 ? delta - 8 : delta);
                    // ETC2 uses sums outside 0 to 31 to signal its T, H and planar modes, so an
                    // ETC1 block must stay inside. Base 30 with difference 3 gives 33 and base 1
                    // with difference 6 gives -1; neither may appear.
                    EXPECT_TRUE(sum >= 0 && sum <= 31) << image.name << " block " << k / 8;
                }
            }
        }
}

// Blocks of one colour come back almost exactly in every format.
TEST(EtcEncoderBlocks, OneColourBlocks)
{
    const TestImage image = codectest::oneColour(8, 4, 200, 60, 13, 255);
    for (LumakitPixelFormat f : {LPF_ETC1, LPF_ETC2_RGB, LPF_ETC2_RGBA})
    {
        const auto d = Decode(codectest::etcEncode(image, f, LCQ_Fast), image, f);
        // Bytes per decoded texel. With four, alpha is held to the same tolerance as the colours.
        const size_t stride = f == LPF_ETC2_RGBA ? 4 : 3;
        for (size_t i = 0; i < image.pixels(); ++i)
            for (size_t c = 0; c < stride; ++c)
                EXPECT_NEAR(d[i * stride + c], image.rgba[i * 4 + c], 4) << "format " << f << " texel " << i;
    }
    const auto r = Decode(codectest::etcEncode(image, LPF_EAC_R11, LCQ_Fast), image, LPF_EAC_R11);
    uint16_t v;
    std::memcpy(&v, r.data(), 2);
    // An 8-bit 200 widens to 51400. The tolerance of 64 is about a quarter of one 8-bit level, far
    // tighter than the 4 levels allowed to the colour formats.
    EXPECT_NEAR(v, 200 * 257, 64);
}
