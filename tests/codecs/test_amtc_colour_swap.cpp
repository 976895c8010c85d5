// The colour-swap advice of one block: byte 0 turns the chosen pair, and the
// alternative pair turns wherever byte 0 and byte 1 differ, so that it ends in
// the same orientation as the chosen one whatever the chosen pair did.
#include "codecs/AMTCRepresentativeSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

namespace
{

const uint8_t kA[4] = {10, 20, 30, 255};
const uint8_t kB[4] = {200, 150, 100, 255};

std::unique_ptr<RegionStats> Region(const uint8_t alphaA = 255, const uint8_t alphaB = 255)
{
    auto region = std::make_unique<RegionStats>();
    std::memset(static_cast<void*>(region.get()), 0, sizeof(RegionStats));
    for (ModeReps& mode : region->Modes)
    {
        mode.NumRepPairs = 1;
        std::memcpy(mode.RepPairs[0].ColourA, kA, 4);
        std::memcpy(mode.RepPairs[0].ColourB, kB, 4);
        mode.RepPairs[0].ColourA[3] = alphaA;
        mode.RepPairs[0].ColourB[3] = alphaB;
    }
    return region;
}

bool Turned(const RepPair& pair)
{
    return std::memcmp(pair.ColourA, kB, 3) == 0 && std::memcmp(pair.ColourB, kA, 3) == 0;
}

} // namespace

TEST(AmtcColourSwap, AdviceBytesTurnTheChosenAndTheAlternativePair)
{
    struct Case
    {
        uint8_t advice[2];
        uint32_t chosen;
        bool chosenTurned, alternativeTurned;
    } cases[] = {
        {{0, 0}, 0, false, false},
        {{1, 1}, 0, true, false},
        {{1, 0}, 0, true, true},
        {{0, 1}, 0, false, true}, // the alternative lies crossed: it turns alone
        {{0, 1}, 1, false, true}, // with entry 1 chosen, entry 0 is the alternative
        {{1, 0}, 2, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "advice " << int(c.advice[0]) << int(c.advice[1]) << " chosen "
                                        << c.chosen);
        auto region = Region();
        ApplyColourSwapAdvice(region.get(), c.chosen, c.advice, 0);
        const uint32_t alternative = c.chosen == 0 ? 1 : 0;
        EXPECT_EQ(Turned(region->Modes[c.chosen].RepPairs[0]), c.chosenTurned);
        EXPECT_EQ(Turned(region->Modes[alternative].RepPairs[0]), c.alternativeTurned);
        for (uint32_t k = 0; k < AMTC_MODES_PER_REGION; ++k)
        {
            if (k != c.chosen && k != alternative)
            {
                EXPECT_FALSE(Turned(region->Modes[k].RepPairs[0])) << "entry " << k;
            }
        }
    }
}

// The second generation keeps a translucent A whose alpha is 0, or whose B is
// opaque, where it is.
TEST(AmtcColourSwap, SecondGenerationKeepsPairsItCannotStoreTurned)
{
    const uint8_t turnBoth[2] = {1, 0};
    for (const auto& [alphaA, alphaB, kept] :
         {std::make_tuple(0, 128, true), std::make_tuple(128, 255, true), std::make_tuple(128, 64, false),
          std::make_tuple(255, 0, false)})
    {
        auto region = Region(uint8_t(alphaA), uint8_t(alphaB));
        ApplyColourSwapAdvice(region.get(), 0, turnBoth, 1);
        EXPECT_EQ(Turned(region->Modes[0].RepPairs[0]), !kept) << alphaA << " " << alphaB;
        EXPECT_EQ(Turned(region->Modes[1].RepPairs[0]), !kept) << alphaA << " " << alphaB;
        auto first = Region(uint8_t(alphaA), uint8_t(alphaB));
        ApplyColourSwapAdvice(first.get(), 0, turnBoth, 0);
        EXPECT_TRUE(Turned(first->Modes[0].RepPairs[0])) << "the first generation turns every pair";
    }
}
