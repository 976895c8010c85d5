/*
 * Decides which block modes are tried for a region and gives each of them starting colour pairs.
 * SetUpStandardRepStarts asks ConstructListOfNeededModes for an ordered list, then fills the
 * region's Modes entries in that order and finally sets ChosenMode. The order matters because some
 * modes start as a copy of an entry filled earlier. The other starts come from a single colour,
 * from a search along a box axis, or from a small palette gathered in the window.
 */
#include "codecs/AMTCModeStarts.h"

#include "codecs/AMTCPartition.h"
#include "codecs/AMTCUtilities.h"

#include <cstdlib>
#include <cstring>

const uint8_t PalettePixels4bpp[81] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 1, 1, 1, 0, 0, 0, //
    0, 0, 1, 1, 1, 1, 1, 0, 0, //
    0, 1, 1, 1, 1, 1, 1, 1, 0, //
    0, 1, 1, 1, 1, 1, 1, 1, 0, //
    0, 1, 1, 1, 1, 1, 1, 1, 0, //
    0, 0, 1, 1, 1, 1, 1, 0, 0, //
    0, 0, 0, 1, 1, 1, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, //
};

namespace
{

void markUnmeasured(RepPair& p)
{
    p.Error = AMTC_UNMEASURED_ERROR;
    p.OwnError = AMTC_UNMEASURED_ERROR;
}

void setBoth(RepPair& p, const uint8_t colour[4])
{
    std::memcpy(p.ColourA, colour, 4);
    std::memcpy(p.ColourB, colour, 4);
}

// A start from one set of statistics: its colour when it is one colour,
// else the partition search along the axis of box.
void startFrom(const SearchParams* params, ModeReps& entry, const StatsSet* stats, const OrientedBBox* box,
               int alphaFilter, const StatsScratch* scratch, const float* weightsA)
{
    // This is a pointer into the region's own statistics, not a copy, so it holds only as long as
    // the region stays where it is.
    entry.StartStats = stats;
    RepPair& p = entry.RepPairs[0];
    // The one-colour test looks at stats while the search runs along box, and callers may take the
    // two from different sets.
    if (stats->SingleColour)
        setBoth(p, stats->Colour);
    else
        PickRepsByProjectingPixelsOntoAxis(params, alphaFilter, 1, 0, scratch, weightsA,
                                           uint32_t(params->WindowWidth) * params->WindowHeight, box, p.ColourA,
                                           p.ColourB);
    entry.NumRepPairs = 1;
    markUnmeasured(p);
    p.HEVariation = 0;
}

uint32_t squaredDistance(const uint8_t* a, const uint8_t* b)
{
    return SQColDist(a, b);
}

// Builds pairs from palette entries found along the window's first axis, appends the same pairs
// with their colours exchanged, then removes duplicates. All pairs leave here unmeasured.
void paletteStart(RegionStats* region, ModeReps& entry, const StatsScratch* scratch,
                  uint32_t blockRow, uint32_t blockColumn)
{
    // Entries past the count stay zero, so a region's record depends only on its pixels.
    PaletteOutput palette{};
    GeneratePaletteEntries(region->WindowStats.Box.Axes[0], scratch, PalettePixels4bpp, 81, 5, 36, &palette);
    region->NumPaletteEntries = palette.NumEntries;
    std::memcpy(region->PaletteEntries, palette.Entries, sizeof region->PaletteEntries);
    entry.StartStats = &region->WindowStats;
    const uint32_t count = palette.NumEntries;
    if (count == 0)
    {
        // The disc always holds pixels, so the palette cannot be empty.
        fprintf_flush(stderr, "PANIC: empty palette in SetUpStandardRepStarts at block %u,%u\n", blockRow,
                      blockColumn);
        std::exit(1);
    }
    RepPair* pairs = entry.RepPairs;
    uint32_t made = 0;
    // A lone entry needs its own branch: the bound 2 * count - 3 below is unsigned and would wrap
    // to a huge value for a count of 1.
    if (count == 1)
    {
        MapToRepresentableColoursInt(1, palette.Entries[0], palette.Entries[0], pairs[0].ColourA, pairs[0].ColourB);
        made = 1;
    }
    else
    {
        // Visits index pairs i < j by rising i + j, so the earliest palette entries win when the
        // pair array fills up. With 3 entries the sums 1, 2 and 3 give (0,1), (0,2) and (1,2); the
        // last sum is always that of the two highest indices.
        for (uint32_t sum = 1; sum <= 2 * count - 3 && made < AMTC_PAIRS_PER_MODE; ++sum)
            for (uint32_t i = 0; 2 * i < sum && made < AMTC_PAIRS_PER_MODE; ++i)
            {
                const uint32_t j = sum - i;
                if (j >= count)
                    continue;
                const uint8_t* ei = palette.Entries[i];
                const uint8_t* ej = palette.Entries[j];
                uint8_t a1[4], b1[4], a2[4], b2[4];
                // Both assignments of the two entries to A and B are rounded to representable
                // colours, and the one with the smaller total squared error is kept.
                MapToRepresentableColoursInt(1, ei, ej, a1, b1);
                MapToRepresentableColoursInt(1, ej, ei, a2, b2);
                const uint32_t e1 = squaredDistance(ei, a1) + squaredDistance(ej, b1);
                const uint32_t e2 = squaredDistance(ei, b2) + squaredDistance(ej, a2);
                // On a tie the order alternates like a checkerboard: block (0, 0) takes the
                // swapped order and block (0, 1) the straight one.
                const bool swapped = e1 > e2 || (e1 == e2 && (blockRow + blockColumn) % 2 == 0);
                std::memcpy(pairs[made].ColourA, swapped ? a2 : a1, 4);
                std::memcpy(pairs[made].ColourB, swapped ? b2 : b1, 4);
                ++made;
            }
    }
    for (uint32_t k = 0; k < made; ++k)
    {
        markUnmeasured(pairs[k]);
        // Found under no neighbour trial.
        pairs[k].HEVariation = 0;
    }
    // The count is frozen here so that the loop exchanges only the first batch and not its own
    // copies.
    const uint32_t original = made;
    for (uint32_t k = 0; k < original && made < AMTC_PAIRS_PER_MODE; ++k, ++made)
    {
        RepPair& copy = pairs[made];
        uint8_t a[4], b[4];
        std::memcpy(a, pairs[k].ColourB, 4);
        std::memcpy(b, pairs[k].ColourA, 4);
        // The colours change slots, so they are rounded again for their new places.
        MapToRepresentableColoursInt(1, a, b, copy.ColourA, copy.ColourB);
        markUnmeasured(copy);
        copy.HEVariation = 0;
    }
    // Compacts in place and keeps the first of equal pairs, so the order survives: X, Y, X, Z
    // becomes X, Y, Z. Since kept never exceeds k, no pair is overwritten before it has been read.
    uint32_t kept = 0;
    for (uint32_t k = 0; k < made; ++k)
    {
        bool duplicate = false;
        for (uint32_t e = 0; e < kept && !duplicate; ++e)
            duplicate = std::memcmp(pairs[e].ColourA, pairs[k].ColourA, 4) == 0 &&
                        std::memcmp(pairs[e].ColourB, pairs[k].ColourB, 4) == 0;
        if (!duplicate)
        {
            if (kept != k)
                pairs[kept] = pairs[k];
            ++kept;
        }
    }
    entry.NumRepPairs = uint8_t(kept);
}

} // namespace

