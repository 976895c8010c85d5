/*
 * Checks the tables and the selection that turn one target colour into the two colours of a block.
 * A table row belongs to one channel value and lists options of {error, A, B}: a stored pair and
 * how far its blend lands from the value. Selected rows are compared with known values, and the
 * 5_5 table is recomputed in full. The selection is then tested through its output colours and
 * format bytes, and on hand-made rows where the A value written reveals which option was taken.
 */
#include "codecs/AMTCSingleColour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

namespace
{

struct Option
{
    int error, a, b;
};

struct TellingRow
{
    const char* table;
    const AMTCBestMatchRow* row;
    int option;
    Option expected;
};

void expectOption(const TellingRow& t)
{
    // The bytes are error, A and B; the int casts make a failure print numbers instead of
    // characters.
    const uint8_t* o = t.row->Options[t.option];
    EXPECT_EQ(int(o[0]), t.expected.error) << t.table << " option " << t.option;
    EXPECT_EQ(int(o[1]), t.expected.a) << t.table << " option " << t.option;
    EXPECT_EQ(int(o[2]), t.expected.b) << t.table << " option " << t.option;
}

std::vector<int> fiveBitLevels()
{
    std::vector<int> l;
    // The top three bits are repeated at the bottom, so 5 bits span 0 to 255: 12 becomes 96 | 3 =
    // 99 and 13 becomes 104 | 3 = 107, the pair seen in the v=100 rows below.
    for (int v = 0; v < 32; ++v)
        l.push_back((v << 3) | (v >> 2));
    return l;
}

// A row made of explicit options: every option {error, a, b} the same
// except those listed.
AMTCBestMatchRow makeRow(Option fill, std::initializer_list<std::pair<int, Option>> changes)
{
    AMTCBestMatchRow r;
    for (auto& o : r.Options)
    {
        o[0] = uint8_t(fill.error);
        o[1] = uint8_t(fill.a);
        o[2] = uint8_t(fill.b);
    }
    for (const auto& c : changes)
    {
        r.Options[c.first][0] = uint8_t(c.second.error);
        r.Options[c.first][1] = uint8_t(c.second.a);
        r.Options[c.first][2] = uint8_t(c.second.b);
    }
    return r;
}

} // namespace

TEST(AmtcBestMatchTables, TellingRows)
{
    const AMTCBestMatchTables& t = GetBestMatchTables();
    // An option's error is the squared distance from v, capped at 255. For v=100, option 1 mixes
    // 99 and 107 as (99 * 5 + 107 * 3) >> 3 = 102, which gives 4. In 4_4 at v=0, option 4 uses B
    // alone: 16 squared is 256, stored as 255.
    const TellingRow rows[] = {
        {"5_5 v=0", &t.BestMatches_RGB_5_5[0], 0, {0, 0, 8}},
        {"5_5 v=0", &t.BestMatches_RGB_5_5[0], 1, {9, 0, 8}},
        {"5_5 v=0", &t.BestMatches_RGB_5_5[0], 2, {16, 0, 8}},
        {"5_5 v=0", &t.BestMatches_RGB_5_5[0], 3, {25, 0, 8}},
        {"5_5 v=0", &t.BestMatches_RGB_5_5[0], 4, {64, 0, 8}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 0, {1, 99, 107}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 1, {4, 99, 107}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 2, {9, 99, 107}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 3, {16, 99, 107}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 4, {1, 90, 99}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 5, {4, 99, 107}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 6, {4, 90, 107}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 7, {0, 90, 107}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 8, {0, 82, 132}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 9, {1, 66, 132}},
        {"5_5 v=100", &t.BestMatches_RGB_5_5[100], 10, {0, 90, 107}},
        {"4_4 v=0", &t.BestMatches_RGB_4_4[0], 0, {0, 0, 16}},
        {"4_4 v=0", &t.BestMatches_RGB_4_4[0], 1, {255, 0, 255}},
        {"4_4 v=0", &t.BestMatches_RGB_4_4[0], 2, {255, 0, 255}},
        {"4_4 v=0", &t.BestMatches_RGB_4_4[0], 3, {255, 0, 255}},
        {"4_4 v=0", &t.BestMatches_RGB_4_4[0], 4, {255, 0, 16}},
        {"TC2 v=255", &t.BestMatches_Alpha_TC2_3_3[255], 4, {0, 238, 255}},
        {"TC2 v=255", &t.BestMatches_Alpha_TC2_3_3[255], 0, {255, 238, 255}},
    };
    for (const auto& r : rows)
        expectOption(r);
    // Zero error with both alphas at 255 means this row adds nothing to the cost of an opaque
    // colour, whichever option is chosen.
    for (const auto& o : t.FullAlphaBlends.Options)
    {
        EXPECT_EQ(o[0], 0);
        EXPECT_EQ(o[1], 255);
        EXPECT_EQ(o[2], 255);
    }
}

