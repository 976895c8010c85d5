// The fast conversions against the channel objects: the same bytes for every
// channel order, with and without alpha, from 8-bit, 16-bit, half and float
// sources, on random pixels (NaN, infinities and out-of-range floats included)
// written over random target bytes.
#include "support/PixelRun.h"
#include "transcode/FastConversion.h"
#include "transcode/Transcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

// Pixels converted in a full run. compare() divides a buffer size by this number to get the bytes
// per pixel.
const size_t kPixels = 4096;

// Returns each order of the letters once. next_permutation stops after the last order in sorted
// sequence, so the letters must be sorted first; starting from "rgba" unsorted would miss the
// orders before it. Four letters give 24 orders, three give 6.
std::vector<std::string> orders(std::string letters)
{
    std::vector<std::string> all;
    std::sort(letters.begin(), letters.end());
    do
        all.push_back(letters);
    while (std::next_permutation(letters.begin(), letters.end()));
    return all;
}

// Gives every letter the same width and leaves the remaining positions with letter 0 and 0 bits,
// so "rgb" with 8 becomes r, g, b, 0 and 8, 8, 8, 0. The arrays have four places, so at most four
// letters may be passed.
PixelType layout(const std::string& l, uint8_t bits)
{
    char c[4] = {0, 0, 0, 0};
    uint8_t b[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < l.size(); ++i)
    {
        c[i] = l[i];
        b[i] = bits;
    }
    return PixelType(c[0], c[1], c[2], c[3], b[0], b[1], b[2], b[3]);
}

Types allOf(LumakitVariableType t)
{
    return {t, t, t, t};
}

// Random bytes, with float sources mostly in and around 0 .. 1 and some special values.
std::vector<uint8_t> randomPixels(const Side& side, std::mt19937& rng)
{
    std::vector<uint8_t> bytes(side.bytesFor(kPixels));
    for (auto& b : bytes)
        b = uint8_t(rng());
    const auto* c = side.data.GetChannel(TCN_Red);
    // Only 32-bit float sources get chosen values; the comparison relies on the float types coming
    // last in the enumeration. Half sources keep their random bits, which already include NaN and
    // infinities.
    if (c && side.data.pixelFormat.getChannelBits(0) == 32 && c->variableType >= LVT_SignedFloat)
    {
        const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e30f, -1e30f, 1.0f / 0.0f, 0.0f / 0.0f};
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        {
            // Yields -0.25 up to 1.2495 in steps of 1/2000, so both ends of the clamp to 0 .. 1
            // are exercised along with the values between. About one in sixteen is then replaced
            // by a special value.
            float f = float(rng() % 3000) / 2000.0f - 0.25f;
            if (rng() % 16 == 0)
                f = specials[rng() % 9];
            std::memcpy(&bytes[i], &f, 4);
        }
    }
    return bytes;
}

struct Case
{
    std::string from;
    uint8_t fromBits;
    LumakitVariableType fromType;
    std::string to;
    uint8_t toBits;
    LumakitVariableType toType;
    LumakitColourSpace fromSpace;
    LumakitColourSpace toSpace;
};

std::string name(const Case& c)
{
    return c.from + std::to_string(c.fromBits) + "/" + std::to_string(c.fromType) + " -> " + c.to +
           std::to_string(c.toBits) + "/" + std::to_string(c.toType) + " spaces " + std::to_string(c.fromSpace) +
           "," + std::to_string(c.toSpace);
}

