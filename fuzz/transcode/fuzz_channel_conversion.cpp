// Pixel data and pixel formats come from texture files: any 64-bit format
// value, any channel types and colour space, any bytes. The input is read as
// [8 bytes format][4 channel types][colour space][target choice][pixels...];
// the pixels are converted to a target format and back.
#include "texture/CMOXTextureHeader.h"
#include "texture/MOXFileFormat.h"
#include "transcode/ChannelHelper.h"
#include "transcode/TranscodeFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace moxtexture;

namespace
{

// A format together with the transcode data derived from it. The data may be used for sizes and
// helpers when usable is true, because the divisions below rely on what describe has checked.
struct Described
{
    CMOXTextureHeader header;
    SPerTextureData data;
    bool usable = false;
};

void describe(Described& d, PixelType format, const LumakitVariableType types[4], uint32_t colourSpace)
{
    d.header =
        CMOXTextureHeader(format, 1, 1, 1, 1, 1, 1, static_cast<LumakitColourSpace>(colourSpace), types[0]);
    // The constructor was given types[0] alone; an uncompressed format then takes its four channel
    // types separately.
    if (!format.isCompressed())
        d.header.setChannelType(types);
    LumakitVariableType t[4];
    GetTranscodeFormat(d.header, d.data, t);
    // Demands a whole, nonzero number of bytes per unit, so that pixelsIn can divide by it: 16
    // bits give a unit of 2, while 12 bits are refused.
    d.usable = InitChannelData(d.data, t) == 0 && d.data.bitsPerPixel % 8 == 0 && d.data.bitsPerPixel != 0;
}

/// Pixels that bytes of data in this format hold, whole units only.
size_t pixelsIn(const SPerTextureData& d, size_t bytes)
{
    const size_t unit = d.bitsPerPixel / 8;
    const PixelType f = d.pixelFormat;
    if (f.isCompressed() && f.getLowBits() == LPF_BW1bpp)
        return bytes * 8;
    // A unit holds two pixels here. Dividing before doubling drops a partial unit: 11 bytes with a
    // unit of 4 give 2 units and so 4 pixels.
    if (f.isCompressed() && (f.getLowBits() == LPF_RGBG8888 || f.getLowBits() == LPF_GRGB8888))
        return bytes / unit * 2;
    return bytes / unit;
}

// The reverse of pixelsIn, rounding up so that the last pixels have room: 9 pixels at one bit each
// take 2 bytes, and 5 pixels stored in pairs take 3 units.
size_t bytesFor(const SPerTextureData& d, size_t pixels)
{
    const size_t unit = d.bitsPerPixel / 8;
    const PixelType f = d.pixelFormat;
    if (f.isCompressed() && f.getLowBits() == LPF_BW1bpp)
        return (pixels + 7) / 8;
    if (f.isCompressed() && (f.getLowBits() == LPF_RGBG8888 || f.getLowBits() == LPF_GRGB8888))
        return (pixels + 1) / 2 * unit;
    return pixels * unit;
}

void run(const Described& from, std::vector<uint8_t>& source, const Described& to, size_t count)
{
    std::vector<uint8_t> target(bytesFor(to.data, count));
    auto reader = CreateChannelHelper(&from.data, source.data());
    auto writer = CreateChannelHelper(&to.data, target.data());
    if (!reader || !writer)
        return;
    writer->SetOutputChannels(reader.get(), static_cast<unsigned long>(count));
    std::vector<uint8_t> back(bytesFor(from.data, count));
    // Reads what the first writer produced, so the way back starts from the converted pixels and
    // not from the source.
    auto reader2 = CreateChannelHelper(&to.data, target.data());
    auto writer2 = CreateChannelHelper(&from.data, back.data());
    writer2->SetOutputChannels(reader2.get(), static_cast<unsigned long>(count));
}

// Picked by the remainder of the choice byte, so adding or moving an entry changes the target that
// an existing input selects.
const PixelType kTargets[] = {
    PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8),
    PixelType('r', 'g', 'b', 'a', 32, 32, 32, 32),
    PixelType('r', 'g', 'b', 0, 5, 6, 5, 0),
    PixelType('l', 'a', 0, 0, 16, 16, 0, 0),
    PixelType('d', 's', 0, 0, 24, 8, 0, 0),
    PixelType('r', 'g', 'b', 0, 11, 11, 10, 0),
    PixelType(LPF_BW1bpp),
    PixelType(LPF_SharedExponentR9G9B9E5),
    PixelType(LPF_RGBG8888),
    PixelType(LPF_RGBM),
    PixelType(LPF_RGBD),
    PixelType('x', 'b', 'g', 'r', 2, 10, 10, 10),
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 14)
        return 0;
    const PixelType format(readLE64(data));
    LumakitVariableType types[4];
    for (int i = 0; i < 4; ++i)
        types[i] = static_cast<LumakitVariableType>(data[8 + i] % 16);
    const uint32_t colourSpace = data[12] % 7;
    const uint8_t choice = data[13];
    std::vector<uint8_t> pixels(data + 14, data + size);
    pixels.shrink_to_fit();

    Described from;
    describe(from, format, types, colourSpace);
    // Planar data are converted only surface by surface (fuzz_transcode covers them).
    if (!from.usable || format.numPlanes() > 1)
        return 0;
    const size_t count = pixelsIn(from.data, pixels.size());
    // Data shorter than one unit leave nothing to convert, and the upper limit bounds the work for
    // one input.
    if (count == 0 || count > 4096)
        return 0;

    const PixelType target = kTargets[choice % (sizeof kTargets / sizeof kTargets[0])];
    // The upper four bits of the choice give one type for all four channels, with 14 and 15
    // wrapping to 0 and 1. A choice of 30 takes table entry 30 % 12 = 6 and type 30 / 16 = 1.
    const LumakitVariableType targetTypes[4] = {static_cast<LumakitVariableType>(choice / 16 % 14),
                                                static_cast<LumakitVariableType>(choice / 16 % 14),
                                                static_cast<LumakitVariableType>(choice / 16 % 14),
                                                static_cast<LumakitVariableType>(choice / 16 % 14)};
    Described to;
    describe(to, target, targetTypes, (colourSpace + choice) % 5);
    if (!to.usable)
        return 0;
    run(from, pixels, to, count);
    return 0;
}
