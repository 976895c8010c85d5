/*
 * Prepares images for the RUVEV representative search and lays out the compressed levels one after
 * another. RUVEVCompressTexture copies the source into one working image in R, G, B, A order,
 * compresses it, then shrinks or refills that same image for each further level. Each level goes
 * through AMTCNewMethod, which takes the size from the image's Width and Height, so these must be
 * set before the call. The output pointer moves on by the stored size of the level just written.
 * The remaining functions are small helpers for block numbering, power-of-two tests and file
 * output.
 */
#include "codecs/AMTCEngineEntry.h"

#include "codecs/AMTCRepresentativeSearch.h"
#include "codecs/AMTCUtilities.h"

#include <cstdlib>
#include <cstring>

namespace
{

const char kSourcePath[] = "Library/Source/Codecs/RUVEV/amtc/wrapper";

// Ends the process when a pthread call fails. These calls return their error code instead of
// setting errno, so rc itself goes to strerror.
void checkedMutex(int rc, const char* operation, int line)
{
    if (rc == 0)
        return;
    fprintf_flush(stderr, "%s at \"%s\":%d: %s\n", operation, kSourcePath, line, std::strerror(rc));
    std::abort();
}

// Frees the working image on every return that follows its allocation, including the failures
// between levels.
struct ImageOwner
{
    AMTCImage* image;
    ~ImageOwner() { FreeImage(image); }
};

// The smallest stored level is two blocks each way, for example 2 x 8 by 2 x 4 pixels at 2 bpp.
void minimumStoredSize(int bitsPerPixel, uint32_t* width, uint32_t* height)
{
    *width = bitsPerPixel == 4 ? 8 : 16;
    *height = bitsPerPixel == 1 ? 16 : 8;
}

// Each block takes 8 bytes whatever its pixel count: 16 x 8 pixels at 2 bpp are 128 / 32 = 4
// blocks, or 32 bytes. The division is exact for levels that AMTCNewMethod accepted, as it refuses
// partial blocks.
uint64_t levelBytes(int bitsPerPixel, uint64_t width, uint64_t height)
{
    const uint64_t pixelsPerBlock = bitsPerPixel == 4 ? 16 : bitsPerPixel == 2 ? 32 : 64;
    return width * height / pixelsPerBlock * 8;
}

} // namespace

int AMTCNewMethod(AMTCImage* image, int engineOption, int bitsPerPixel, int generation, int linearOrder,
                  uint8_t quality, int option4bpp, void* output, CompressionProgress* progress,
                  uint32_t threadLimit, const SearchHooks* hooks)
{
    if (output == nullptr || image == nullptr)
        return 1;
    // The engine's mode list knows only 2 and 4 bpp; anything else would end
    // the process inside the search.
    if (bitsPerPixel != 2 && bitsPerPixel != 4)
        return 1;
    const uint32_t bw = bitsPerPixel == 2 ? 8 : 4;
    const uint32_t bh = 4;
    if (image->Width % bw != 0 || image->Height % bh != 0)
        return 1;
    const uint32_t across = image->Width / bw;
    const uint32_t down = image->Height / bh;
    // Twiddled numbers run without gaps only when both block counts are powers of two, so other
    // grids fall back to raster order even if the caller did not ask for it.
    const uint32_t linear = (linearOrder || !ValIsPOW2(across) || !ValIsPOW2(down)) ? 1 : 0;
    std::memset(output, 0, size_t(across) * down * 8);
    const int ok = SearchForImageRepresentatives(image, uint8_t(engineOption), uint32_t(bitsPerPixel),
                                                 generation == 1 ? 1 : 0, static_cast<uint8_t*>(output), linear,
                                                 quality, uint8_t(option4bpp), progress, threadLimit, hooks);
    // The search reports success as nonzero, while this function and its callers use 0 for
    // success.
    return ok ? 0 : 1;
}