// Converts with the fast path when one is chosen; false when none is.
bool compare(const Case& c, std::mt19937& rng, FastConversion::Kind* kind = nullptr)
{
    const auto from = describe(layout(c.from, c.fromBits), allOf(c.fromType), c.fromSpace);
    const auto to = describe(layout(c.to, c.toBits), allOf(c.toType), c.toSpace);
    EXPECT_EQ(from->result, 0u) << name(c);
    EXPECT_EQ(to->result, 0u) << name(c);
    // A null result means no fast path. That is reported through the return value rather than as a
    // failure, so the caller has to assert it.
    const auto fast = FastConversion::Choose(from->data, to->data);
    if (!fast)
        return false;
    if (kind)
        *kind = fast->GetKind();
    const std::vector<uint8_t> source = randomPixels(*from, rng);
    // The reference and the fast conversion start from the same fill byte, so target bytes that
    // one of them writes and the other leaves alone show up as a difference.
    const uint8_t fill = uint8_t(rng());
    const std::vector<uint8_t> expected = convert(*from, source, *to, kPixels, fill);
    std::vector<uint8_t> got(expected.size(), fill);
    fast->Convert(source.data(), got.data(), kPixels);
    EXPECT_EQ(got, expected) << name(c);
    // Here the target starts out holding the source instead of the fill byte, and the result must
    // still equal the expected bytes. The vectors also compare by size, so a conversion that
    // reports InPlace() must keep the pixel size.
    if (fast->InPlace())
    {
        std::vector<uint8_t> inPlace = source;
        fast->Convert(inPlace.data(), inPlace.data(), kPixels);
        EXPECT_EQ(inPlace, expected) << name(c) << " in place";
    }
    // Counts that end inside a vector step: the first pixels as above, nothing
    // written past them.
    const size_t outBytes = expected.size() / kPixels;
    // 4089 pixels leave 9 over after steps of 16 and 1 over after steps of 8 or 4, while 3 pixels
    // do not fill even a step of 4. Both counts therefore depend on the code for the remainder.
    for (const size_t count : {kPixels - 7, size_t(3)})
    {
        std::vector<uint8_t> part(expected.size(), fill);
        fast->Convert(source.data(), part.data(), count);
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + long(count * outBytes), expected.begin()))
            << name(c) << ", " << count << " pixels";
        // The rest of the target must still hold the fill byte, which shows a final vector store
        // that runs past the last pixel.
        EXPECT_TRUE(std::all_of(part.begin() + long(count * outBytes), part.end(),
                                [fill](uint8_t b) { return b == fill; }))
            << name(c) << ", " << count << " pixels";
    }
    return true;
}

// Tries 34 source layouts against the 31 that are not luminance targets, each with two source
// types. The generator is created here with a fixed seed, so both vector settings convert the same
// pixels.
void EveryOrderOf8BitChannels()
{
    std::mt19937 rng(11);
    std::vector<std::string> layouts = orders("rgba");
    for (const std::string& o : orders("rgb"))
        layouts.push_back(o);
    layouts.push_back("l");
    layouts.push_back("la");
    layouts.push_back("al");
    layouts.push_back("rg");
    for (const std::string& from : layouts)
        for (const std::string& to : layouts)
        {
            // The first test catches "l" and "la"; "al" begins with alpha and needs its own. All
            // three remain in use as sources.
            if (to[0] == 'l' || to == "al")
                continue; // luminance made from colours mixes channels: not a fast case
            for (LumakitVariableType t : {LVT_UnsignedByteNorm, LVT_UnsignedByte})
            {
                FastConversion::Kind kind{};
                const Case c{from, 8, t, to, 8, LVT_UnsignedByteNorm, LCS_lRGB, LCS_lRGB};
                ASSERT_TRUE(compare(c, rng, &kind)) << name(c);
                EXPECT_EQ(kind, FastConversion::Kind::Bytes) << name(c);
            }
        }
}

// With the best vectors the processor has, and with SSE2 alone as a processor
// without SSSE3 converts.
TEST(FastConversion, EveryOrderOf8BitChannelsMovesBytesExactly)
{
    for (const FastConversion::Vectors vectors : {FastConversion::Vectors::Best, FastConversion::Vectors::SSE2Only})
    {
        // The setting outlives this call and applies to conversions made later, so it has to come
        // before the layouts are run.
        FastConversion::UseVectors(vectors);
        SCOPED_TRACE(vectors == FastConversion::Vectors::Best ? "best vectors" : "SSE2 alone");
        EveryOrderOf8BitChannels();
    }
    // Restores the default for the tests that follow. It is reached even after a failed ASSERT in
    // the helper, since that returns from the helper only.
    FastConversion::UseVectors(FastConversion::Vectors::Best);
}

