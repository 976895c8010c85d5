#include "codecs/AMTCSingleColour.h"

#include <vector>

namespace
{

// How the tables are made. For a target value v and an option of B weight w
// (in eighths), a pair (a, b) of storable levels decodes to
// (a (8 - w) + b w) >> 3, as the decoder blends, and costs the squared
// difference to v. Each option keeps the cheapest pair of its family:
//  - option 0 (w 0): a any A level that has a B level above it, b the
//    lowest such B level; the first a wins a tie;
//  - option 4 (w 8): b any B level that has an A level below it, a the
//    highest such A level; the first b wins a tie;
//  - options 1 .. 3: a < b with no level of the channel's finest grid
//    between them (the 5-bit levels for colour, multiples of 17 for alpha);
//  - options 5 .. 7 (variant 1): a < b with at most one grid level between;
//  - options 8 .. 10 (variant 2): any a < b.
// Options 1 .. 10 break ties by the narrower pair, then the lower a. An
// option whose family is empty is {255, 0, 255}; errors are capped at 255.

std::vector<int> colourLevels(int bits)
{
    std::vector<int> levels;
    for (int v = 0; v < (1 << bits); ++v)
    {
        const int v5 = bits == 5 ? v : bits == 4 ? ((v << 1) | (v >> 3)) : ((v << 2) | (v >> 1));
        levels.push_back((v5 << 3) | (v5 >> 2));
    }
    return levels;
}

std::vector<int> alphaLevels(int first, int last)
{
    std::vector<int> levels;
    for (int v = first; v <= last; v += 34)
        levels.push_back(v);
    return levels;
}

const std::vector<int> kAlphaSet0 = {0, 34, 68, 102, 136, 170, 204, 238, 255};

struct LevelSets
{
    std::vector<int> a;
    std::vector<int> b;
    std::vector<int> grid;
};

int gridLevelsBetween(const std::vector<int>& grid, int a, int b)
{
    int n = 0;
    for (int g : grid)
        if (g > a && g < b)
            ++n;
    return n;
}

void fillOption(uint8_t option[3], bool found, int error, int a, int b)
{
    if (!found)
    {
        option[0] = 255;
        option[1] = 0;
        option[2] = 255;
        return;
    }
    option[0] = uint8_t(error > 255 ? 255 : error);
    option[1] = uint8_t(a);
    option[2] = uint8_t(b);
}

int decodedError(int v, int a, int b, int w)
{
    const int x = (a * (8 - w) + b * w) >> 3;
    return (x - v) * (x - v);
}

void makeTable(const LevelSets& sets, AMTCBestMatchRow table[256])
{
    static const int kWeights[AMTC_BEST_MATCH_OPTIONS] = {0, 3, 4, 5, 8, 3, 4, 5, 3, 4, 5};
    for (int v = 0; v < 256; ++v)
    {
        AMTCBestMatchRow& row = table[v];
        for (int o = 0; o < AMTC_BEST_MATCH_OPTIONS; ++o)
        {
            const int w = kWeights[o];
            bool found = false;
            int bestError = 0;
            int bestA = 0;
            int bestB = 0;
            if (o == 0)
            {
                for (int a : sets.a)
                    for (int b : sets.b)
                        if (b > a)
                        {
                            const int e = decodedError(v, a, b, w);
                            if (!found || e < bestError)
                            {
                                found = true;
                                bestError = e;
                                bestA = a;
                                bestB = b;
                            }
                            break;
                        }
            }
            else if (o == 4)
            {
                for (int b : sets.b)
                    for (auto it = sets.a.rbegin(); it != sets.a.rend(); ++it)
                        if (*it < b)
                        {
                            const int e = decodedError(v, *it, b, w);
                            if (!found || e < bestError)
                            {
                                found = true;
                                bestError = e;
                                bestA = *it;
                                bestB = b;
                            }
                            break;
                        }
            }
            else
            {
                const bool limited = o <= 7;
                const int maxBetween = o <= 3 ? 0 : 1;
                for (int a : sets.a)
                    for (int b : sets.b)
                    {
                        if (b <= a || (limited && gridLevelsBetween(sets.grid, a, b) > maxBetween))
                            continue;
                        const int e = decodedError(v, a, b, w);
                        const bool better = !found || e < bestError ||
                                            (e == bestError && (b - a < bestB - bestA ||
                                                                (b - a == bestB - bestA && a < bestA)));
                        if (better)
                        {
                            found = true;
                            bestError = e;
                            bestA = a;
                            bestB = b;
                        }
                    }
            }
            fillOption(row.Options[o], found, bestError, bestA, bestB);
        }
    }
}

AMTCBestMatchTables* buildTables()
{
    auto* t = new AMTCBestMatchTables;
    const std::vector<int> l5 = colourLevels(5);
    const std::vector<int> l4 = colourLevels(4);
    const std::vector<int> l3 = colourLevels(3);
    std::vector<int> alphaGrid;
    for (int v = 0; v <= 255; v += 17)
        alphaGrid.push_back(v);
    makeTable({l5, l5, l5}, t->BestMatches_RGB_5_5);
    makeTable({l4, l5, l5}, t->BestMatches_RGB_4_5);
    makeTable({l4, l4, l5}, t->BestMatches_RGB_4_4);
    makeTable({l3, l4, l5}, t->BestMatches_RGB_3_4);
    makeTable({l3, l5, l5}, t->BestMatches_RGB_3_5);
    makeTable({kAlphaSet0, kAlphaSet0, alphaGrid}, t->BestMatches_Alpha_TC1_3_3);
    makeTable({alphaLevels(0, 238), alphaLevels(17, 255), alphaGrid}, t->BestMatches_Alpha_TC2_3_3);
    for (auto& option : t->FullAlphaBlends.Options)
    {
        option[0] = 0;
        option[1] = 255;
        option[2] = 255;
    }
    return t;
}

int summedError(const AMTCBestMatchRow* const rows[4], int option)
{
    int e = 0;
    for (int c = 0; c < 4; ++c)
        e += rows[c]->Options[option][0];
    return e;
}

int spread(const AMTCBestMatchRow* const rows[4], int option)
{
    int s = 0;
    for (int c = 0; c < 4; ++c)
    {
        const int d = int(rows[c]->Options[option][2]) - int(rows[c]->Options[option][1]);
        s += d * d;
    }
    return s;
}

} // namespace

