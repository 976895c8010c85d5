/*
 * Feeds 8-bit test images to the ETC encoder, which reads floats: etcEncode converts the pixels
 * with toFloats, sizes the output from the format and compresses.
 */
#include "support/ETCEncodeHelpers.h"

#include "codecs/ETCCompress.h"

namespace codectest
{

std::vector<float> toFloats(const TestImage& image, bool isSigned)
{
    std::vector<float> out(image.rgba.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = isSigned ? image.rgba[i] / 127.5f - 1.0f : image.rgba[i] / 255.0f;
    return out;
}

std::vector<uint8_t> etcEncode(const TestImage& image, LumakitPixelFormat format,
                               LumakitCompressorQuality quality, bool isSigned, unsigned threads,
                               LumakitColourSpace colourSpace)
{
    const std::vector<float> source = toFloats(image, isSigned);
    const size_t blockBytes = format == LPF_ETC2_RGBA || format == LPF_EAC_RG11 ? 16 : 8;
    // Partial blocks round up: a 5 x 4 image has two blocks, so 16 bytes at 8 a block or 32 at 16.
    std::vector<uint8_t> blocks(size_t((image.width + 3) / 4) * ((image.height + 3) / 4) * blockBytes);
    const unsigned written = moxtexture::ETCCompress(source.data(), blocks.data(), image.width, image.height,
                                                     quality, format, colourSpace, isSigned, threads);
    if (written != blocks.size())
        blocks.clear();
    return blocks;
}

} // namespace codectest
