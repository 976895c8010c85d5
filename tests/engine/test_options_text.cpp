/*
 * Pins down the text form of an option set and the rules for comparing, copying and correcting
 * sets. Reading applies the lines whose key is known and whose value is not empty, forces some
 * switches and corrects the vector enable masks; the return value counts the applied entries.
 * Assignment corrects the masks too, while a plain SetOption stores them as given, so an expected
 * mask depends on the path the set went through.
 */
#include "support/options_fixture.h"

#include "engine/COptionsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace optionsfixture;
using O = COptionsData;

namespace
{

// Gives a test access to the key tables, which callers never see.
class KeyedOptions : public COptionsData
{
public:
    using COptionsData::operator=;
    // Changes a key but no value, which lets the tests show that comparison and assignment look at
    // values alone.
    void RenameFirstSwitch(const char* key) { m_bools[0].key = key; }
    void RenameFormat(int i, const char* key) { m_vectorNames[i].key = key; }
    const char* FirstSwitchKey() const { return m_bools[0].key; }
};

// Reads the mask that the checks below compare. Its low four bits switch components on, and four
// bits per component hold the source axis: bits 20 to 23 for the first, 16 to 19 for the second,
// 12 to 15 for the third and 8 to 11 for the fourth. With default axes 0xF gains 0x100000,
// 0x20000, 0x4000 and 0x800 and becomes 0x12480F.
unsigned Enable(const O& o, O::EVectorFormats f)
{
    return o.GetOption(f, CVectorOpt::eEnable);
}

} // namespace

// The whole text is compared, so a new, renamed or moved option needs the expected text in the
// fixture changed with it.
TEST(OptionsText, DefaultSetWritesEveryOptionInOrder)
{
    O o;
    EXPECT_EQ(o.ToString(), DefaultText());
}

TEST(OptionsText, RealIsWrittenWithTwoSignificantDigits)
{
    struct Row
    {
        float value;
        const char* text;
    };
    // Two digits also decide the notation: 1234 has more digits before the point than that, so it
    // comes out as 1.2e+03.
    const Row rows[] = {{0.0f, "0"}, {0.5f, "0.5"}, {0.123f, "0.12"}, {-2.0f, "-2"}, {1234.0f, "1.2e+03"}};
    for (const Row& r : rows)
    {
        O o;
        o.SetOption(O::eTangentSpaceVtxSplit, r.value);
        // The line feed closes the value; without it a search for 0 would also be satisfied by
        // 0.5.
        std::string line = std::string("fTangentSpaceVtxSplit=") + r.text + "\n";
        EXPECT_NE(o.ToString().find(line), std::string::npos) << r.text;
    }
}