// The order of the list is a contract with SetUpRepStartForMode: mode 8 must be entry 0 for modes
// 9 to 11 to copy, and each of the modes 13 to 15 must directly follow the entry it copies.
uint32_t ConstructListOfNeededModes(const SearchParams* params, const RegionStats* region, uint8_t allModes,
                                    int32_t list[AMTC_MODES_PER_REGION])
{
    const bool second = params->SecondGeneration != 0;
    if (params->BitsPerPixel == 2)
    {
        const uint32_t sub = region->TwoBppSubMode;
        if (sub == 0)
        {
            for (int32_t k = 0; k < 4; ++k)
                list[k] = 8 + k;
            if (!(second && allModes))
                return 4;
            for (int32_t k = 0; k < 4; ++k)
                list[4 + k] = 12 + k;
            return 8;
        }
        // Sub-mode 2, for example, gives 8, 10, 12, 14. All four slots are written even when the
        // returned count is 2, so callers must go by the count.
        const int32_t s = sub == 1 ? 9 : sub == 2 ? 10 : 11;
        list[0] = 8;
        list[1] = s;
        list[2] = 12;
        list[3] = s + 4;
        return second && allModes ? 4 : 2;
    }
    if (params->BitsPerPixel == 4)
    {
        if (!second)
        {
            list[0] = 0;
            list[1] = 1;
            return 2;
        }
        // Engine option 4 halves the list: modes 0 to 3 instead of 0 to 7, or 0 and 1 instead of
        // 0, 1, 4 and 5.
        const bool option4 = params->EngineOption == 4;
        if (allModes)
        {
            const uint32_t n = option4 ? 4 : 8;
            for (uint32_t k = 0; k < n; ++k)
                list[k] = int32_t(k);
            return n;
        }
        static const int32_t kFour[4] = {0, 1, 4, 5};
        const uint32_t n = option4 ? 2 : 4;
        for (uint32_t k = 0; k < n; ++k)
            list[k] = kFour[k];
        return n;
    }
    fprintf_flush(stderr, "Exiting! 1bpp not yet implemented (OptimiseRegion)\n");
    list[0] = 0;
    std::abort();
}

