// Numbers in option texts and shown values keep the '.' decimal point when the
// process runs in a locale whose decimal point is ',' (a GUI sets the user's).
#include "engine/COGLCapabilities.h"
#include "engine/COptionsData.h"
#include "engine/KalmirUtils.h"
#include "toolkit/MOXTString.h"

#include "../support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using O = COptionsData;

using GermanLocale = moxtest::DecimalCommaLocale;

} // namespace

TEST_F(GermanLocale, OptionsTextReadsAndWritesDecimalPoints)
{
    O o;
    o.SetFromString("fTangentSpaceVtxSplit=0.5\n");
    EXPECT_FLOAT_EQ(o.GetOption(O::eTangentSpaceVtxSplit), 0.5f);
    EXPECT_NE(o.ToString().find("fTangentSpaceVtxSplit=0.5\n"), std::string::npos);
}

TEST_F(GermanLocale, FloatChecksTakeThePointOnly)
{
    using namespace KalmirUtils;
    EXPECT_TRUE(ValidFloat("0.5"));
    EXPECT_FALSE(ValidFloat("0,5"));
    EXPECT_TRUE(ValidFloatPositive("2.25"));
    EXPECT_FALSE(ValidFloatPositive("2,25"));
    EXPECT_TRUE(ValidFloatZeroToOne("0.75"));
    EXPECT_FALSE(ValidFloatZeroToOne("0,75"));
}

TEST_F(GermanLocale, VectorsPrintWithPoints)
{
    EXPECT_EQ(std::string(KalmirUtils::AsString(MOXTVec3(0.5f, 1.0f, -2.25f)).c_str()), "(0.50, 1.00, -2.25)");
    EXPECT_EQ(std::string(KalmirUtils::AsString(MOXTVec4(0.5f, 0.0f, 1.0f, 3.0f)).c_str()),
              "(0.50, 0.00, 1.00, 3.00)");
    // The process locale is left as it was.
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
}

// A driver's version text is read with its point: "3.3" is never taken for 3.
TEST_F(GermanLocale, GLVersionTextsReadWithThePoint)
{
    struct Case
    {
        const char* text;
        float version;
    };
    const Case cases[] = {{"3.3 (Core Profile) Mesa 22.3.6", 3.3f},
                          {"3.3 (Compatibility Profile) Mesa 22.3.6", 3.3f},
                          {"4.6.0 NVIDIA 535.104.05", 4.6f},
                          {"2.1 Mesa 22.3.6", 2.1f},
                          {"3,3 Mesa", 3.0f},
                          {"OpenGL ES 3.2", 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(COGLCapabilities::VersionFromString(c.text), c.version) << c.text;
}

// The toolkit's formatted texts (values in the explorer's tips, messages) write a point.
TEST_F(GermanLocale, FormattedTextsWritePoints)
{
    struct Case
    {
        CMOXTString made;
        const char* text;
    };
    CMOXTString formatted;
    formatted.format("%f, %f", 1.0, -0.25);
    const Case cases[] = {{formatted, "1.000000, -0.250000"},
                          {MOXTStringFromFormattedStr("Found: OpenGL %.1f", 3.3), "Found: OpenGL 3.3"},
                          {MOXTStringFromFormattedStr("%g|%e", 0.5, 1500.0), "0.5|1.500000e+03"},
                          {MOXTStringFromFormattedStrPositional("%1$.2f", 2.5), "2.50"}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.made.c_str(), c.text);
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",") << "the process locale is left as it was";
}