TEST(OptionsText, ReadingEntries)
{
    using Check = std::function<void(const O&)>;
    struct Row
    {
        const char* what;
        std::string text;
        // Entries applied, as SetFromString returns it. An entry whose value is then forced back
        // still counts.
        unsigned count;
        Check check;
    };
    const Row rows[] = {
        {"coordinate system", "cS=1", 1,
         [](const O& o)
         {
             EXPECT_EQ(o.GetOption(O::eCoordSystem), 1);
             // The text names neither this switch nor the next, so their values show the forcing
             // step.
             EXPECT_TRUE(o.GetOption(O::eExportBoneBatching));
             EXPECT_FALSE(o.GetOption(O::eExportVisible));
         }},
        {"older key, then newer key", "bSortVtx=1\nbSortVertices=0\n", 2,
         [](const O& o) { EXPECT_FALSE(o.GetOption(O::eSortVertices)); }},
        {"older key alone", "bSortVtx=1\n", 1,
         [](const O& o) { EXPECT_TRUE(o.GetOption(O::eSortVertices)); }},
        {"enable set gets its axes", "sVcOptPos.nEnable=15", 1,
         [](const O& o) { EXPECT_EQ(Enable(o, O::ePosition), 0x12480Fu); }},
        {"UVW channel 3", "psVcOptUVW[3].bExport=1", 1,
         [](const O& o) { EXPECT_TRUE(o.GetOption(O::eUVW3, CVectorOpt::eExport)); }},
        {"format keys that name no field", "sVcOptPos.=1\nsVcOptFoo.bExport=1\nsVcOptPos.bExportX=0\n", 0,
         [](const O& o) { EXPECT_TRUE(o.GetOption(O::ePosition, CVectorOpt::eExport)); }},
        {"old colour switch", "exportVertexColor=1", 1,
         [](const O& o) { EXPECT_TRUE(o.GetOption(O::eColour, CVectorOpt::eExport)); }},
        {"old normal switch", "exportNormals=0", 1,
         [](const O& o) { EXPECT_FALSE(o.GetOption(O::eNormal, CVectorOpt::eExport)); }},
        {"empty key or value", "=5\nbIndexed=\nnothing here\n", 0,
         [](const O& o) { EXPECT_TRUE(o.GetOption(O::eIndexed)); }},
        {"no final line feed", "bIndexed=0\nbMerge=1", 2,
         [](const O& o) { EXPECT_TRUE(o.GetOption(O::eMerge)); }},
        {"runs of line feeds", "\n\n\nbMerge=1\n\n\n\ncS=0\n\n", 2,
         [](const O& o) { EXPECT_EQ(o.GetOption(O::eCoordSystem), 0); }},
        {"carriage return stays in the value", "sClPostArgs=-v\r\nuiBoneLimit=12\r\n", 2,
         [](const O& o)
         {
             // Only the line feed ends a line, so text values keep the carriage return, while the
             // number 12 ends before it.
             EXPECT_EQ(o.GetOption(O::eClPostArgs), "-v\r");
             EXPECT_EQ(o.GetOption(O::eBoneLimit), 12);
         }},
        {"value after the first =", "sMergeSrc=a=b", 1,
         [](const O& o) { EXPECT_EQ(o.GetOption(O::eMergeSrc), "a=b"); }},
        {"forced switches",
         "bUseCustomOptSettings=1\nbExportVisible=1\nbExportAdjacencyList=1\nbExportBoneBatching=0", 4,
         [](const O& o)
         {
             EXPECT_FALSE(o.GetOption(O::eUseCustomOptSettings));
             EXPECT_FALSE(o.GetOption(O::eExportVisible));
             EXPECT_FALSE(o.GetOption(O::eExportAdjacencyList));
             EXPECT_TRUE(o.GetOption(O::eExportBoneBatching));
         }},
        {"older exporter block",
         "bFixedPoint=0\ndwBoneLimit=8\nfTangentSpaceVtxSplit=0.000000e+000\npsVcOptUVW[0].nEnable=131\n"
         "sVcOptCol.eType=6\nexportSplines=1\nbIndexAnimation=1\n",
         4,
         [](const O& o)
         {
             // Four of the seven lines count: the bone limit, the split value, the UVW mask and
             // the colour type. The other three keys match no option and are passed over.
             EXPECT_EQ(o.GetOption(O::eBoneLimit), 8);
             EXPECT_EQ(o.GetOption(O::eTangentSpaceVtxSplit), 0.0f);
             // 131 is 0x83: the first two components and bit 7. Bit 7 is allowed for this format,
             // so it stays, and the axes 0x120000 are added.
             EXPECT_EQ(Enable(o, O::eUVW0), 0x120083u);
             EXPECT_EQ(o.GetOption(O::eColour, CVectorOpt::eDataType), EMOXTDataTypeD3DCOLOR);
             EXPECT_FALSE(o.GetOption(O::eIndexAnimations));
         }},
        {"disallowed bits cleared", "sVcOptCol.nEnable=255\nsVcOptPos.nEnable=255\n", 2,
         [](const O& o)
         {
             EXPECT_EQ(Enable(o, O::eColour), 0x12480Fu);
             EXPECT_EQ(Enable(o, O::ePosition), 0x12488Fu);
         }},
        {"given axes are kept", "sVcOptNor.nEnable=4194305", 1,
         [](const O& o) { EXPECT_EQ(Enable(o, O::eNormal), 0x400001u); }},
        {"numbers read as far as they go", "uiBoneLimit=  7abc\ncS=abc\nbMerge=2\nuiStaticFrame=-1\n", 4,
         [](const O& o)
         {
             // Parsing skips leading blanks and stops at the first character that is not a digit.
             EXPECT_EQ(o.GetOption(O::eBoneLimit), 7);
             // A value without digits still counts as applied and stores 0 over the default 2.
             EXPECT_EQ(o.GetOption(O::eCoordSystem), 0);
             EXPECT_TRUE(o.GetOption(O::eMerge));
             EXPECT_EQ(o.GetOption(O::eStaticFrame), -1);
         }},
        {"numbers beyond the range",
         "sVcOptPos.nEnable=4294967295\nuiPadDataTo=99999999999999999999999\n"
         "fTangentSpaceVtxSplit=1e300\n",
         3,
         [](const O& o)
         {
             // The value has all 32 bits set. Bits 4 to 6 are cleared, and the axis bits already
             // present stop the default axes from being filled in.
             EXPECT_EQ(Enable(o, O::ePosition), 0xFFFFFF8Fu);
             EXPECT_EQ(o.GetOption(O::ePadDataTo), -1);
             EXPECT_TRUE(std::isinf(o.GetOption(O::eTangentSpaceVtxSplit)));
         }},
        {"keys are case-sensitive", "CS=1\nbindexed=0\n", 0,
         [](const O& o)
         {
             EXPECT_EQ(o.GetOption(O::eCoordSystem), 2);
             EXPECT_TRUE(o.GetOption(O::eIndexed));
         }},
        {"nothing but noise still forces", "hello", 0,
         [](const O& o) { EXPECT_FALSE(o.GetOption(O::eExportVisible)); }},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        O o;
        // Set on purpose: a row sees it off again only if SetFromString ran its forcing step, even
        // when no entry was applied.
        o.SetOption(O::eExportVisible, true);
        EXPECT_EQ(o.SetFromString(r.text), r.count);
        r.check(o);
    }
}

