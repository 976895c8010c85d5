// Numbers in option texts and shown values keep the '.' decimal point when the
// process runs in a locale whose decimal point is ',' (a GUI sets the user's).
#include "engine/COptionsData.h"
#include "engine/KalmirUtils.h"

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
