#include "codecs/AMTCDecompress.h"

#include "codecs/AMTCUtilities.h"
#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVColour.h"
#include "codecs/RUVEVDecoder.h"

#include <cstring>

using moxtexture::Pixel32;

namespace
{

// Palette entry for a hard-transition pixel, by its offset [dy][dx] from P's
// centre and its 2-bit value. Entries: 0 P.A, 1 P.B, 2 S.A, 3 S.B, 4 Q.A,
// 5 Q.B, 6 R.A, 7 R.B. [0][0] is P's centre, which blends instead.
const unsigned char LocalPaletteMap[4][4][4] = {
    {{0, 1, 0, 1}, {0, 1, 4, 5}, {0, 1, 4, 5}, {0, 1, 4, 5}},
    {{0, 1, 6, 7}, {0, 1, 4, 7}, {0, 1, 4, 5}, {2, 1, 4, 5}},
    {{0, 1, 6, 7}, {0, 1, 6, 7}, {0, 3, 6, 5}, {2, 3, 4, 5}},
    {{0, 1, 6, 7}, {0, 3, 6, 7}, {2, 3, 6, 7}, {2, 3, 6, 5}},
};

enum GroupBlock
{
    BlockP = 0,
    BlockQ = 1,
    BlockR = 2,
    BlockS = 3,
};

struct BlockGroup
{
    uint32_t numbers[4];
    Pixel32 colourA[4];
    Pixel32 colourB[4];
    bool hardTransition;
    Pixel32 palette[8];
    int values[16][8];
    int modes[16][8];
};

void unpackGroup(const unsigned char* data, const uint32_t numbers[4], bool secondGen, int bpp,
                 BlockGroup& group)
{
    const int bw = bpp == 2 ? 8 : 4;
    const int offsets[4][2] = {{0, 0}, {bw, 0}, {0, 4}, {bw, 4}};
    for (int i = 0; i < 4; ++i)
    {
        group.numbers[i] = numbers[i];
        const moxtexture::RUVEVWord word = moxtexture::ruvevReadBlock(data, numbers[i]);
        moxtexture::unpackRUVEVColours(word.colourData, secondGen, group.colourA[i], group.colourB[i]);
        moxtexture::unpackModulations(word, offsets[i][0], offsets[i][1], group.values, group.modes,
                                      static_cast<unsigned char>(bpp));
        if (i == BlockP)
            group.hardTransition = secondGen && ((word.colourData >> 15) & 1);
    }
    if (group.hardTransition)
    {
        const int order[4] = {BlockP, BlockS, BlockQ, BlockR};
        for (int i = 0; i < 4; ++i)
        {
            group.palette[2 * i] = moxtexture::expandRUVEVColourTo8Bit(group.colourA[order[i]]);
            group.palette[2 * i + 1] = moxtexture::expandRUVEVColourTo8Bit(group.colourB[order[i]]);
        }
    }
}

unsigned char mix(int a, int b, int w)
{
    return static_cast<unsigned char>((a * 8 + (b - a) * w) >> 3);
}

} // namespace

void InterpolateColours(const Pixel32& p, const Pixel32& q, const Pixel32& r, const Pixel32& s, int, int bpp,
                        int x, int y, unsigned char* output)
{
    const int bw = bpp == 2 ? 8 : 4;
    const int wp = (bw - x) * (4 - y);
    const int wq = x * (4 - y);
    const int wr = (bw - x) * y;
    const int ws = x * y;
    const int t[4] = {
        wp * p.red + wq * q.red + wr * r.red + ws * s.red,
        wp * p.green + wq * q.green + wr * r.green + ws * s.green,
        wp * p.blue + wq * q.blue + wr * r.blue + ws * s.blue,
        wp * p.alpha + wq * q.alpha + wr * r.alpha + ws * s.alpha,
    };
    for (int c = 0; c < 3; ++c)
        output[c] =
            static_cast<unsigned char>(bpp == 2 ? (t[c] >> 2) + (t[c] >> 7) : (t[c] >> 1) + (t[c] >> 6));
    output[3] = static_cast<unsigned char>(bpp == 2 ? (t[3] >> 1) + (t[3] >> 5) : t[3] + (t[3] >> 4));
}

void GetModulationValue(int x, int y, int, int bpp, int centre, const int (*values)[8], const int (*modes)[8],
                        int* subMode, int* weight, int* punchThrough)
{
    bool punch = false;
    *subMode = modes[x][y];
    *weight = moxtexture::ruvevModulationWeight(values, modes, x, y, static_cast<unsigned char>(bpp),
                                                centre != 0, punch);
    *punchThrough = punch ? 1 : 0;
}