const AMTCBestMatchTables& GetBestMatchTables()
{
    // Built once and kept for the life of the process.
    static const AMTCBestMatchTables* tables = buildTables();
    return *tables;
}

int SelectBestGivenTables(const AMTCBestMatchRow* red, const AMTCBestMatchRow* green,
                          const AMTCBestMatchRow* blue, const AMTCBestMatchRow* alpha, int punchThrough,
                          int variant, uint8_t colourA[4], uint8_t colourB[4])
{
    const AMTCBestMatchRow* const rows[4] = {red, green, blue, alpha};
    const int e0 = summedError(rows, 0);
    const int e4 = summedError(rows, 4);
    int option = e0 < e4 ? 0 : 4;
    int index = e0 < e4 ? 0 : 3;
    const int c = e0 < e4 ? e0 : e4;
    if (punchThrough)
    {
        if (summedError(rows, 2) < c)
        {
            option = 2;
            index = 1;
        }
    }
    else
    {
        const int e1 = summedError(rows, 1);
        const int e3 = summedError(rows, 3);
        if (e1 >= c && e3 >= c)
        {
        }
        else if (e1 < e3 || (e1 == e3 && spread(rows, 1) < spread(rows, 3)))
        {
            option = 1;
            index = 1;
        }
        else
        {
            option = 3;
            index = 2;
        }
    }
    if (variant != 0 && option >= 1 && option <= 3)
        option += variant == 1 ? 4 : 7;
    for (int ch = 0; ch < 4; ++ch)
    {
        colourA[ch] = rows[ch]->Options[option][1];
        colourB[ch] = rows[ch]->Options[option][2];
    }
    return index;
}

void GetSingleColourBestMatchReps(const uint8_t target[4], int punchThrough, int secondGeneration, int variant,
                                  uint8_t colourA[4], uint8_t colourB[4], uint8_t format[4])
{
    const AMTCBestMatchTables& t = GetBestMatchTables();
    format[0] = 1;
    format[1] = 1;
    format[2] = 0;
    if (target[3] >= 248)
    {
        format[3] = 1;
        SelectBestGivenTables(&t.BestMatches_RGB_5_5[target[0]], &t.BestMatches_RGB_5_5[target[1]],
                              &t.BestMatches_RGB_4_5[target[2]], &t.FullAlphaBlends, punchThrough, variant, colourA,
                              colourB);
        return;
    }
    const AMTCBestMatchRow* r = &t.BestMatches_RGB_4_4[target[0]];
    const AMTCBestMatchRow* g = &t.BestMatches_RGB_4_4[target[1]];
    const AMTCBestMatchRow* b = &t.BestMatches_RGB_3_4[target[2]];
    if (secondGeneration)
    {
        format[3] = 0;
        SelectBestGivenTables(r, g, b, &t.BestMatches_Alpha_TC2_3_3[target[3]], punchThrough, variant, colourA,
                              colourB);
        return;
    }
    const AMTCBestMatchRow* a = &t.BestMatches_Alpha_TC1_3_3[target[3]];
    format[3] = 1;
    SelectBestGivenTables(r, g, b, a, punchThrough, variant, colourA, colourB);
    if (colourB[3] == 255)
    {
        // Colour B must take the opaque form while A stays translucent.
        SelectBestGivenTables(&t.BestMatches_RGB_4_5[target[0]], &t.BestMatches_RGB_4_5[target[1]],
                              &t.BestMatches_RGB_3_5[target[2]], a, punchThrough, variant, colourA, colourB);
        for (int i = 0; i < 4; ++i)
            format[i] = 0;
        colourB[3] = 255;
    }
}
