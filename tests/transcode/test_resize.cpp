// Image resizing: the binomial pre-blur, the samplers at the values where element
// types differ, StretchImage's three filters and refusals, over all seven element
// types and one to four channels from one table; the positions each axis
// samples; uniform images that must come back unchanged.
#include "transcode/Convolution.h"
#include "transcode/ResizeAxis.h"
#include "transcode/Sampling.h"
#include "transcode/StretchImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace moxtexture;

namespace
{

// Drives the blur, the two samplers and StretchImage from one table and compares the results
// exactly, with no tolerance. CaseTable takes each row from Cases, skips it where the element type
// cannot hold its values, and hands it to Check for one to four channels. Check picks the expected
// list, has Run build the pixels and make the call that the row's Op selects, then compares
// channel 0 with the table and the other channels with single-channel runs. The remaining tests
// cover uniform images, the positions ResizeAxis gives, and the spline on its own.
const double kBinomial2D[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
// The weights 1, 2, 1 across slices times the 3 x 3 kernel: the slices sum to 16, 32 and 16, hence
// the divisor 64. In a volume one element wide and high the slices therefore weigh 1, 2 and 1 of
// 4, so {0, 64} blurs to 16 and 48.
const double kBinomial3D[27] = {1, 2, 1, 2, 4, 2, 1, 2, 1, 2, 4, 2, 4, 8,
                                4, 2, 4, 2, 1, 2, 1, 2, 4, 2, 1, 2, 1};

enum class Op
{
    // In a single row the columns weigh 4, 8 and 4 of 16, and the nearest existing element stands
    // in for a missing one. {0, 100, 200} therefore gives 100 * 4 / 16 = 25 on the left and (100 *
    // 4 + 200 * 12) / 16 = 175 on the right.
    Blur2D,        // ConvolutionKernel, binomial 3 x 3, divisor 16, depth 1
    Blur3D,        // ConvolutionKernel, binomial 3 x 3 x 3, divisor 64, depth 3
    BlurEvenDepth, // ConvolutionKernel with kernel depth 2
    // Each of the five slices weighs 9 of 45. For {0, 0, 45} the first slice reaches the 45 once
    // and gets 9; the last reads slices 0, 1, 2, 2, 2, reaches it three times and gets 27.
    BlurDeep,      // ConvolutionKernel, all 45 weights 1, divisor 45, depth 5
    Linear,        // SampleLinear at (x, y, z)
    Cubic,         // SampleCubic at (x, y, z)
    Resize,        // StretchImage to (nw, nh, nd) with mode
    ResizeNullSource,
    ResizeNullDestination,
};

// Exact as a double, but float would round it to 4294967296, so Holds limits rows that use it to
// unsigned int.
const double kUint32Max = 4294967295.0;

// One table row. The null-pointer rows are brace-initialised by position, so adding or moving a
// field here means changing them and the three builder functions too.
struct Case
{
    const char* name;
    Op op;
    uint32_t w, h, d;
    std::vector<double> input;
    std::vector<double> expected;         // empty: false or nothing written
    std::vector<double> expectedFloat;    // float's result, where it differs
    std::vector<double> expectedUnsigned; // the unsigned types' result, where it differs
    // Read by the samplers alone. Sample sets just x, so y and z stay 0 in the sampler rows.
    float x = 0, y = 0, z = 0;
    uint32_t nw = 0, nh = 0, nd = 0;
    LumakitResizeMode mode = LRM_Nearest;
    bool result = true;
};

Case Sample(const char* name, Op op, std::vector<double> input, float x, std::vector<double> expected,
            std::vector<double> expectedFloat = {}, std::vector<double> expectedUnsigned = {})
{
    // Braces evaluate their items from left to right, so the width is taken from input before
    // input is moved away.
    Case c{name,
           op,
           uint32_t(input.size()),
           1,
           1,
           std::move(input),
           std::move(expected),
           std::move(expectedFloat),
           std::move(expectedUnsigned)};
    c.x = x;
    return c;
}

Case Resize(const char* name, uint32_t w, uint32_t h, uint32_t d, std::vector<double> input, uint32_t nw,
            uint32_t nh, uint32_t nd, LumakitResizeMode mode, std::vector<double> expected,
            std::vector<double> expectedFloat = {})
{
    Case c{name, Op::Resize, w, h, d, std::move(input), std::move(expected), std::move(expectedFloat), {}};
    c.nw = nw;
    c.nh = nh;
    c.nd = nd;
    c.mode = mode;
    return c;
}

Case Blur(const char* name, Op op, uint32_t w, uint32_t h, uint32_t d, std::vector<double> input,
          std::vector<double> expected, std::vector<double> expectedFloat = {})
{
    return Case{name, op, w, h, d, std::move(input), std::move(expected), std::move(expectedFloat), {}};
}

/// c, expected to return false and write nothing.
Case Refused(Case c)
{
    c.result = false;
    // The float and unsigned lists are not cleared. ExpectedFor would still prefer them, so a
    // refused row must leave them empty.
    c.expected.clear();
    return c;
}

const std::vector<Case>& Cases()
{
    // Built once and shared by all the typed tests. Integer results are truncated at each stage,
    // which is why some rows need a separate float list. In the cubic 4 -> 2 row the blur gives
    // 12, 20, 30, 37 for integers and 12.5, 20, 30, 37.5 for float; sampling those at 0.5 gives
    // 15.375, stored as 15, against 15.625.
    static const std::vector<Case> cases = {
        Blur("blur: a row takes its missing neighbours from itself", Op::Blur2D, 3, 1, 1, {0, 100, 200},
             {25, 100, 175}),
        Blur("blur: the top-left edge does not wrap", Op::Blur2D, 2, 2, 1, {0, 0, 0, 160}, {10, 30, 30, 90}),
        Blur("blur: integers truncate, floats keep the fraction", Op::Blur2D, 3, 1, 1, {0, 1, 0}, {0, 0, 0},
             {0.25, 0.5, 0.25}),
        Blur("blur: negative results truncate toward zero", Op::Blur2D, 3, 1, 1, {0, -1, 0}, {0, 0, 0},
             {-0.25, -0.5, -0.25}),
        Blur("blur: a ramp", Op::Blur2D, 4, 1, 1, {10, 20, 30, 40}, {12, 20, 30, 37}, {12.5, 20, 30, 37.5}),
        Blur("blur: a single element is kept", Op::Blur3D, 1, 1, 1, {-77}, {-77}),
        Blur("blur: slices take the missing neighbour from themselves", Op::Blur3D, 1, 1, 2, {0, 64},
             {16, 48}),
        Blur("blur: a deep kernel reaches two slices each way", Op::BlurDeep, 1, 1, 3, {0, 0, 45},
             {9, 18, 27}),
        Refused(Blur("blur: an even kernel depth is refused", Op::BlurEvenDepth, 3, 1, 1, {0, 100, 20}, {})),

        Sample("linear: a whole position is the element", Op::Linear, {10, 20, 30}, 1, {20}),
        Sample("linear: halfway truncates toward zero", Op::Linear, {-1, -2}, 0.5f, {-1}, {-1.5}),
        Sample("linear: past the last element clamps to it", Op::Linear, {10, 20, 30}, 5.7f, {30}),
        Sample("linear: a negative region stays negative", Op::Linear, {-10, -10, -10}, 1, {-10}),
        Sample("linear: 100, 0, 0, 0 at 1.5 reads only the zeros", Op::Linear, {100, 0, 0, 0}, 1.5f, {0}),
        Sample("cubic: overshoot clamps to the largest value", Op::Cubic,
               {0, kUint32Max, kUint32Max, kUint32Max}, 1.5f, {kUint32Max}),
        Sample("cubic: 0, 0, 100, 100 at 1.25", Op::Cubic, {0, 0, 100, 100}, 1.25f, {20}, {20.3125}),
        Sample("cubic: 0, 0, 100, 100 at 1.5", Op::Cubic, {0, 0, 100, 100}, 1.5f, {50}),
        Sample("cubic: 0, 0, 100, 100 at 1.75", Op::Cubic, {0, 0, 100, 100}, 1.75f, {79}, {79.6875}),
        Sample("cubic: a negative region stays negative", Op::Cubic, {-10, -10, -10, -10}, 1.7f, {-10}),
        Sample("cubic: undershoot keeps its sign", Op::Cubic, {100, 0, 0, 0}, 1.5f, {-6}, {-6.25}, {0}),
        Sample("cubic: past the last element", Op::Cubic, {10, 20, 30, 40}, 3.5f, {40}, {40.625}),

        Resize("nearest 4 -> 2", 4, 1, 1, {10, 20, 30, 40}, 2, 1, 1, LRM_Nearest, {10, 30}),
        Resize("nearest 2 -> 4", 2, 1, 1, {10, 20}, 4, 1, 1, LRM_Nearest, {10, 10, 20, 20}),
        Resize("nearest 5 -> 3", 5, 1, 1, {0, 1, 2, 3, 4}, 3, 1, 1, LRM_Nearest, {0, 1, 3}),
        Resize("nearest 3 -> 5, in y", 1, 3, 1, {0, 1, 2}, 1, 5, 1, LRM_Nearest, {0, 0, 1, 1, 2}),
        Resize("nearest 3 -> 2, in z", 1, 1, 3, {0, 1, 2}, 1, 1, 2, LRM_Nearest, {0, 1}),
        Resize("linear 4 -> 2 samples 0.5 and 2.5", 4, 1, 1, {10, 20, 30, 40}, 2, 1, 1, LRM_Linear, {15, 35}),
        Resize("linear 2 -> 4 samples 0, 0.5, 1, 1.5", 2, 1, 1, {10, 20}, 4, 1, 1, LRM_Linear,
               {10, 15, 20, 20}),
        Resize("linear to one row samples the top row", 1, 3, 1, {10, 20, 30}, 1, 1, 1, LRM_Linear, {10}),
        Resize("cubic 4 -> 2 samples the blurred 12, 20, 30, 37", 4, 1, 1, {10, 20, 30, 40}, 2, 1, 1,
               LRM_Cubic, {15, 34}, {15.625, 34.375}),
        Resize("cubic shrink of two slices blurs across them", 1, 1, 2, {0, 64}, 1, 1, 1, LRM_Cubic, {16}),
        Resize("cubic growing in x and halving in y does not blur", 1, 4, 1, {0, 0, 64, 0}, 2, 2, 1,
               LRM_Cubic, {0, 0, 64, 64}),
        Resize("cubic keeping every length still blurs", 3, 1, 1, {0, 100, 200}, 3, 1, 1, LRM_Cubic,
               {25, 100, 175}),
        Refused(Resize("mode 3 is refused", 2, 1, 1, {10, 20}, 2, 1, 1, LumakitResizeMode(3), {})),
        Resize("nearest to width 0 writes nothing", 2, 1, 1, {10, 20}, 0, 1, 1, LRM_Nearest, {}),
        Resize("linear to height 0 writes nothing", 2, 1, 1, {10, 20}, 4, 0, 1, LRM_Linear, {}),
        Resize("cubic to depth 0 writes nothing", 2, 1, 1, {10, 20}, 1, 1, 0, LRM_Cubic, {}),
        Refused(Resize("an empty source with a non-empty destination is refused", 0, 1, 1, {}, 2, 1, 1,
                       LRM_Linear, {})),
        Refused(Resize("2^32 destination elements are refused", 2, 1, 1, {10, 20}, 65536, 65536, 1,
                       LRM_Nearest, {})),
        Refused(
            Resize("2^32 source elements are refused", 65536, 65536, 1, {10, 20}, 1, 1, 1, LRM_Cubic, {})),
        Refused({"a null source is refused",
                 Op::ResizeNullSource,
                 2,
                 1,
                 1,
                 {10, 20},
                 {},
                 {},
                 {},
                 0,
                 0,
                 0,
                 1,
                 1,
                 1,
                 LRM_Nearest}),
        Refused({"a null destination is refused",
                 Op::ResizeNullDestination,
                 2,
                 1,
                 1,
                 {10, 20},
                 {},
                 {},
                 {},
                 0,
                 0,
                 0,
                 1,
                 1,
                 1,
                 LRM_Linear}),
    };
    return cases;
}

/// v held exactly by T.
template <typename T> bool Holds(double v)
{
    // Converting to float and back must give the same double: 20.3125 passes, 4294967295 does not.
    if (std::is_floating_point<T>::value)
        return double(float(v)) == v;
    // A whole number within the range of T. This keeps 200 away from signed char and -1 away from
    // the unsigned types, and it keeps the casts in Run from converting a value that T cannot
    // represent.
    return v == std::trunc(v) && v >= double(std::numeric_limits<T>::lowest()) &&
           v <= double(std::numeric_limits<T>::max());
}

// Picks the type's own list if the row has one, else the common list. The cubic undershoot row
// shows all three: -6.25 for float, 0 for unsigned types, where the result clamps, and -6 for
// signed integers. The reference points into c, so c must outlive it.
template <typename T> const std::vector<double>& ExpectedFor(const Case& c)
{
    if (std::is_floating_point<T>::value && !c.expectedFloat.empty())
        return c.expectedFloat;
    if (std::is_unsigned<T>::value && !c.expectedUnsigned.empty())
        return c.expectedUnsigned;
    return c.expected;
}

// Fits every element type, signed char included, so an untouched destination can be recognised in
// each of them.
const double kSentinel = 77;

/// Runs the case on N-channel pixels whose channel c holds the input with its
/// elements rotated by c; returns the destination and the call's result.
template <typename T, unsigned int N>
std::vector<Pixel<T, N>> Run(const Case& c, bool& result, size_t outCount)
{
    const size_t n = c.input.size();
    // At least one element, so that an empty input still gives a real pointer and its refusal
    // comes from the size, not from null. The row with 65536 x 65536 source elements allocates
    // just its two inputs, so that call must refuse before it reads the image.
    std::vector<Pixel<T, N>> source(std::max<size_t>(n, 1));
    // The rotation gives the channels different contents, so mixed-up channels show: {10, 20, 30}
    // becomes 20, 30, 10 in channel 1. With n at 0 the loop body, and so the modulo, is not
    // reached.
    for (size_t i = 0; i < n; ++i)
        for (unsigned int k = 0; k < N; ++k)
            source[i][k] = static_cast<T>(c.input[(i + k) % n]);
    // A resize to zero elements still gets one guard pixel, which shows whether anything was
    // written.
    std::vector<Pixel<T, N>> out(std::max<size_t>(outCount, 1));
    for (auto& p : out)
        for (unsigned int k = 0; k < N; ++k)
            p[k] = static_cast<T>(kSentinel);
    // Stands for the sampler cases, which take no result from their calls and whose rows expect
    // true.
    result = true;
    switch (c.op)
    {
    case Op::Blur2D:
        result = ConvolutionKernel(source.data(), out.data(), c.w, c.h, c.d, kBinomial2D, 16.0f, 1);
        break;
    case Op::Blur3D:
        result = ConvolutionKernel(source.data(), out.data(), c.w, c.h, c.d, kBinomial3D, 64.0f, 3);
        break;
    case Op::BlurDeep:
    {
        const std::vector<double> ones(45, 1.0);
        result = ConvolutionKernel(source.data(), out.data(), c.w, c.h, c.d, ones.data(), 45.0f, 5);
        break;
    }
    case Op::BlurEvenDepth:
        // The array holds 27 weights, more than the 18 that a depth of 2 describes, so the even
        // depth is what gets refused and not a short kernel.
        result = ConvolutionKernel(source.data(), out.data(), c.w, c.h, c.d, kBinomial3D, 32.0f, 2);
        break;
    case Op::Linear:
        SampleLinear(source.data(), out.data(), c.w, c.h, c.d, c.x, c.y, c.z);
        break;
    case Op::Cubic:
        SampleCubic(source.data(), out.data(), c.w, c.h, c.d, c.x, c.y, c.z);
        break;
    case Op::Resize:
        result = StretchImage(source.data(), out.data(), c.w, c.h, c.d, c.nw, c.nh, c.nd, c.mode);
        break;
    case Op::ResizeNullSource:
        // T and N are spelled out because they cannot be deduced from nullptr.
        result = StretchImage<T, N>(nullptr, out.data(), c.w, c.h, c.d, c.nw, c.nh, c.nd, c.mode);
        break;
    case Op::ResizeNullDestination:
        result = StretchImage<T, N>(source.data(), nullptr, c.w, c.h, c.d, c.nw, c.nh, c.nd, c.mode);
        break;
    }
    return out;
}

// Runs one row for T and N. The caller must have checked with Holds that T can represent the
// inputs and the expected values.
template <typename T, unsigned int N> void Check(const Case& c)
{
    const std::vector<double>& expected = ExpectedFor<T>(c);
    // The product is taken in 64 bits because 65536 * 65536 would wrap to 0 in 32 bits and pass
    // the limit. Resizes above 64 elements get a buffer of the input's size, which suits the
    // refused row; a successful row that large would need a higher limit.
    const size_t outCount = c.op == Op::Resize && uint64_t(c.nw) * c.nh * c.nd <= 64
                                ? size_t(c.nw) * c.nh * c.nd
                            : c.op == Op::Linear || c.op == Op::Cubic ? 1
                                                                      : c.input.size();
    bool result = false;
    const std::vector<Pixel<T, N>> out = Run<T, N>(c, result, outCount);
    EXPECT_EQ(result, c.result);
    // Covers both refusals and successful resizes to a zero length: in either case the sentinel
    // must survive in each channel.
    if (expected.empty())
    {
        for (const auto& p : out)
            for (unsigned int k = 0; k < N; ++k)
                EXPECT_EQ(double(p[k]), kSentinel) << "written though it should not be";
        return;
    }
    // Stops here on a mismatch, before the loop below could index past the shorter list.
    ASSERT_EQ(expected.size(), outCount);
    for (size_t i = 0; i < outCount; ++i)
        EXPECT_EQ(double(out[i][0]), expected[i]) << "element " << i;
    // Every channel must come out as the same call on that channel alone gives.
    for (unsigned int k = 1; k < N; ++k)
    {
        // The table describes the unrotated input, so the other channels need a reference of their
        // own. This copy gets the rotation Run gave channel k, and running it with one channel
        // gives the values channel k must match.
        Case alone = c;
        for (size_t i = 0; i < c.input.size(); ++i)
            alone.input[i] = c.input[(i + k) % c.input.size()];
        bool aloneResult = false;
        const auto single = Run<T, 1>(alone, aloneResult, outCount);
        for (size_t i = 0; i < outCount; ++i)
            EXPECT_EQ(out[i][k], single[i][0]) << "channel " << k << " element " << i;
    }
}

// Holds no state; TYPED_TEST needs a class template to instantiate for each element type.
template <typename T> class Resizing : public ::testing::Test
{
};

using ElementTypes =
    ::testing::Types<unsigned char, signed char, unsigned short, short, unsigned int, int, float>;
TYPED_TEST_SUITE(Resizing, ElementTypes);

} // namespace

// Each row runs for every element type that holds its values exactly.
TYPED_TEST(Resizing, CaseTable)
{
    using T = TypeParam;
    for (const Case& c : Cases())
    {
        const std::vector<double>& expected = ExpectedFor<T>(c);
        // Tests the list chosen for T, not the common one, so the undershoot row still runs for
        // unsigned types although its common result is -6.
        if (!std::all_of(c.input.begin(), c.input.end(), Holds<T>) ||
            !std::all_of(expected.begin(), expected.end(), Holds<T>))
            continue;
        SCOPED_TRACE(c.name);
        Check<T, 1>(c);
        Check<T, 2>(c);
        Check<T, 3>(c);
        Check<T, 4>(c);
    }
}

// Each filter of a uniform image gives back the same uniform image, whether it
// shrinks or grows, in two and three dimensions; the values include the type's
// extremes and, for signed types, a negative one.
TYPED_TEST(Resizing, UniformImagesResizeToThemselves)
{
    using T = TypeParam;
    struct Shape
    {
        uint32_t w, h, d, nw, nh, nd;
    };
    const Shape shapes[] = {
        {8, 6, 1, 4, 3, 1}, // shrinks
        {4, 3, 1, 8, 6, 1}, // grows
        {4, 8, 1, 8, 4, 1}, // grows in x, shrinks in y
        {8, 4, 1, 4, 4, 1}, // shrinks in x, keeps y
        {5, 4, 1, 1, 1, 1}, // to one element
        {4, 4, 4, 2, 2, 2}, // a volume shrinks
        {4, 4, 2, 2, 2, 1}, // to one slice
        {2, 2, 2, 4, 4, 4}, // a volume grows
    };
    // lowest() is used because min() of float is its smallest positive normal value. The extremes
    // also test the arithmetic: sixteen times float's maximum, summed in float before the
    // division, would be infinite.
    const T values[] = {std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest(),
                        static_cast<T>(std::is_signed<T>::value ? -10 : 10)};
    for (const Shape& s : shapes)
        for (T v : values)
            for (LumakitResizeMode mode : {LRM_Nearest, LRM_Linear, LRM_Cubic})
            {
                std::vector<Pixel<T, 3>> source(size_t(s.w) * s.h * s.d, Pixel<T, 3>{{v, v, v}});
                std::vector<Pixel<T, 3>> out(size_t(s.nw) * s.nh * s.nd);
                ASSERT_TRUE(StretchImage(source.data(), out.data(), s.w, s.h, s.d, s.nw, s.nh, s.nd, mode));
                // Counts the differing pixels, so a bad image gives one message instead of one per
                // pixel.
                size_t wrong = 0;
                for (const auto& p : out)
                    wrong += p[0] != v || p[1] != v || p[2] != v;
                EXPECT_EQ(wrong, 0u) << s.w << "x" << s.h << "x" << s.d << " -> " << s.nw << "x" << s.nh
                                     << "x" << s.nd << " mode " << mode << " value " << double(v);
            }
}

// The positions each destination index samples, bit for bit.
TEST(ResizeAxisPositions, ShrinkGrowAndNearest)
{
    // An empty list leaves that kind of position unchecked for the row.
    struct Case
    {
        uint32_t from, to;
        std::vector<float> shrink, grow;
        std::vector<uint32_t> nearest;
    };
    // Except for the single-element target, which samples 0, the shrink positions start at 1 - to
    // / from and lie symmetrically on the axis: for 8 -> 2 they are 0.75 and 6.25, which add up to
    // 7, the last index. Grow positions are k * from / to, and the nearest index is that value
    // rounded down: for 5 -> 3 at k = 2, 10 / 3 gives 3.
    const Case cases[] = {
        {4, 2, {0.5f, 2.5f}, {}, {0, 2}},
        {8, 2, {0.75f, 6.25f}, {}, {0, 4}},
        {3, 2, {1.0f / 3.0f, 5.0f / 3.0f}, {}, {0, 1}},
        {6, 3, {0.5f, 2.5f, 4.5f}, {}, {0, 2, 4}},
        {9, 3, {2.0f / 3.0f, 4.0f, 22.0f / 3.0f}, {}, {0, 3, 6}},
        {5, 4, {0.2f, 1.4f, 2.6f, 3.8f}, {}, {0, 1, 2, 3}},
        {5, 3, {}, {}, {0, 1, 3}},
        {4, 1, {0.0f}, {}, {0}},
        {4, 4, {0.0f, 1.0f, 2.0f, 3.0f}, {0, 1, 2, 3}, {0, 1, 2, 3}}, // kept length: each index itself
        {2, 4, {}, {0.0f, 0.5f, 1.0f, 1.5f}, {0, 0, 1, 1}},
        {3, 4, {}, {0.0f, 0.75f, 1.5f, 2.25f}, {0, 0, 1, 2}},
        {3, 5, {}, {}, {0, 0, 1, 1, 2}},
    };
    for (const Case& c : cases)
    {
        const ResizeAxis axis(c.from, c.to);
        for (size_t k = 0; k < c.shrink.size(); ++k)
            EXPECT_EQ(axis.shrinkPosition(uint32_t(k)), c.shrink[k])
                << c.from << " -> " << c.to << " k " << k;
        for (size_t k = 0; k < c.grow.size(); ++k)
            EXPECT_EQ(axis.growPosition(uint32_t(k)), c.grow[k]) << c.from << " -> " << c.to << " k " << k;
        for (size_t k = 0; k < c.nearest.size(); ++k)
            EXPECT_EQ(axis.nearestIndex(uint32_t(k)), c.nearest[k]) << c.from << " -> " << c.to << " k " << k;
    }
    // Halving a long axis samples the centre of every pair.
    const ResizeAxis halving(256, 128);
    // These values are exact in float, so a rounding error that builds up along the axis would
    // show by the last index, where 254.5 is expected.
    for (uint32_t k = 0; k < 128; ++k)
        EXPECT_EQ(halving.shrinkPosition(k), 2.0f * k + 0.5f) << k;
}

// The spline passes through its middle points and is evaluated in one fixed order.
TEST(ResizeSplines, EndPointsAndOrder)
{
    // The curve runs between the two middle values, -7 at 0 and 11 at 1; the outer two must have
    // no effect at those ends.
    const double p[4] = {3, -7, 11, 40};
    EXPECT_EQ(evaluateSplines(p, 0.0), -7.0);
    EXPECT_EQ(evaluateSplines(p, 1.0), 11.0);
    // The expected values match a cubic whose slope at each middle point is half the difference of
    // its neighbours, here 50 at both. At 0.25 that gives 100 * 0.15625 + 50 * (0.140625 -
    // 0.046875) = 20.3125, and by symmetry 100 - 20.3125 = 79.6875 at 0.75.
    const double ramp[4] = {0, 0, 100, 100};
    EXPECT_EQ(evaluateSplines(ramp, 0.25), 20.3125);
    EXPECT_EQ(evaluateSplines(ramp, 0.75), 79.6875);
}