TEST(OptionsText, EveryOlderKeyIsAccepted)
{
    struct Row
    {
        const char* key;
        // Asks about the option that the older key stands for, since the count alone would not
        // show where the value went. With dwBoneLimit=8, for example, the default of 9 must be
        // gone.
        std::function<bool(const O&)> changed;
    };
    const Row rows[] = {
        {"bSortVtx=1", [](const O& o) { return o.GetOption(O::eSortVertices); }},
        {"exportControllers=1", [](const O& o) { return o.GetOption(O::eExportAnimations); }},
        {"exportGeom=0", [](const O& o) { return !o.GetOption(O::eExportGeometry); }},
        {"exportMatrices=1", [](const O& o) { return o.GetOption(O::eExportMatrices); }},
        {"exportMappingChannel=0", [](const O& o) { return !o.GetOption(O::eExportMappingChannels); }},
        {"exportMaterials=0", [](const O& o) { return !o.GetOption(O::eExportMaterials); }},
        {"exportSkin=1", [](const O& o) { return o.GetOption(O::eExportSkin); }},
        {"m_bInvertTransparency=1", [](const O& o) { return o.GetOption(O::eInvertTransparency); }},
        {"exportObjectSpace=0", [](const O& o) { return !o.GetOption(O::eExportModelSpace); }},
        {"exportBoneGeometry=1", [](const O& o) { return o.GetOption(O::eExportBoneGeometry); }},
        {"m_bDisplayInKalmir=1", [](const O& o) { return o.GetOption(O::eDisplayInKalmir); }},
        {"m_sMergeSrc=x", [](const O& o) { return o.GetOption(O::eMergeSrc) == "x"; }},
        {"m_sScriptFile=y", [](const O& o) { return o.GetOption(O::eScriptFile) == "y"; }},
        {"staticFrame=5", [](const O& o) { return o.GetOption(O::eStaticFrame) == 5; }},
        {"dwBoneLimit=8", [](const O& o) { return o.GetOption(O::eBoneLimit) == 8; }},
    };
    for (const Row& r : rows)
    {
        O o;
        EXPECT_EQ(o.SetFromString(r.key), 1u) << r.key;
        EXPECT_TRUE(r.changed(o)) << r.key;
    }
}

