/*
 * Turns RUVEV block data into 8-bit pixels. Both decoding entry points check their arguments,
 * describe the input as a RUVEVSurface and the destination as a RUVEVTarget, and leave the pixel
 * work to decodeRUVEVSurface. They differ in the destination: one writes through an image's row
 * table, the other into a flat buffer that may end inside a block. InterpolateColours and
 * GetModulationValue are not on that path; they give the blended colour and the modulation weight
 * of a single position.
 */
#include "codecs/AMTCDecompress.h"

#include "codecs/AMTCUtilities.h"
#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVDecoder.h"
#include "codecs/RUVEVSurfaceDecoder.h"

using moxtexture::Pixel32;

void InterpolateColours(const Pixel32& p, const Pixel32& q, const Pixel32& r, const Pixel32& s, int, int bpp,
                        int x, int y, unsigned char* output)
{
    const int bw = bpp == 2 ? 8 : 4;
    // The four weights sum to bw * 4, which is 32 at 2 bpp and 16 at 4 bpp, so each total in t is
    // a colour scaled by that factor. The shifts below take the factor out again.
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
    // Widens 5 bits to 8 by adding the top bits again at the bottom. With all inputs at 31, 2 bpp
    // gives t = 992 and 4 bpp gives t = 496, and both end as 248 + 7 = 255.
    for (int c = 0; c < 3; ++c)
        output[c] =
            static_cast<unsigned char>(bpp == 2 ? (t[c] >> 2) + (t[c] >> 7) : (t[c] >> 1) + (t[c] >> 6));
    // Alpha has 4 bits, hence the other shifts: 15 everywhere totals 480 or 240, and both end as
    // 240 + 15 = 255.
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
    // Raster order takes any block counts, and an image with a zero side has no blocks to number,
    // so neither needs the power-of-two test.
    if (width != 0 && height != 0 && !rasterOrder &&
        (!moxtexture::ruvevIsPowerOfTwo(blocksX) || !moxtexture::ruvevIsPowerOfTwo(blocksY)))
        return 0;

    // Set only after every check, so a refused call leaves the image's size as it was.
    image->Width = width;
    image->Height = height;
    const moxtexture::RUVEVSurface surface{compressedData,          blocksX,         blocksY, bpp == 2,
                                           secondGenSemantics != 0, rasterOrder == 0};
    const moxtexture::RUVEVTarget target{nullptr, 0, image->Rows, width, height};
    return moxtexture::decodeRUVEVSurface(surface, target, 1) ? 1 : 0;
}

int ruvev_decompress(const unsigned char* compressedData, unsigned char* output, uint32_t width,
                     uint32_t height, int secondGeneration, int is2bpp, unsigned int maxThreads)
{
    if (compressedData == nullptr || output == nullptr)
        return 0;
    const uint32_t bw = is2bpp == 1 ? 8 : 4;
    // Rounded up in 64 bits, so that a width near the uint32_t limit cannot wrap to a small number
    // and pass the size test. A width of 10 at 2 bpp pads to 16.
    const uint64_t paddedWidth = (uint64_t(width) + bw - 1) / bw * bw;
    const uint64_t paddedHeight = (uint64_t(height) + 3) / 4 * 4;
    if (paddedWidth > AMTC_MAX_IMAGE_DIM || paddedHeight > AMTC_MAX_IMAGE_DIM)
    {
        // The working-image limits of the engine still bound what is decoded.
        fprintf_flush(stderr, "Failed to allocate a %ld*%ld image\n", long(paddedWidth), long(paddedHeight));
        return 0;
    }
    const uint32_t pw = uint32_t(paddedWidth);
    const uint32_t ph = uint32_t(paddedHeight);
    // Morton numbers of other block counts would name blocks past the data.
    if (!secondGeneration && pw != 0 && ph != 0 &&
        (!moxtexture::ruvevIsPowerOfTwo(pw / bw) || !moxtexture::ruvevIsPowerOfTwo(ph / 4)))
        return 0;
    // An empty surface counts as success, with nothing written.
    if (pw == 0 || ph == 0)
        return 1;
    // Decoded straight into the caller's rows: the partial blocks at the right
    // and bottom edges are simply not written past width and height.
    const moxtexture::RUVEVSurface surface{
        compressedData, pw / bw, ph / 4, is2bpp == 1, secondGeneration != 0, secondGeneration == 0};
    const moxtexture::RUVEVTarget target{output, size_t(width) * 4, nullptr, width, height};
    return moxtexture::decodeRUVEVSurface(surface, target, maxThreads) ? 1 : 0;
}