TEST(AmtcBestMatchTables, EveryEntryIsAStorableLevelWithItsTrueError)
{
    // Errors recomputed from the decoder's blend for every row of the opaque
    // table: a wrong weight or an off-by-one level would show here.
    const AMTCBestMatchTables& t = GetBestMatchTables();
    const std::vector<int> l5 = fiveBitLevels();
    const std::set<int> levels(l5.begin(), l5.end());
    // Eighths of B in each option: 0 is A alone, 4 is B alone, and the blends 3, 4 and 5 come
    // three times, as options 1-3, 5-7 and 8-10. For v=100, option 6 gives (90 * 4 + 107 * 4) >> 3
    // = 98, an error of 4.
    const int weights[AMTC_BEST_MATCH_OPTIONS] = {0, 3, 4, 5, 8, 3, 4, 5, 3, 4, 5};
    for (int v = 0; v < 256; ++v)
        for (int o = 0; o < AMTC_BEST_MATCH_OPTIONS; ++o)
        {
            const uint8_t* e = t.BestMatches_RGB_5_5[v].Options[o];
            ASSERT_TRUE(levels.count(e[1]) && levels.count(e[2])) << v << " " << o;
            const int x = (e[1] * (8 - weights[o]) + e[2] * weights[o]) >> 3;
            ASSERT_EQ(int(e[0]), std::min(255, (x - v) * (x - v))) << v << " " << o;
        }
    // The wider families can only do as well or better than the plain one.
    for (int v = 0; v < 256; ++v)
        for (int o = 1; o <= 3; ++o)
        {
            // Options o, o + 4 and o + 7 share one weight, so their errors can be compared
            // directly. At v=100 and weight 4 they are 9, 4 and 1.
            const auto& r = t.BestMatches_RGB_5_5[v].Options;
            EXPECT_LE(r[o + 4][0], r[o][0]) << v;
            EXPECT_LE(r[o + 7][0], r[o + 4][0]) << v;
        }
}

TEST(AmtcSingleColour, OpaqueBlackTakesTheLowestPair)
{
    // Level 0 matches black exactly, so option 0 costs nothing in each channel and its pair {0, 8}
    // supplies A and B. The direct call further down returns index 0, meaning A alone.
    const uint8_t black[4] = {0, 0, 0, 255};
    uint8_t a[4], b[4], format[4];
    GetSingleColourBestMatchReps(black, 0, 0, 0, a, b, format);
    EXPECT_EQ(std::memcmp(a, std::array<uint8_t, 4>{0, 0, 0, 255}.data(), 4), 0);
    EXPECT_EQ(std::memcmp(b, std::array<uint8_t, 4>{8, 8, 8, 255}.data(), 4), 0);
    EXPECT_EQ(std::memcmp(format, std::array<uint8_t, 4>{1, 1, 0, 1}.data(), 4), 0);

    const AMTCBestMatchTables& t = GetBestMatchTables();
    EXPECT_EQ(SelectBestGivenTables(&t.BestMatches_RGB_5_5[0], &t.BestMatches_RGB_5_5[0],
                                    &t.BestMatches_RGB_4_5[0], &t.FullAlphaBlends, 0, 0, a, b),
              0);
}

