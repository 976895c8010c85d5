/*
 * Sets up the geometry of a search and maps between blocks, their windows and the image.
 * InitSearchParams must run first, since the window functions rely on the block and window sizes
 * it stores. A window starts half a block before its block and wraps around the image edges, and
 * GatherWindow uses the row and column mappings to copy one into the scratch space.
 */
#include "codecs/AMTCEngineRecords.h"

#include <cstring>

bool InitSearchParams(SearchParams* params, uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                      uint8_t engineOption, uint8_t secondGeneration, uint8_t option4bpp)
{
    uint8_t bw = 0;
    uint8_t bh = 0;
    switch (bitsPerPixel)
    {
    case 4: bw = 4; bh = 4; break;
    case 2: bw = 8; bh = 4; break;
    case 1: bw = 8; bh = 8; break;
    default: return false;
    }
    params->EngineOption = engineOption;
    params->BitsPerPixel = uint8_t(bitsPerPixel);
    params->BlockWidth = bw;
    params->BlockHeight = bh;
    // Half a block on either side plus one extra row and column at the far end: a 4-pixel block at
    // 0 has a window from -2 to 6.
    params->WindowWidth = uint8_t(2 * bw + 1);
    params->WindowHeight = uint8_t(2 * bh + 1);
    params->SecondGeneration = secondGeneration ? 1 : 0;
    params->BlocksHigh = height / bh;
    params->BlocksWide = width / bw;
    params->Option4bpp = bitsPerPixel == 4 ? option4bpp : 0;
    return true;
}

namespace
{

// (first + k) modulo size for a first coordinate that may lie up to one
// block before the image.
uint32_t wrapped(int64_t coordinate, uint32_t size)
{
    // The remainder takes the sign of the coordinate, so -2 in a size of 16 stays -2 and needs the
    // size added to give 14. An image smaller than the window simply repeats.
    const int64_t m = coordinate % int64_t(size);
    return uint32_t(m < 0 ? m + size : m);
}

} // namespace

uint32_t WindowImageColumn(const SearchParams* params, uint32_t blockColumn, uint32_t j, uint32_t width)
{
    const int64_t bw = params->BlockWidth;
    return wrapped(int64_t(blockColumn) * bw + bw / 2 - bw + j, width);
}

uint32_t WindowImageRow(const SearchParams* params, uint32_t blockRow, uint32_t i, uint32_t height)
{
    const int64_t bh = params->BlockHeight;
    return wrapped(int64_t(blockRow) * bh + bh / 2 - bh + i, height);
}

bool WindowPixelIsOwn(const SearchParams* params, uint32_t i, uint32_t j)
{
    const uint32_t bw = params->BlockWidth;
    const uint32_t bh = params->BlockHeight;
    // In a 4 x 4 block's 9 x 9 window the own pixels are rows and columns 2 to 5.
    return i >= bh / 2 && i < 3 * bh / 2 && j >= bw / 2 && j < 3 * bw / 2;
}

void GatherWindow(const AMTCImage* image, const SearchParams* params, uint32_t blockRow, uint32_t blockColumn,
                  StatsScratch* scratch)
{
    const uint32_t ww = params->WindowWidth;
    const uint32_t wh = params->WindowHeight;
    for (uint32_t i = 0; i < wh; ++i)
    {
        const unsigned char* row = image->Rows[WindowImageRow(params, blockRow, i, image->Height)];
        // Pixels are packed at the actual window width, not the largest one, so readers must index
        // with i * WindowWidth + j. At 4 bpp the block's first pixel is 2 * 9 + 2 = 20.
        for (uint32_t j = 0; j < ww; ++j)
            std::memcpy(scratch->WindowPixels[i * ww + j],
                        row + 4 * size_t(WindowImageColumn(params, blockColumn, j, image->Width)), 4);
    }
}

ModeReps* ChosenModeReps(RegionStats* region)
{
    for (ModeReps& m : region->Modes)
        if (m.Mode == region->ChosenMode)
            return &m;
    return nullptr;
}