TEST(FastConversion, WideChannelsTo8BitGiveTheChannelObjectsBytes)
{
    std::mt19937 rng(12);
    struct Wide
    {
        uint8_t bits;
        LumakitVariableType type;
    };
    const Wide wides[] = {{16, LVT_UnsignedShortNorm}, {16, LVT_UnsignedShort}, {32, LVT_SignedFloat},
                          {32, LVT_UnsignedFloat},     {16, LVT_SignedFloat},   {16, LVT_UnsignedFloat}};
    // Six source types, five source layouts and 24 target orders give 720 pairs. The kind is
    // checked too, so a pair that moves to another fast path fails even if its bytes are right.
    for (const Wide& w : wides)
        for (const std::string& from : {std::string("rgba"), std::string("abgr"), std::string("rgb"),
                                        std::string("l"), std::string("la")})
            for (const std::string& to : orders("rgba"))
            {
                FastConversion::Kind kind{};
                const Case c{from, w.bits, w.type, to, 8, LVT_UnsignedByteNorm, LCS_lRGB, LCS_lRGB};
                ASSERT_TRUE(compare(c, rng, &kind)) << name(c);
                EXPECT_EQ(kind, FastConversion::Kind::Wide) << name(c);
            }
}

TEST(FastConversion, TablesOf8BitSourcesGiveTheChannelObjectsBytes)
{
    std::mt19937 rng(13);
    // An initializer_list refers to its values without owning them. The rows below are
    // brace-initialised in place, which keeps those values alive as long as the table.
    struct Target
    {
        std::string letters;
        std::initializer_list<uint8_t> bits;
        LumakitVariableType type;
    };
    const Target targets[] = {
        {"rgb", {5, 6, 5}, LVT_UnsignedByteNorm},   {"bgr", {5, 6, 5}, LVT_UnsignedByteNorm},
        {"rgba", {4, 4, 4, 4}, LVT_UnsignedByteNorm}, {"argb", {1, 5, 5, 5}, LVT_UnsignedByteNorm},
        {"rgba", {32, 32, 32, 32}, LVT_SignedFloat}, {"bgra", {32, 32, 32, 32}, LVT_UnsignedFloat},
        {"rgba", {16, 16, 16, 16}, LVT_UnsignedShortNorm}, {"rgba", {16, 16, 16, 16}, LVT_SignedFloat},
        {"rgba", {8, 8, 8, 8}, LVT_SignedByteNorm}, {"rgb", {10, 11, 11}, LVT_UnsignedFloat},
        {"bgra", {8, 8, 8, 8}, LVT_UnsignedByteNorm},
    };
    // Eleven targets, three sources, three source spaces and two target spaces make 198
    // combinations. They include equal spaces, where no colour conversion is needed, as well as
    // differing ones.
    for (const Target& t : targets)
        for (const std::string& from : {std::string("rgba"), std::string("bgr"), std::string("l")})
            for (LumakitColourSpace fromSpace : {LCS_lRGB, LCS_sRGB, LCS_BT709})
                for (LumakitColourSpace toSpace : {LCS_lRGB, LCS_sRGB})
                {
                    const auto f = describe(layout(from, 8), allOf(LVT_UnsignedByteNorm), fromSpace);
                    const auto to = describe(letters(t.letters.c_str(), t.bits), allOf(t.type), toSpace);
                    ASSERT_EQ(to->result, 0u);
                    const auto fast = FastConversion::Choose(f->data, to->data);
                    const std::string what = from + " -> " + t.letters + " type " + std::to_string(t.type) +
                                             " spaces " + std::to_string(fromSpace) + "," + std::to_string(toSpace);
                    if (!fast)
                    {
                        // Records the failure and moves on, so one missing combination does not
                        // hide the others; the continue also keeps the null pointer from being
                        // used below.
                        ADD_FAILURE() << "no fast conversion for " << what;
                        continue;
                    }
                    const std::vector<uint8_t> source = randomPixels(*f, rng);
                    const uint8_t fill = uint8_t(rng());
                    const std::vector<uint8_t> expected = convert(*f, source, *to, kPixels, fill);
                    std::vector<uint8_t> got(expected.size(), fill);
                    fast->Convert(source.data(), got.data(), kPixels);
                    EXPECT_EQ(got, expected) << what;
                }
}