TEST(AmtcSingleColour, OpacityThresholdAndFormatRecords)
{
    struct Case
    {
        uint8_t alpha;
        int second;
        std::array<uint8_t, 4> format;
        bool opaqueAlphas;
    };
    // Alpha 248 and above counts as opaque in both generations. Below that, the second generation
    // clears the last format byte, while the first can keep {1, 1, 0, 1}, as alpha 100 shows;
    // there the alphas of the pair, not the format, tell that the colour is translucent.
    const Case cases[] = {
        {248, 0, {1, 1, 0, 1}, true},
        {247, 1, {1, 1, 0, 0}, false},
        {248, 1, {1, 1, 0, 1}, true},
        {100, 1, {1, 1, 0, 0}, false},
        {100, 0, {1, 1, 0, 1}, false},
    };
    for (const Case& c : cases)
    {
        const uint8_t target[4] = {120, 60, 200, c.alpha};
        uint8_t a[4], b[4], format[4];
        GetSingleColourBestMatchReps(target, 0, c.second, 0, a, b, format);
        EXPECT_EQ(std::memcmp(format, c.format.data(), 4), 0) << int(c.alpha) << " gen " << c.second;
        EXPECT_EQ(a[3] == 255 && b[3] == 255, c.opaqueAlphas) << int(c.alpha) << " gen " << c.second;
    }
}

TEST(AmtcSingleColour, FirstGenerationFallbackMakesColourBOpaque)
{
    // Alpha 247 is translucent; the cheapest option is colour B with the
    // alpha pair (238, 255), and B at 255 needs the opaque form.
    const uint8_t target[4] = {99, 99, 99, 247};
    uint8_t a[4], b[4], format[4];
    GetSingleColourBestMatchReps(target, 0, 0, 0, a, b, format);
    EXPECT_EQ(std::memcmp(format, std::array<uint8_t, 4>{0, 0, 0, 0}.data(), 4), 0);
    EXPECT_EQ(b[3], 255);
    // Colour B's channels now come from the 5-bit levels.
    const std::vector<int> l5 = fiveBitLevels();
    for (int c = 0; c < 3; ++c)
        EXPECT_NE(std::find(l5.begin(), l5.end(), b[c]), l5.end());
}

TEST(AmtcSelectBest, TiesAndVariants)
{
    // Channel rows: option 0 and 4 cost 40 each per row; options 1 and 3 are
    // set per case.
    struct Case
    {
        const char* name;
        Option option1, option3;
        int punchThrough, variant;
        int expectedIndex;
        int expectedA; ///< the A value written, telling which option was used
    };
    // Equal errors are settled by the spread B - A: 10 against 20 picks option 1, 30 against 20
    // picks option 3, and 20 against 20 also goes to option 3. A blend must be strictly cheaper
    // than the ends, which cost 10 here. The index returned stays 2 when a variant takes its
    // colours from option 7 or 10.
    const Case cases[] = {
        {"equal errors, smaller spread of 1", {1, 10, 20}, {1, 30, 50}, 0, 0, 1, 10},
        {"equal errors, smaller spread of 3", {1, 10, 40}, {1, 30, 50}, 0, 0, 2, 30},
        {"equal errors and spreads: 3", {1, 10, 30}, {1, 30, 50}, 0, 0, 2, 30},
        {"1 cheaper", {2, 10, 30}, {3, 30, 50}, 0, 0, 1, 10},
        {"neither below the ends", {10, 10, 30}, {11, 30, 50}, 0, 0, 3, 4},
        {"variant 1 maps 3 to 7", {3, 10, 30}, {2, 30, 50}, 0, 1, 2, 77},
        {"variant 2 maps 3 to 10", {3, 10, 30}, {2, 30, 50}, 0, 2, 2, 110},
        {"punch-through takes 2", {0, 10, 30}, {0, 30, 50}, 1, 0, 1, 22},
    };
    for (const Case& c : cases)
    {
        const AMTCBestMatchRow row = makeRow({9, 9, 9}, {{0, {10, 0, 8}},
                                                         {4, {10, 4, 12}},
                                                         {1, c.option1},
                                                         {2, {1, 22, 23}},
                                                         {3, c.option3},
                                                         {7, {1, 77, 78}},
                                                         {10, {1, 110, 111}}});
        // The other three rows cost nothing in any option, so the errors in the first row alone
        // decide the result, and a[0] shows the option used.
        const AMTCBestMatchRow zero = makeRow({0, 0, 0}, {});
        uint8_t a[4], b[4];
        const int index = SelectBestGivenTables(&row, &zero, &zero, &zero, c.punchThrough, c.variant, a, b);
        EXPECT_EQ(index, c.expectedIndex) << c.name;
        EXPECT_EQ(int(a[0]), c.expectedA) << c.name;
    }
}
