// The linear and cubic samplers over every element type and channel count.
#include "transcode/Sampling.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace moxtexture;

namespace
{

struct Sample
{
    bool cubic;
    std::vector<int> texels; // one channel, width x 1 x 1 unless height is given
    float x, y, z;
    int expected;
    uint32_t height = 1;
    uint32_t depth = 1;
};

/// Samples one channel's texels with N channels: channel c holds texel + c
/// (limited to T), and each destination channel must equal the one-channel answer.
template <typename T, unsigned int N> int sample(const Sample& s)
{
    const uint32_t width = static_cast<uint32_t>(s.texels.size()) / (s.height * s.depth);
    std::vector<Pixel<T, N>> source(s.texels.size());
    std::vector<Pixel<T, 1>> single(s.texels.size());
    for (size_t i = 0; i < s.texels.size(); ++i)
    {
        single[i][0] = static_cast<T>(s.texels[i]);
        for (unsigned int c = 0; c < N; ++c)
            source[i][c] = static_cast<T>(c == 0 ? s.texels[i] : (s.texels[i] + int(c)) / 2);
    }
    Pixel<T, N> out;
    Pixel<T, 1> one;
    const auto run = [&](auto* src, auto& dst)
    {
        if (s.cubic)
            SampleCubic(src, &dst, width, s.height, s.depth, s.x, s.y, s.z);
        else
            SampleLinear(src, &dst, width, s.height, s.depth, s.x, s.y, s.z);
    };
    run(source.data(), out);
    run(single.data(), one);
    EXPECT_EQ(out[0], one[0]);
    for (unsigned int c = 1; c < N; ++c)
    {
        std::vector<Pixel<T, 1>> channel(s.texels.size());
        for (size_t i = 0; i < s.texels.size(); ++i)
            channel[i][0] = source[i][c];
        Pixel<T, 1> expected;
        run(channel.data(), expected);
        EXPECT_EQ(out[c], expected[0]) << "channel " << c;
    }
    return out[0];
}

template <typename T> class Sampling : public ::testing::Test
{
};

using ElementTypes = ::testing::Types<unsigned char, signed char, unsigned short, short>;
TYPED_TEST_SUITE(Sampling, ElementTypes);

template <typename T> void check(const std::vector<Sample>& cases)
{
    for (const Sample& s : cases)
    {
        SCOPED_TRACE(std::string(s.cubic ? "cubic" : "linear") + " at " + std::to_string(s.x));
        EXPECT_EQ((sample<T, 1>(s)), s.expected);
        EXPECT_EQ((sample<T, 2>(s)), s.expected);
        EXPECT_EQ((sample<T, 3>(s)), s.expected);
        EXPECT_EQ((sample<T, 4>(s)), s.expected);
    }
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

// Cases whose values every element type holds.
TYPED_TEST(Sampling, SharedCases)
{
    check<TypeParam>({
        {false, {10, 20, 30}, 1, 0, 0, 20}, // a whole-number position is the texel
        {true, {10, 20, 30, 40}, 1, 0, 0, 20},
        {false, {0, 100}, 0.5f, 0, 0, 50},
        {false, {10, 20, 30}, 5.7f, 0, 0, 30},     // clamped to the edge
        {true, {10, 20, 30, 40}, 1.25f, 0, 0, 22}, // 22.5 truncated
        {true, {10, 20, 30, 40}, 1.25f, 0, 7, 22}, // depth 1: z plays no part
        {false, {10, 20, 30}, -3.0f, 0, 0, 10},    // negative reads as 0
        {true, {10, 20, 30, 40}, -0.5f, 0, 0, 10},
        {false, {10, 20, 30}, kNaN, 0, 0, 10}, // NaN reads as 0
        {true, {10, 20, 30, 40}, kNaN, kNaN, kNaN, 10},
        {false, {10, 20, 30}, kInf, 0, 0, 30}, // +inf is the last texel
        {true, {10, 20, 30, 40}, kInf, 0, 0, 40},
        {false, {10, 20, 30, 40}, 0.5f, 0.5f, 0, 25, 2},                 // 2 x 2
        {false, {10, 20, 30, 40, 50, 60, 70, 80}, 0, 0, 0.5f, 30, 2, 2}, // between two slices
        {true, {10, 20, 30, 40, 50, 60, 70, 80}, 0, 0, 1, 50, 2, 2},
    });
}

TEST(SamplingRanges, UnsignedBytes)
{
    check<unsigned char>({
        {false, {0, 255}, 0.5f, 0, 0, 127},
        {false, {255, 255, 255, 255}, 0.2f, 0.1f, 0, 254, 2}, // weights sum to just under 1
        {true, {0, 255, 255, 0}, 1.5f, 0, 0, 255},            // 286.875 clamped
        {true, {0, 100, 0, 0}, 2.5f, 0, 0, 0},                // -6.25 clamped
    });
}

TEST(SamplingRanges, SignedBytes)
{
    check<signed char>({
        {false, {-100, -50}, 0.5f, 0, 0, -75},
        {true, {0, -128, -128, 0}, 1.5f, 0, 0, -128}, // -144 clamped to the type's range
        {true, {-50, -50, -50, -50}, 1.7f, 0, 0, -50},
        {true, {0, 127, 127, 0}, 1.5f, 0, 0, 127},
    });
}

TEST(SamplingRanges, SixteenBits)
{
    check<unsigned short>(
        {{true, {0, 65535, 65535, 0}, 1.5f, 0, 0, 65535}, {false, {0, 65535}, 0.5f, 0, 0, 32767}});
    check<short>(
        {{true, {0, -32768, -32768, 0}, 1.5f, 0, 0, -32768}, {false, {-32768, 32767}, 0.5f, 0, 0, 0}});
}