void SetUpRepStartForMode(const SearchParams* params, RegionStats* region, uint32_t k, int32_t mode,
                          const StatsScratch* scratch, const float* weightsA, uint32_t blockRow,
                          uint32_t blockColumn)
{
    ModeReps& entry = region->Modes[k];
    switch (mode)
    {
    case 0:
    case 4:
    case 8:
    {
        // The set with the smaller box is chosen, and the window wins a tie: sizes 10 for the
        // window and 6 for the residual select the residual.
        const float e1 = SizeOfOrientedBBox(&region->WindowStats.Box);
        const float e2 = SizeOfOrientedBBox(&region->ResidualStats.Box);
        const StatsSet* start = e1 > e2 ? &region->ResidualStats : &region->WindowStats;
        // A one-colour window gives its colour; otherwise the chosen set's box is searched.
        startFrom(params, entry, &region->WindowStats, &start->Box, 0, scratch, weightsA);
        // startFrom has recorded the window statistics, so the chosen set has to be stored after
        // the call.
        entry.StartStats = start;
        break;
    }
    case 1:
    case 5:
        // The one-colour test uses the punch-through set, but the search follows the box of the
        // opaque residual.
        startFrom(params, entry, &region->PunchThroughStats, &region->OpaqueResidualStats.Box,
                  params->SecondGeneration || params->Option4bpp, scratch, weightsA);
        break;
    case 2:
    case 6:
    case 12:
        startFrom(params, entry, &region->BlockStats, &region->BlockStats.Box, 0, scratch, weightsA);
        break;
    case 9:
    case 10:
    case 11:
        // Copies the whole entry, pairs, count and StartStats included, so entry 0 must already be
        // filled.
        entry = region->Modes[0];
        break;
    case 13:
    case 14:
    case 15:
        // Needs k of at least 1. In the full 2 bpp list, entries 5, 6 and 7 copy 4, 5 and 6, so
        // all of them carry the start of mode 12.
        entry = region->Modes[k - 1];
        break;
    case 3:
    case 7:
        paletteStart(region, entry, scratch, blockRow, blockColumn);
        break;
    default:
        fprintf_flush(stderr, "Error: Unexpected mode in SetUpStandardRepStarts()!\n");
        entry.NumRepPairs = 1;
        markUnmeasured(entry.RepPairs[0]);
        entry.RepPairs[0].HEVariation = 0;
        break;
    }
    // Set last, because the copying cases bring along the Mode of their source entry.
    entry.Mode = uint8_t(mode);
}

void SetUpStandardRepStarts(const SearchParams* params, RegionStats* region, const StatsScratch* scratch,
                            const float* weightsA, uint32_t blockRow, uint32_t blockColumn)
{
    int32_t list[AMTC_MODES_PER_REGION];
    const uint32_t n = ConstructListOfNeededModes(params, region, 1, list);
    for (uint32_t k = 0; k < n; ++k)
        SetUpRepStartForMode(params, region, k, list[k], scratch, weightsA, blockRow, blockColumn);

    if (params->BitsPerPixel == 2)
    {
        static const uint32_t kFirst[4] = {9, 9, 10, 11};
        if (region->TwoBppSubMode <= 3)
            region->ChosenMode = kFirst[region->TwoBppSubMode];
    }
    else if (params->BitsPerPixel == 4)
        region->ChosenMode = uint32_t(
            region->HasTransparency && (params->SecondGeneration || params->Option4bpp) ? list[1] : list[0]);
    else
    {
        fprintf_flush(stderr, "Exiting - 1bpp not yet implemented (SetUpStandardRepStarts)!\n");
        std::abort();
    }
}