int Decompress(const unsigned char* compressedData, int forceTwoBlocks, int secondGenSemantics, int channels,
               int bpp, uint32_t width, uint32_t height, int wrap, int visualise, int rasterOrder,
               AMTCImage* image)
{
    if (compressedData == nullptr || image == nullptr || forceTwoBlocks != 0 || channels != 4 || wrap != 1 ||
        visualise != 0 || (bpp != 2 && bpp != 4))
        return 0;
    const uint32_t bw = bpp == 2 ? 8 : 4;
    if (width % bw != 0 || height % 4 != 0 || image->AllocWidth < width || image->AllocHeight < height)
        return 0;
    const uint32_t blocksX = width / bw;
    const uint32_t blocksY = height / 4;
    if (width != 0 && height != 0 && !rasterOrder &&
        (!moxtexture::ruvevIsPowerOfTwo(blocksX) || !moxtexture::ruvevIsPowerOfTwo(blocksY)))
        return 0;

    image->Width = width;
    image->Height = height;
    const bool secondGen = secondGenSemantics != 0;
    const uint32_t blockCount = blocksX * blocksY;
    BlockGroup group;
    bool haveGroup = false;

    for (uint32_t y = 0; y < height; ++y)
    {
        const uint32_t by = ((y + height - 2) % height) / 4;
        const uint32_t by1 = (by + 1) % blocksY;
        const bool lower = (y % 4) < 2;
        const int dy = int((y + 2) % 4);
        const int gy = int(y % 4) + (lower ? 4 : 0);
        unsigned char* row = image->Rows[y];

        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t bx = ((x + width - bw / 2) % width) / bw;
            const uint32_t bx1 = (bx + 1) % blocksX;
            uint32_t numbers[4];
            if (rasterOrder)
            {
                numbers[BlockP] = by * blocksX + bx;
                numbers[BlockQ] = by * blocksX + bx1;
                numbers[BlockR] = by1 * blocksX + bx;
                numbers[BlockS] = by1 * blocksX + bx1;
            }
            else
            {
                numbers[BlockP] = moxtexture::ruvevMortonIndex(bx, by, blocksX, blocksY);
                numbers[BlockQ] = moxtexture::ruvevMortonIndex(bx1, by, blocksX, blocksY);
                numbers[BlockR] = moxtexture::ruvevMortonIndex(bx, by1, blocksX, blocksY);
                numbers[BlockS] = moxtexture::ruvevMortonIndex(bx1, by1, blocksX, blocksY);
            }
            if (!haveGroup || std::memcmp(numbers, group.numbers, sizeof numbers) != 0)
            {
                for (uint32_t n : numbers)
                {
                    if (n >= blockCount)
                        return 0;
                }
                unpackGroup(compressedData, numbers, secondGen, bpp, group);
                haveGroup = true;
            }

            const bool right = (x % bw) < bw / 2;
            const int own = (right ? 1 : 0) + (lower ? 2 : 0);
            const int dx = int((x + bw / 2) % bw);
            const int gx = int(x % bw) + (right ? int(bw) : 0);
            const bool centre = dx == 0 && dy == 0;
            unsigned char* out = row + size_t(x) * 4;
            int subMode = 0;
            int w = 0;
            int punch = 0;

            if (!group.hardTransition)
            {
                unsigned char a[4];
                unsigned char b[4];
                InterpolateColours(group.colourA[0], group.colourA[1], group.colourA[2], group.colourA[3],
                                   channels, bpp, dx, dy, a);
                InterpolateColours(group.colourB[0], group.colourB[1], group.colourB[2], group.colourB[3],
                                   channels, bpp, dx, dy, b);
                GetModulationValue(gx, gy, channels, bpp, 0, group.values, group.modes, &subMode, &w, &punch);
                for (int c = 0; c < 4; ++c)
                    out[c] = mix(a[c], b[c], w);
                if (punch)
                {
                    out[3] = 0;
                    if (secondGen)
                        out[0] = out[1] = out[2] = 0;
                }
            }
            else if (bpp == 4 && group.modes[gx][gy] == 1 && !centre)
            {
                const Pixel32& p = group.palette[LocalPaletteMap[dy][dx][group.values[gx][gy]]];
                out[0] = p.red;
                out[1] = p.green;
                out[2] = p.blue;
                out[3] = p.alpha;
            }
            else
            {
                const Pixel32 a = moxtexture::expandRUVEVColourTo8Bit(group.colourA[own]);
                const Pixel32 b = moxtexture::expandRUVEVColourTo8Bit(group.colourB[own]);
                GetModulationValue(gx, gy, channels, bpp, 1, group.values, group.modes, &subMode, &w, &punch);
                out[0] = mix(a.red, b.red, w);
                out[1] = mix(a.green, b.green, w);
                out[2] = mix(a.blue, b.blue, w);
                out[3] = mix(a.alpha, b.alpha, w);
            }
        }
    }
    return 1;
}

int ruvev_decompress(const unsigned char* compressedData, unsigned char* output, uint32_t width,
                     uint32_t height, int secondGeneration, int is2bpp)
{
    if (compressedData == nullptr || output == nullptr)
        return 0;
    const uint32_t bw = is2bpp == 1 ? 8 : 4;
    const int bpp = is2bpp == 1 ? 2 : 4;
    const uint64_t paddedWidth = (uint64_t(width) + bw - 1) / bw * bw;
    const uint64_t paddedHeight = (uint64_t(height) + 3) / 4 * 4;
    if (paddedWidth > AMTC_MAX_IMAGE_DIM || paddedHeight > AMTC_MAX_IMAGE_DIM)
    {
        // Reported here rather than by NewImage: the raised sizes may not fit its
        // 32-bit arguments.
        fprintf_flush(stderr, "Failed to allocate a %ld*%ld image\n", long(paddedWidth), long(paddedHeight));
        return 0;
    }
    const uint32_t pw = uint32_t(paddedWidth);
    const uint32_t ph = uint32_t(paddedHeight);
    // Morton numbers of other block counts would name blocks past the data.
    if (!secondGeneration && pw != 0 && ph != 0 &&
        (!moxtexture::ruvevIsPowerOfTwo(pw / bw) || !moxtexture::ruvevIsPowerOfTwo(ph / 4)))
        return 0;
    AMTCImage* image = NewImage(pw, ph);
    if (image == nullptr)
        return 0;
    if (!Decompress(compressedData, 0, secondGeneration, 4, bpp, pw, ph, 1, 0, secondGeneration, image))
    {
        FreeImage(image);
        return 0;
    }
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(output + size_t(y) * width * 4, image->Rows[y], size_t(width) * 4);
    FreeImage(image);
    return 1;
}