int RUVEVCompressTexture(const void* source, int rgbaOrder, int32_t width, uint32_t height, uint32_t rowStride,
                         void* output, uint8_t quality, int mipMode, int /*unused9*/, int option4bpp,
                         int engineOption, int bitsPerPixel, int generation, int /*unused14*/, int linearOrder,
                         int mipTint, CompressionProgress** progress, uint32_t threadLimit)
{
    const uint8_t q = quality > 6 ? 6 : quality;
    // The record is reset before the arguments are checked, so a call that then fails has still
    // cleared it.
    if (progress != nullptr && *progress != nullptr)
    {
        CompressionProgress* p = *progress;
        checkedMutex(pthread_mutex_lock(&p->Mutex), "lock mutex", 2264);
        p->Done = 0;
        p->Total = 0;
        // A full chain costs 1 + 1/4 + 1/16 + ... of the top level's work, which approaches 4/3.
        p->WorkScale = mipMode != 0 ? 4.0f / 3.0f : 1.0f;
        checkedMutex(pthread_mutex_unlock(&p->Mutex), "unlock mutex", 2280);
    }
    if (source == nullptr || output == nullptr || width < 0)
        return 1;
    const uint32_t w0 = uint32_t(width);

    // Counts the halvings that bring the longer side to 1: 256 x 64 gives 8 levels below the top.
    // The 64-bit shift keeps the comparison valid for every 32-bit side.
    uint32_t levels = 0;
    if (mipMode != 0 && ValIsPOW2(w0) && ValIsPOW2(height))
        while ((uint64_t(1) << levels) < (w0 > height ? w0 : height))
            ++levels;
    else
        mipMode = 0;

    uint32_t minW = 0, minH = 0;
    minimumStoredSize(bitsPerPixel, &minW, &minH);
    uint32_t allocW = w0, allocH = height;
    // A level already at the smallest size is doubled in place before it is halved, so the buffer
    // needs room for twice that size each way.
    if (levels > 0)
    {
        allocW = allocW > 2 * minW ? allocW : 2 * minW;
        allocH = allocH > 2 * minH ? allocH : 2 * minH;
    }
    ImageOwner owner{NewImage(allocW, allocH)};
    AMTCImage* image = owner.image;
    if (image == nullptr)
    {
        fprintf_flush(stderr, "Out of memory!\n");
        return 1;
    }
    image->Width = w0;
    image->Height = height;

    const unsigned char* src = static_cast<const unsigned char*>(source);
    const size_t packedRow = size_t(w0) * 4;
    for (uint32_t y = 0; y < height; ++y)
    {
        unsigned char* out = image->Rows[y];
        for (uint32_t x = 0; x < w0; ++x)
        {
            const unsigned char* px = src + 4 * size_t(x);
            out[4 * x + 0] = rgbaOrder ? px[0] : px[2];
            out[4 * x + 1] = px[1];
            out[4 * x + 2] = rgbaOrder ? px[2] : px[0];
            out[4 * x + 3] = px[3];
        }
        // After this loop src stands behind the last top-level row, stride padding included.
        // Supplied levels are read from there.
        src += rowStride != 0 ? rowStride : packedRow;
    }

    unsigned char* blocks = static_cast<unsigned char*>(output);
    if (AMTCNewMethod(image, engineOption, bitsPerPixel, generation, linearOrder, q, option4bpp, blocks, nullptr,
                      threadLimit) != 0)
        return 1;

    uint32_t w = w0, h = height;
    for (uint32_t i = 1; i <= levels; ++i)
    {
        // w and h still hold the previous level's stored size here, so this must come before they
        // change.
        blocks += levelBytes(bitsPerPixel, w, h);
        // Doubling a side at its minimum makes the halving below land on the minimum again. An 8 x
        // 8 level at 4 bpp becomes 16 x 16, and filtering it leaves the 4 x 4 level repeated twice
        // each way.
        if (w == minW)
        {
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(image->Rows[y] + 4 * size_t(w), image->Rows[y], 4 * size_t(w));
            w *= 2;
        }
        if (h == minH)
        {
            // w is already doubled if the columns were repeated, so whole rows are copied with
            // both halves in them.
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(image->Rows[y + h], image->Rows[y], 4 * size_t(w));
            h *= 2;
        }
        w /= 2;
        h /= 2;
        if (mipTint)
        {
            // v runs from 1 to 7 and its three bits switch red, green and blue: level 1 is red,
            // level 3 yellow, level 7 white, and level 8 is red again.
            const uint32_t v = ((i - 1) % 7) + 1;
            const unsigned char tint[4] = {uint8_t(v & 1 ? 255 : 0), uint8_t(v & 2 ? 255 : 0),
                                           uint8_t(v & 4 ? 255 : 0), 255};
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    std::memcpy(image->Rows[y] + 4 * size_t(x), tint, 4);
        }
        else if (mipMode == 1)
        {
            // The filter works in place: a pixel is written at (y, x) from rows 2y, 2y + 1 and
            // columns 2x, 2x + 1, so no source is overwritten before its last use. Adding 2 rounds
            // to nearest: 10, 11, 11, 11 sum to 43 and give 45 >> 2 = 11.
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                {
                    const unsigned char* a = image->Rows[2 * y] + 8 * size_t(x);
                    const unsigned char* b = image->Rows[2 * y + 1] + 8 * size_t(x);
                    unsigned char* out = image->Rows[y] + 4 * size_t(x);
                    for (int c = 0; c < 4; ++c)
                        out[c] = uint8_t((a[c] + a[4 + c] + b[c] + b[4 + c] + 2) >> 2);
                }
        }
        else
        {
            // Supplied levels follow each other packed, in the top level's
            // byte order.
            for (uint32_t y = 0; y < h; ++y)
            {
                // w and h never fall below the smallest stored size, so the source must hold the
                // small levels at that size too.
                unsigned char* out = image->Rows[y];
                for (uint32_t x = 0; x < w; ++x, src += 4)
                {
                    out[4 * x + 0] = rgbaOrder ? src[0] : src[2];
                    out[4 * x + 1] = src[1];
                    out[4 * x + 2] = rgbaOrder ? src[2] : src[0];
                    out[4 * x + 3] = src[3];
                }
            }
        }
        image->Width = w;
        image->Height = h;
        if (AMTCNewMethod(image, engineOption, bitsPerPixel, generation, linearOrder, q, option4bpp, blocks,
                          nullptr, threadLimit) != 0)
            return 1;
    }
    return 0;
}

