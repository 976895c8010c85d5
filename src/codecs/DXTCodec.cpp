/*
 * Compresses RGBA surfaces into BC1 to BC5 blocks and expands them again, block row by block row.
 * Both entry points work out the result size first, return it alone when a pointer is null, and
 * give 0 on failure. Sizes that are not multiples of 4 pass through a temporary buffer of whole
 * blocks: padded before encoding, cropped after decoding. The per-block helpers can therefore
 * always handle 16 full pixels.
 */
#include "codecs/DXTCodec.h"

#include "codecs/DXTBlockBytes.h"
#include "codecs/DXTChannelBlock.h"
#include "codecs/DXTColourBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace moxtexture
{
namespace
{

// Depends on the order of the enum values. A format let through by mistake would be encoded by the
// BC5 default case of encodeBlock().
bool handled(LumakitPixelFormat format)
{
    return format >= LPF_BC1 && format <= LPF_BC5;
}

unsigned blockBytes(LumakitPixelFormat format)
{
    return format == LPF_BC1 || format == LPF_BC4 ? 8 : 16;
}

unsigned decodedPixelBytes(LumakitPixelFormat format)
{
    return format == LPF_BC4 ? 1 : format == LPF_BC5 ? 2 : 4;
}

uint64_t roundUp4(unsigned v)
{
    // Widening before the addition keeps widths near 2^32 from wrapping; 5 becomes 8 and 0 stays
    // 0.
    return (uint64_t(v) + 3) & ~uint64_t(3);
}

// Byte counts are worked out in 64 bits; one that does not fit the 32-bit result
// is a failure rather than a wrapped size.
unsigned fitOrZero(uint64_t bytes)
{
    return bytes > std::numeric_limits<unsigned>::max() ? 0u : unsigned(bytes);
}

// Copies a surface into a buffer of whole blocks. An added column x takes
// column max(0, x - (W - width)) of its row and an added row y row
// max(0, y - (H - height)): the last columns and rows repeat, and surfaces
// narrower than the padding repeat their first column or row instead of
// reading before the surface.
std::vector<unsigned char> padSurface(const unsigned char* src, unsigned width, unsigned height, size_t W,
                                      size_t H)
{
    std::vector<unsigned char> padded(W * H * 4);
    for (size_t y = 0; y < H; ++y)
    {
        // For height 5 and H 8 the added rows 5, 6 and 7 copy rows 2, 3 and 4. For height 1 and H
        // 4 the added rows would copy negative ones, so they are held at row 0.
        const size_t sy = y < height ? y : size_t(std::max<int64_t>(0, int64_t(y) - int64_t(H - height)));
        unsigned char* row = padded.data() + y * W * 4;
        std::memcpy(row, src + sy * width * 4, size_t(width) * 4);
        for (size_t x = width; x < W; ++x)
        {
            // sx is at most width - 1, so the copy reads only columns already filled from the
            // source. The surface must have at least one column and one row.
            const size_t sx = size_t(std::max<int64_t>(0, int64_t(x) - int64_t(W - width)));
            std::memcpy(row + x * 4, row + sx * 4, 4);
        }
    }
    return padded;
}

void encodeBlock(const unsigned int* pixels, unsigned char* out, unsigned stride, LumakitPixelFormat format,
                 bool signedData)
{
    unsigned int* block = reinterpret_cast<unsigned int*>(out);
    unsigned int* second = reinterpret_cast<unsigned int*>(out + 8);
    switch (format)
    {
    case LPF_BC1:
        CompressColourData(pixels, block, stride, true);
        break;
    case LPF_DXT2:
    case LPF_DXT3:
    {
        const unsigned char* base = reinterpret_cast<const unsigned char*>(pixels);
        uint64_t bits = 0;
        // Keeps the top four bits of each alpha byte, first pixel in the lowest bits: 0x8C is
        // stored as 8, which decodes to 136.
        for (int i = 0; i < 16; ++i)
            bits |= uint64_t(base[4 * (size_t(i / 4) * stride + i % 4) + 3] >> 4) << (4 * i);
        dxt::writeLE64(out, bits);
        CompressColourData(pixels, second, stride, false);
        break;
    }
    case LPF_DXT4:
    case LPF_DXT5:
        // Alpha is encoded as unsigned whatever signedData says, and decodeBlock() reads it the
        // same way.
        StoreInterpolatedChannel(pixels, block, stride, LCN_Alpha, false);
        CompressColourData(pixels, second, stride, false);
        break;
    case LPF_BC4:
        StoreInterpolatedChannel(pixels, block, stride, LCN_Red, signedData);
        break;
    default: // LPF_BC5
        StoreInterpolatedChannel(pixels, block, stride, LCN_Red, signedData);
        StoreInterpolatedChannel(pixels, second, stride, LCN_Green, signedData);
        break;
    }
}

// Writes one decoded 4 x 4 block; out points at its top-left pixel, rowBytes is
// the destination's row stride.
void decodeBlock(const unsigned char* in, unsigned char* out, size_t rowBytes, LumakitPixelFormat format,
                 bool signedData)
{
    if (format == LPF_BC4 || format == LPF_BC5)
    {
        const unsigned channels = format == LPF_BC5 ? 2 : 1;
        for (unsigned c = 0; c < channels; ++c)
        {
            const uint64_t bits = dxt::readLE64(in + 8 * c);
            int palette[8];
            DecompressInterpolatedChannelData(palette, unsigned(bits & 0xFFFF), 0, signedData);
            // The 3-bit indices start above the 16 endpoint bits. Channels are interleaved, so for
            // BC5 the first half-block fills the even bytes of a row and the second the odd ones.
            for (int i = 0; i < 16; ++i)
                out[(i / 4) * rowBytes + (i % 4) * channels + c] = uint8_t(palette[bits >> (16 + 3 * i) & 7]);
        }
        return;
    }

    // In the 16-byte formats the alpha half comes first and the colour half follows it.
    const unsigned char* colour = format == LPF_BC1 ? in : in + 8;
    unsigned int palette[4];
    DecompressColours(dxt::readLE32(colour), palette, format);
    const uint32_t indices = dxt::readLE32(colour + 4);
    uint8_t alpha[16];
    if (format == LPF_DXT2 || format == LPF_DXT3)
    {
        const uint64_t bits = dxt::readLE64(in);
        // Multiplying by 17 repeats the four bits in both halves of the byte, so 0xA becomes 0xAA
        // and 15 reaches 255.
        for (int i = 0; i < 16; ++i)
            alpha[i] = uint8_t((bits >> (4 * i) & 0xF) * 17);
    }
    else if (format == LPF_DXT4 || format == LPF_DXT5)
    {
        const uint64_t bits = dxt::readLE64(in);
        int values[8];
        DecompressInterpolatedChannelData(values, unsigned(bits & 0xFFFF), 0, false);
        for (int i = 0; i < 16; ++i)
            alpha[i] = uint8_t(values[bits >> (16 + 3 * i) & 7]);
    }
    for (int i = 0; i < 16; ++i)
    {
        const unsigned int c = palette[indices >> (2 * i) & 3];
        unsigned char* p = out + (i / 4) * rowBytes + (i % 4) * 4;
        p[0] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c >> 16);
        // For BC1 alpha comes from the palette entry, and the alpha array, which is never filled
        // for that format, is not read.
        p[3] = format == LPF_BC1 ? uint8_t(c >> 24) : alpha[i];
    }
}

} // namespace