TEST(OptionsText, EmptyTextAppliesNothing)
{
    O o;
    o.SetOption(O::eExportVisible, true);
    // Component 0x1 has no source axis here, so the mask would change if empty text still ran the
    // correcting step.
    o.SetOption(O::eBinormal, CVectorOpt::eEnable, 0x71u);
    EXPECT_EQ(o.SetFromString(""), 0u);
    EXPECT_TRUE(o.GetOption(O::eExportVisible));
    EXPECT_EQ(Enable(o, O::eBinormal), 0x71u);
}

TEST(OptionsText, WrittenTextReadsBackEqual)
{
    O defaults;
    O fromDefaults;
    // Moved away from its default so that equality shows the reading put it back.
    fromDefaults.SetOption(O::eMerge, true);
    // The six empty texts are lines with an empty value, which reading skips.
    EXPECT_EQ(fromDefaults.SetFromString(defaults.ToString()), 85u);
    EXPECT_TRUE(fromDefaults == defaults);

    O changed;
    ChangeEverything(changed);
    ASSERT_TRUE(changed != defaults);
    O read;
    // Here the six texts are filled in, so all 91 lines count, against 85 for the defaults.
    EXPECT_EQ(read.SetFromString(changed.ToString()), 91u);
    EXPECT_TRUE(read == changed) << changed.ToString() << "\n---\n" << read.ToString();
}

TEST(OptionsCompare, ValuesDecideNotKeys)
{
    KeyedOptions a;
    O b;
    a.RenameFirstSwitch("somethingElse");
    a.RenameFormat(O::eUVW2, "uvw");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    // SetOption stores the mask as given, so the added third component is the only difference
    // between the two sets.
    b.SetOption(O::eUVW5, CVectorOpt::eEnable, Enable(b, O::eUVW5) | 4u);
    EXPECT_TRUE(a != b);

    // One change in each group makes the sets differ.
    const std::function<void(O&)> changes[] = {
        [](O& o) { o.SetOption(O::eTextureMergeAlpha, false); },
        [](O& o) { o.SetOption(O::eTangentSpaceVtxSplit, 0.001f); },
        [](O& o) { o.SetOption(O::ePrimType, static_cast<O::EPrimType>(1)); },
        [](O& o) { o.SetOption(O::eTextureFormat, static_cast<O::ETextureFormat>(0)); },
        [](O& o) { o.SetOption(O::eScriptFile, "x"); },
        [](O& o) { o.SetOption(O::eTextureSize, 1); },
        [](O& o) { o.SetOption(O::eUVW7, CVectorOpt::eExport, true); },
        [](O& o) { o.SetOption(O::eBoneWeights, CVectorOpt::eDataType, EMOXTDataTypeShort); },
    };
    for (size_t i = 0; i < sizeof(changes) / sizeof(changes[0]); ++i)
    {
        // A new pair for each change keeps the earlier changes from hiding one that comparison
        // ignores.
        O x, y;
        changes[i](y);
        EXPECT_TRUE(x != y) << "change " << i;
    }

    // Reals are compared as numbers and NaN equals nothing, so a set holding one differs even from
    // itself and from its copy.
    O nan1, nan2;
    nan1.SetOption(O::eTangentSpaceVtxSplit, std::numeric_limits<float>::quiet_NaN());
    nan2 = nan1;
    EXPECT_FALSE(nan1 == nan1);
    EXPECT_FALSE(nan1 == nan2);
}