TEST(FastConversion, LayoutsTheChannelObjectsMustHandleHaveNone)
{
    // The target space is not a column, because the loop describes each target as linear. The
    // LCS_sRGB row is thus the one pair whose spaces differ.
    struct Pair
    {
        PixelType from;
        Types fromTypes;
        PixelType to;
        Types toTypes;
        LumakitColourSpace fromSpace;
    };
    const Pair pairs[] = {
        // Luminance from red, green and blue.
        {layout("rgba", 8), allOf(LVT_UnsignedByteNorm), layout("l", 8), allOf(LVT_UnsignedByteNorm), LCS_lRGB},
        // Depth, stencil and unspecified channels have substitution rules of their own.
        {letters("ds", {24, 8}), allOf(LVT_UnsignedIntegerNorm), layout("rgba", 8), allOf(LVT_UnsignedByteNorm),
         LCS_lRGB},
        {layout("rgbx", 8), allOf(LVT_UnsignedByteNorm), layout("rgba", 8), allOf(LVT_UnsignedByteNorm), LCS_lRGB},
        // A 16-bit source with a colour-space conversion.
        {layout("rgba", 16), allOf(LVT_UnsignedShortNorm), layout("rgba", 8), allOf(LVT_UnsignedByteNorm),
         LCS_sRGB},
        // Signed sources.
        {layout("rgba", 8), allOf(LVT_SignedByteNorm), layout("rgba", 8), allOf(LVT_UnsignedByteNorm), LCS_lRGB},
        // An enumerated target.
        {layout("rgba", 8), allOf(LVT_UnsignedByteNorm), PixelType(LPF_YUY2), allOf(LVT_UnsignedByteNorm),
         LCS_lRGB},
    };
    for (const Pair& p : pairs)
    {
        const auto from = describe(p.from, p.fromTypes, p.fromSpace);
        const auto to = describe(p.to, p.toTypes, LCS_lRGB);
        EXPECT_EQ(FastConversion::Choose(from->data, to->data), nullptr);
    }
}

// A whole texture with MIP levels, converted in its own buffer on one thread and
// on the pool, gives the bytes of the channel objects over the same pixels.
TEST(FastConversion, TextureWithLevelsConvertsInPlaceToTheChannelObjectsBytes)
{
    std::mt19937 rng(14);
    const PixelType rgba = layout("rgba", 8), bgra = layout("bgra", 8);
    const CMOXTextureHeader header(rgba, 300, 170, 1, 2, 1, 4, LCS_lRGB);
    std::vector<uint8_t> bytes(header.getDataSize(-1, true, true));
    for (auto& b : bytes)
        b = uint8_t(rng());
    const auto from = describe(rgba, allOf(LVT_UnsignedByteNorm));
    const auto to = describe(bgra, allOf(LVT_UnsignedByteNorm));
    // The buffer is converted as one run of four-byte pixels across its levels, hence size / 4
    // pixels. This works because source and target pixels are the same size, so each pixel keeps
    // its place.
    const std::vector<uint8_t> expected = convert(*from, bytes, *to, bytes.size() / 4);
    for (uint32_t threads : {1u, 0u})
    {
        // A new texture is built for each thread setting, because Transcode() changes the format
        // and pixels of the one it is given. Reusing it would start the second pass from bgra.
        CMOXTexture texture(header, bytes.data());
        STranscodeOptions options;
        options.pixelFormat = bgra;
        options.maxThreads = threads;
        ASSERT_TRUE(Transcode(texture, options));
        EXPECT_EQ(texture.getPixelType().PixelTypeID, bgra.PixelTypeID);
        // Must stop the test on a mismatch, since memcmp below reads expected.size() bytes from
        // the texture.
        ASSERT_EQ(texture.getDataBufferSize(), expected.size());
        EXPECT_EQ(std::memcmp(texture.getDataPtr(), expected.data(), expected.size()), 0) << threads;
    }
}

} // namespace
