/*
 * Runs a row of pixels from one format to another for the conversion tests. describe builds a
 * Side, a header with the channel data derived from it; convert puts a reader on the source Side
 * and a writer on the target Side and lets the writer pull the pixels. Headers are always 1 x 1,
 * as the run length comes from the count argument.
 */
#include "support/PixelRun.h"

#include "texture/MOXFileFormat.h"
#include "transcode/TranscodeFormat.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace moxtexture;

namespace transcode_test
{

PixelType letters(const char* l, std::initializer_list<uint8_t> bits)
{
    char c[4] = {0, 0, 0, 0};
    uint8_t b[4] = {0, 0, 0, 0};
    // Stops at the fourth letter or the terminator, and unused places stay 0. bits may hold four
    // entries at most.
    for (size_t i = 0; i < 4 && l[i]; ++i)
        c[i] = l[i];
    size_t i = 0;
    for (uint8_t v : bits)
        b[i++] = v;
    return PixelType(c[0], c[1], c[2], c[3], b[0], b[1], b[2], b[3]);
}

size_t Side::bytesFor(size_t count) const
{
    const size_t bytesPerUnit = data.bitsPerPixel / 8;
    // Eight pixels share a byte, so 9 pixels need 2. The general formula would see 0 bytes per
    // unit.
    if (data.pixelFormat.isCompressed() && data.pixelFormat.getLowBits() == LPF_BW1bpp)
        return std::max<size_t>(1, (count + 7) / 8);
    // One unit holds two pixels, so an odd count rounds up: 3 pixels need 2 units.
    if (data.pixelFormat.isCompressed() &&
        (data.pixelFormat.getLowBits() == LPF_RGBG8888 || data.pixelFormat.getLowBits() == LPF_GRGB8888))
        return std::max<size_t>(1, (count + 1) / 2) * bytesPerUnit;
    return std::max<size_t>(1, count * bytesPerUnit);
}

std::unique_ptr<Side> describe(PixelType format, Types types, LumakitColourSpace colourSpace,
                               const float* range)
{
    auto side = std::make_unique<Side>();
    side->header = CMOXTextureHeader(format, 1, 1, 1, 1, 1, 1, colourSpace, types[0]);
    // The constructor received only the first type; this supplies all four.
    if (!format.isCompressed())
        side->header.setChannelType(types.data());
    if (range)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, range, 4);
        side->header.addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_MAX_RANGE, 4, bytes));
    }
    // Must run first, as InitChannelData works on the description filled here.
    GetTranscodeFormat(side->header, side->data, side->types.data());
    side->result = InitChannelData(side->data, side->types.data());
    return side;
}

std::vector<uint8_t> convert(const Side& from, std::vector<uint8_t> source, const Side& to, size_t count,
                             uint8_t fill)
{
    EXPECT_EQ(from.result, 0u);
    EXPECT_EQ(to.result, 0u);
    std::vector<uint8_t> target(to.bytesFor(count), fill);
    // Exact-sized copies, so a walk past the run shows under AddressSanitizer.
    std::vector<uint8_t> input(source.begin(), source.end());
    input.shrink_to_fit();
    std::unique_ptr<ChannelHelper> reader = CreateChannelHelper(&from.data, input.data());
    std::unique_ptr<ChannelHelper> writer = CreateChannelHelper(&to.data, target.data());
    if (!reader || !writer)
    {
        // The target is returned still holding only its fill value.
        ADD_FAILURE() << "no channel object for a side";
        return target;
    }
    writer->SetOutputChannels(reader.get(), static_cast<unsigned long>(count));
    return target;
}

std::vector<uint8_t> floatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    size_t i = 0;
    for (float f : values)
        std::memcpy(&bytes[4 * i++], &f, 4);
    return bytes;
}

float floatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float f;
    std::memcpy(&f, &bytes[offset], 4);
    return f;
}

} // namespace transcode_test