unsigned int DXTCompress(const void* source, void* destination, unsigned int width, unsigned int height,
                         LumakitPixelFormat format, bool signedData)
{
    const uint64_t W = roundUp4(width), H = roundUp4(height);
    // A block covers 16 pixels, so 8-byte blocks take half a byte per pixel and 16-byte blocks
    // one. A 5 x 5 surface counts as 8 x 8: 32 bytes for BC1, 64 for DXT5.
    const uint64_t bytes = format == LPF_BC1 || format == LPF_BC4 ? W * H / 2 : W * H;
    // The size query is answered before the format is checked, so a size returned here does not
    // mean that the format can be encoded.
    if (source == nullptr || destination == nullptr)
        return fitOrZero(bytes);
    // A zero size stands for an empty surface as well as a result too large for 32 bits. Returning
    // here also keeps empty surfaces away from padSurface().
    if (!handled(format) || fitOrZero(bytes) == 0)
        return 0;

    const unsigned char* pixels = static_cast<const unsigned char*>(source);
    // Declared outside the branch because pixels may point into it until the last block is
    // encoded.
    std::vector<unsigned char> padded;
    if (W != width || H != height)
    {
        try
        {
            padded = padSurface(pixels, width, height, size_t(W), size_t(H));
        }
        catch (const std::bad_alloc&)
        {
            return 0;
        }
        pixels = padded.data();
    }

    unsigned char* out = static_cast<unsigned char*>(destination);
    const unsigned step = blockBytes(format);
    for (size_t by = 0; by < H; by += 4)
    {
        for (size_t bx = 0; bx < W; bx += 4)
        {
            const unsigned char* topLeft = pixels + (by * W + bx) * 4;
            // The stride is W, not width, since rows of the padded copy are W pixels long; without
            // padding the two are equal.
            encodeBlock(reinterpret_cast<const unsigned int*>(topLeft), out, unsigned(W), format, signedData);
            out += step;
        }
    }
    return unsigned(bytes);
}

