/*
 * Expands ETC and EAC blocks into a tightly packed surface. ETCDecompress works out the output
 * size, then walks the blocks in storage order; DecodeBlock expands one into a small 4 x 4 buffer,
 * and the part that lies inside the surface is copied out row by row. BytesPerTexel fixes the
 * texel stride on both sides of that copy, so it must agree with what DecodeBlock writes.
 */
#include "codecs/ETCDecompress.h"

#include "codecs/ETCBlockDecoder.h"

#include <cstring>

namespace moxtexture
{
namespace
{

// The 0 for other formats is what ETCDecompress takes as unsupported.
unsigned BytesPerTexel(LumakitPixelFormat format)
{
    switch (format)
    {
    case LPF_ETC1:
    case LPF_ETC2_RGB:
        return 3;
    case LPF_ETC2_RGBA:
    case LPF_ETC2_RGB_A1:
    case LPF_EAC_RG11:
        return 4;
    case LPF_EAC_R11:
        return 2;
    default:
        return 0;
    }
}

// Decodes one block into 16 texels of the output layout, row-major.
void DecodeBlock(const uint8_t* block, LumakitPixelFormat format, bool isSigned, uint8_t* texels)
{
    // The colour decoder writes four bytes a texel, so three-byte output goes through this buffer.
    uint8_t rgba[64];
    switch (format)
    {
    case LPF_ETC1:
    case LPF_ETC2_RGB:
        etc::DecodeColourBlock(etc::ReadBlockWord(block), false, rgba);
        for (int i = 0; i < 16; ++i)
            std::memcpy(texels + i * 3, rgba + i * 4, 3);
        break;
    case LPF_ETC2_RGB_A1:
        etc::DecodeColourBlock(etc::ReadBlockWord(block), true, texels);
        break;
    case LPF_ETC2_RGBA:
    {
        uint8_t alpha[16];
        etc::DecodeAlphaBlock(etc::ReadBlockWord(block), alpha);
        etc::DecodeColourBlock(etc::ReadBlockWord(block + 8), false, texels);
        // Alpha goes in after the colour, into the fourth byte of texels the colour decoder has
        // just filled.
        for (int i = 0; i < 16; ++i)
            texels[i * 4 + 3] = alpha[i];
        break;
    }
    case LPF_EAC_R11:
    case LPF_EAC_RG11:
    {
        const int channels = format == LPF_EAC_R11 ? 1 : 2;
        for (int c = 0; c < channels; ++c)
        {
            int16_t values[16];
            etc::DecodeEAC11Block(etc::ReadBlockWord(block + 8 * c), isSigned, values);
            for (int i = 0; i < 16; ++i)
            {
                const uint16_t v = etc::WidenEAC11(values[i], isSigned);
                // Channels interleave: green of texel 3 in RG11 lands at byte (3 * 2 + 1) * 2 =
                // 14. The value keeps the machine's byte order.
                std::memcpy(texels + (i * channels + c) * 2, &v, 2);
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

unsigned int ETCDecompress(const void* source, void* destination, unsigned int width, unsigned int height,
                           LumakitPixelFormat format, bool isSigned)
{
    const unsigned bpt = BytesPerTexel(format);
    if (bpt == 0)
        return 0;
    const uint64_t total = uint64_t(width) * height * bpt;
    if (total > 0xFFFFFFFFu)
        return 0;
    // Comes after the format and size checks, so a size query fails with 0 just as a decode would.
    if (!source || !destination)
        return unsigned(total);

    const size_t blockBytes = (format == LPF_ETC2_RGBA || format == LPF_EAC_RG11) ? 16 : 8;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Sized for the widest texel, four bytes.
    uint8_t texels[16 * 4];
    for (unsigned y0 = 0; y0 < height; y0 += 4)
        for (unsigned x0 = 0; x0 < width; x0 += 4, in += blockBytes)
        {
            DecodeBlock(in, format, isSigned, texels);
            // With width 5 the block at x0 = 4 keeps one column. The input still advances by a
            // whole block.
            const unsigned w = width - x0 < 4 ? width - x0 : 4;
            const unsigned h = height - y0 < 4 ? height - y0 : 4;
            // Rows are 4 texels apart in the buffer but width texels apart in the output. For RGB
            // at width 5, row 1 of the block at x0 = 4 goes to byte (5 + 4) * 3 = 27.
            for (unsigned j = 0; j < h; ++j)
                std::memcpy(out + ((size_t(y0) + j) * width + x0) * bpt, texels + j * 4 * bpt,
                            size_t(w) * bpt);
        }
    return unsigned(total);
}

} // namespace moxtexture
