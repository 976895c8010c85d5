/*
 * Checks the records the search works on: block and window sizes for three bit depths, the copying
 * of a window out of an image, and the lookup of the chosen mode's entry. In the geometry and
 * window tests InitSearchParams has to come first, because the sizes it stores steer
 * WindowPixelIsOwn and GatherWindow. The lookup test needs no parameters, just a filled
 * RegionStats.
 */
#include "codecs/AMTCEngineRecords.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(AmtcRecords, BlockAndWindowGeometry)
{
    struct Case
    {
        uint32_t bpp;
        uint8_t bw, bh, ww, wh;
        uint32_t firstOwnRow, endOwnRow, firstOwnColumn, endOwnColumn;
    };
    // Own rows and columns are half-open ranges. At 4 bpp rows and columns 2 to 5 of the 9 x 9
    // window belong to the block, which leaves a margin of two pixels before it and three after.
    const Case cases[] = {
        {4, 4, 4, 9, 9, 2, 6, 2, 6},
        {2, 8, 4, 17, 9, 2, 6, 4, 12},
        {1, 8, 8, 17, 17, 4, 12, 4, 12},
    };
    for (const Case& c : cases)
    {
        SearchParams p;
        ASSERT_TRUE(InitSearchParams(&p, c.bpp, 64, 32, 4, 1, 1));
        EXPECT_EQ(p.BlockWidth, c.bw);
        EXPECT_EQ(p.BlockHeight, c.bh);
        EXPECT_EQ(p.WindowWidth, c.ww);
        EXPECT_EQ(p.WindowHeight, c.wh);
        EXPECT_EQ(p.BlocksWide, 64u / c.bw);
        EXPECT_EQ(p.BlocksHigh, 32u / c.bh);
        // The option is passed as 1 in all three cases but is kept at 4 bpp alone.
        EXPECT_EQ(p.Option4bpp, c.bpp == 4 ? 1 : 0);
        for (uint32_t i = 0; i < c.wh; ++i)
            for (uint32_t j = 0; j < c.ww; ++j)
                EXPECT_EQ(WindowPixelIsOwn(&p, i, j),
                          i >= c.firstOwnRow && i < c.endOwnRow && j >= c.firstOwnColumn && j < c.endOwnColumn)
                    << c.bpp << " " << i << " " << j;
    }
    SearchParams p;
    EXPECT_FALSE(InitSearchParams(&p, 3, 64, 64, 4, 0, 0));
}

TEST(AmtcRecords, WindowsWrapAroundTheImage)
{
    // Pixel (x, y) holds x and y; a 4 bpp window of block (0, 0) starts two
    // pixels before the image on both axes.
    AMTCImage* image = NewImage(16, 8);
    ASSERT_NE(image, nullptr);
    image->Width = 16;
    image->Height = 8;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
        {
            const uint8_t px[4] = {uint8_t(x), uint8_t(y), 0, 255};
            std::memcpy(image->Rows[y] + 4 * x, px, 4);
        }
    SearchParams p;
    ASSERT_TRUE(InitSearchParams(&p, 4, 16, 8, 4, 0, 0));
    StatsScratch s;
    GatherWindow(image, &p, 0, 0, &s);
    EXPECT_EQ(s.WindowPixels[0][0], 14);
    EXPECT_EQ(s.WindowPixels[0][1], 6);
    EXPECT_EQ(s.WindowPixels[2 * 9 + 2][0], 0); // the block's first pixel
    EXPECT_EQ(s.WindowPixels[2 * 9 + 2][1], 0);
    // The block row comes before the column. The window's last pixel is column 3 * 4 - 2 + 8 = 18
    // and row 1 * 4 - 2 + 8 = 10.
    GatherWindow(image, &p, 1, 3, &s);
    EXPECT_EQ(s.WindowPixels[8 * 9 + 8][0], 2); // column 18 wraps to 2
    EXPECT_EQ(s.WindowPixels[8 * 9 + 8][1], 2); // row 10 wraps to 2
    FreeImage(image);
}

TEST(AmtcRecords, ChosenEntryIsFoundByMode)
{
    RegionStats r{};
    for (uint8_t k = 0; k < 8; ++k)
        r.Modes[k].Mode = uint8_t(k < 4 ? k : 0);
    r.ChosenMode = 2;
    EXPECT_EQ(ChosenModeReps(&r), &r.Modes[2]);
    // Entries 0 and 4 to 7 all hold mode 0, so the lookup must stop at the first match.
    r.ChosenMode = 0;
    EXPECT_EQ(ChosenModeReps(&r), &r.Modes[0]);
    r.ChosenMode = 9;
    EXPECT_EQ(ChosenModeReps(&r), nullptr);
}