unsigned int DXTDecompress(const void* blocks, void* destination, unsigned int width, unsigned int height,
                           LumakitPixelFormat format, bool signedData)
{
    const unsigned pixelBytes = decodedPixelBytes(format);
    // Counts the pixels asked for, not whole blocks: 5 x 5 in BC4 is 25 bytes, although 8 x 8
    // pixels are decoded.
    const uint64_t bytes = uint64_t(width) * height * pixelBytes;
    if (blocks == nullptr || destination == nullptr)
        return fitOrZero(bytes);
    if (!handled(format) || fitOrZero(bytes) == 0)
        return 0;

    const uint64_t W = roundUp4(width), H = roundUp4(height);
    const bool whole = W == width && H == height;
    std::vector<unsigned char> buffer;
    unsigned char* target = static_cast<unsigned char*>(destination);
    // decodeBlock() writes all 16 pixels, so blocks reaching over the right or bottom edge would
    // overrun a destination sized for width x height.
    if (!whole)
    {
        try
        {
            buffer.resize(size_t(W * H * pixelBytes));
        }
        catch (const std::bad_alloc&)
        {
            return 0;
        }
        target = buffer.data();
    }

    const unsigned char* in = static_cast<const unsigned char*>(blocks);
    const size_t rowBytes = size_t(W) * pixelBytes;
    const unsigned step = blockBytes(format);
    for (size_t by = 0; by < H; by += 4)
    {
        for (size_t bx = 0; bx < W; bx += 4)
        {
            decodeBlock(in, target + by * rowBytes + bx * pixelBytes, rowBytes, format, signedData);
            in += step;
        }
    }

    if (!whole)
    {
        const size_t outRow = size_t(width) * pixelBytes;
        unsigned char* out = static_cast<unsigned char*>(destination);
        // Keeps the first width pixels of each of the first height rows and closes the gaps
        // between them. For width 5 in BC5, 10 of each 16 bytes are copied.
        for (size_t y = 0; y < height; ++y)
            std::memcpy(out + y * outRow, buffer.data() + y * rowBytes, outRow);
    }
    return unsigned(bytes);
}

} // namespace moxtexture
