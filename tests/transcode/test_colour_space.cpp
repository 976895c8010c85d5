#include "transcode/ColourSpace.h"

#include "texture/LumakitEnums.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace moxtexture;

TEST(ColourSpace, CodesOfEveryPair)
{
    const ColourSpaceFromTo expected[5][5] = {
        {0, 1, 2, 3, 4}, {5, 0, 6, 7, 8}, {9, 10, 0, 11, 12}, {13, 14, 15, 0, 16}, {17, 18, 19, 20, 0}};
    for (uint32_t s = 0; s < 5; ++s)
        for (uint32_t t = 0; t < 5; ++t)
            EXPECT_EQ(GetColourSpaceFromTo(s, t), expected[s][t]) << s << " to " << t;
    EXPECT_EQ(GetColourSpaceFromTo(5, 0), 0u);
    EXPECT_EQ(GetColourSpaceFromTo(1, 5), 0u);
    EXPECT_EQ(GetColourSpaceFromTo(0x80000000u, 1), 0u);
}

TEST(ColourSpace, CodesWithoutTransformPassValuesUnchanged)
{
    for (ColourSpaceFromTo code : {0u, 11u, 15u, 21u, 1000u})
        for (float x : {0.0f, 0.01f, 0.5f, 2.0f})
        {
            EXPECT_EQ(ConvertToColourSpace<float>(code, x), x) << code;
            EXPECT_EQ(ConvertToColourSpace<double>(code, double(x)), double(x)) << code;
        }
}

TEST(ColourSpace, EndpointsMapToThemselves)
{
    for (ColourSpaceFromTo code = 1; code <= 20; ++code)
    {
        EXPECT_EQ(ConvertToColourSpace<float>(code, 0.0f), 0.0f) << code;
        EXPECT_NEAR(ConvertToColourSpace<float>(code, 1.0f), 1.0f, 1e-5f) << code;
        EXPECT_NEAR(ConvertToColourSpace<double>(code, 1.0), 1.0, 1e-5) << code;
    }
}

TEST(ColourSpace, KnownValuesAndSegmentBoundaries)
{
    struct Case
    {
        ColourSpaceFromTo code;
        float in;
        float out;
        float tolerance;
    };
    const Case cases[] = {
        {1, 0.5f, 0.7354f, 1e-4f},               // linear to sRGB
        {5, 0.5f, 0.2140f, 1e-4f},               // sRGB to linear
        {5, 128.0f / 255.0f, 0.2158f, 1e-4f},    // an 8-bit sRGB 128
        {1, 0.0031308f, 12.92f * 0.0031308f, 0}, // at the threshold: still the linear segment
        {2, 0.018f, 1.099f * std::pow(0.018f, 0.45f) - 0.099f, 0}, // at 0.018: the power segment
        {2, 0.0179f, 4.5f * 0.0179f, 0},
        {4, 0.0181f, 1.0993f * std::pow(0.0181f, 0.45f) - 0.0993f, 0},
        {9, 0.08f, 0.08f * 0.22222222f, 0},
        {17, 0.0814f, 0.0814f * 0.22222222f, 0},
        {13, 2.0f, std::pow((2.0f + 0.099f) / 1.099f, 2.2222223f), 0}, // above 1 stays above 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ConvertToColourSpace<float>(c.code, c.in), c.out, c.tolerance) << c.code << " " << c.in;

    // The double form compares with the encode thresholds in double precision.
    EXPECT_DOUBLE_EQ(ConvertToColourSpace<double>(1, 0.0031308), 12.92 * 0.0031308);
    EXPECT_DOUBLE_EQ(ConvertToColourSpace<double>(2, 0.018), 1.099 * std::pow(0.018, 0.45) - 0.099);
    EXPECT_DOUBLE_EQ(ConvertToColourSpace<double>(2, double(0.018f)), 4.5 * double(0.018f)); // just below
    EXPECT_NEAR(ConvertToColourSpace<double>(1, 0.5), 0.7354, 1e-4);
    EXPECT_NEAR(ConvertToColourSpace<double>(5, 0.5), 0.2140, 1e-4);
    // Linear to BT.2020 multiplies its linear segment in single precision.
    EXPECT_EQ(ConvertToColourSpace<double>(4, 0.01), double(4.5f * 0.01f));
    // A two-step code decodes, then encodes: sRGB to BT.709 of sRGB 0.5.
    const float linear = ConvertToColourSpace<float>(5, 0.5f);
    EXPECT_EQ(ConvertToColourSpace<float>(7, 0.5f), ConvertToColourSpace<float>(3, linear));
}

TEST(ColourSpace, DoubleFormTakesTheDecodeSegmentInSinglePrecision)
{
    // Just below the BT.601 threshold as a double, but equal to it as a float:
    // both forms take the power segment.
    const double x = std::nextafter(double(0.08124794f), 0.0);
    ASSERT_EQ(float(x), 0.08124794f);
    const double powerSegment = std::pow((x + 0.099) / 1.099, 1.0 / 0.45);
    EXPECT_DOUBLE_EQ(ConvertToColourSpace<double>(9, x), powerSegment);
}