int ruvev_compress(const void* source, void* output, int32_t width, uint32_t height, int generation,
                   uint8_t quality, int bitDepth, int /*unused*/, uint32_t threadLimit)
{
    return RUVEVCompressTexture(source, 1, width, height, 0, output, quality, 0, 0, 0, 4, bitDepth == 1 ? 2 : 4,
                                generation, 0, generation == 1 ? 1 : 0, 0, nullptr, threadLimit);
}

uint32_t TwiddleUV(uint32_t height, uint32_t width, uint32_t y, uint32_t x, int linear)
{
    if (linear)
        return y * width + x;
    const uint32_t smaller = height < width ? height : width;
    uint32_t index = 0;
    uint32_t bits = 0;
    // Interleaves as many bits as the smaller side has. With height 4 and width 8, block (y 3, x
    // 5) gets 7 from two bits of each, and the rest of x, 5 >> 2 = 1, adds 1 << 4, giving 23.
    while (bits < 32 && (uint64_t(1) << bits) < smaller)
    {
        index |= ((y >> bits) & 1u) << (2 * bits);
        index |= ((x >> bits) & 1u) << (2 * bits + 1);
        ++bits;
    }
    const uint32_t longer = height < width ? x : y;
    // With 16 bits taken from each coordinate the index is full, and a shift by 32 would be
    // undefined.
    if (bits < 16)
        index |= (longer >> bits) << (2 * bits);
    return index;
}

int ValIsPOW2(uint32_t value)
{
    // value & (value - 1) clears the lowest set bit, so only a single-bit value leaves 0: 8 & 7 =
    // 0, but 6 & 5 = 4. Zero would pass too and is ruled out first.
    return value != 0 && (value & (value - 1)) == 0 ? 1 : 0;
}

void WriteU32(uint32_t value, FILE* stream)
{
    if (std::fwrite(&value, 1, 4, stream) < 4)
        fprintf_flush(stderr, "Warning! Write failed  WriteU32\n");
}