TEST(OptionsCompare, AssignmentCopiesValuesKeepsKeysAndEnforcesAxes)
{
    O source;
    ChangeEverything(source);
    source.SetOption(O::eColour, CVectorOpt::eEnable, 0xF1u);
    KeyedOptions target;
    target.RenameFirstSwitch("mine");
    target = source;
    EXPECT_STREQ(target.FirstSwitchKey(), "mine");
    EXPECT_EQ(Enable(target, O::eColour), 0x100001u);
    EXPECT_EQ(target.GetOption(O::eClPostCWD), "/tmp/work dir");
    EXPECT_EQ(target.GetOption(O::eCoordSystem), 1);
    // The source still holds the raw 0xF1, while assignment gave the target 0x100001; they are
    // equal only after the same correction.
    source.EnforceAllowedAxes();
    EXPECT_TRUE(target == source);
}

TEST(OptionsAxes, EnforcedPerFormat)
{
    struct Row
    {
        O::EVectorFormats format;
        unsigned in, out;
    };
    // The bone weight row shows both steps: 0x82 loses the disallowed bit 7, leaving 0x2, which
    // then gains 0x20000 as the axis of the second component.
    const Row rows[] = {
        {O::ePosition, 0x0u, 0x0u},
        {O::ePosition, 0xFFu, 0x12488Fu},
        {O::eUVW7, 0x80u, 0x80u},
        {O::eBoneIndices, 0x80u, 0x0u},
        {O::eBoneWeights, 0x82u, 0x20002u},
        {O::eColour, 0x8u, 0x808u},
        // Source axes already given are left alone, even several bits or for
        // components that are not enabled.
        {O::eTangent, 0x3u | (0x3u << 20) | (0x8u << 16), 0x3u | (0x3u << 20) | (0x8u << 16)},
        {O::eNormal, 0x4u << 8, 0x4u << 8},
        {O::eUVW1, 0xFFFFFFFFu, 0xFFFFFF8Fu},
    };
    for (const Row& r : rows)
    {
        O o;
        o.SetOption(r.format, CVectorOpt::eEnable, r.in);
        o.EnforceAllowedAxes();
        EXPECT_EQ(Enable(o, r.format), r.out) << std::hex << r.in;
    }
}

TEST(OptionsAccess, TypedAccessorsReachTheirOption)
{
    // The type of the enumerator picks the accessor and with it the type returned. A vector format
    // gives the whole CVectorOpt, or one field when a second argument names it.
    O o;
    EXPECT_TRUE(o.GetOption(O::eIndexed));
    EXPECT_EQ(o.GetOption(O::eBoneLimit), 9);
    EXPECT_EQ(o.GetOption(O::ePadDataTo), 4);
    EXPECT_EQ(o.GetOption(O::eCoordSystem), 2);
    EXPECT_EQ(o.GetOption(O::eTextureFormat), 1);
    EXPECT_EQ(o.GetOption(O::eExportFormat), 0);
    EXPECT_EQ(o.GetOption(O::eColour, CVectorOpt::eDataType), EMOXTDataTypeARGB);
    EXPECT_EQ(o.GetOption(O::eBoneIndices, CVectorOpt::eDataType), EMOXTDataTypeUnsignedByte);
    CVectorOpt uvw0 = o.GetOption(O::eUVW0);
    EXPECT_TRUE(uvw0.bExport);
    EXPECT_EQ(uvw0.eType, 1);
    EXPECT_EQ(uvw0.nEnable, 0x120083u);
    EXPECT_FALSE(o.GetOption(O::eUVW1).bExport);

    ChangeEverything(o);
    EXPECT_EQ(o.GetOption(O::eTriSortMethod), 2);
    EXPECT_EQ(o.GetOption(O::eTextureSize), 104);
    EXPECT_EQ(o.GetOption(O::ePathToKalmir), "/opt/kalmir");
    EXPECT_EQ(o.GetOption(O::eUVW7, CVectorOpt::eDataType), static_cast<EMOXTDataType>(16));

    // Resetting must undo the changes above in full: equality checks the values, and the text adds
    // the keys and their order.
    o.ConfigDefault();
    EXPECT_TRUE(o == O());
    EXPECT_EQ(o.ToString(), DefaultText());
}
