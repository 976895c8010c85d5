// Textures reach Transcode from files: any header the reader accepts (letter,
// padded and planar formats, MIP chains, faces, array members), any bytes and
// any request. The input is read as
// [source choice][target choice][shape 6 bytes][request 8 bytes][format words 16][data...];
// Transcode, Flip and Dither run on the result, the samplers on the first level.
#include "texture/CMOXTexture.h"
#include "transcode/Dither.h"
#include "transcode/Flip.h"
#include "transcode/Sampling.h"
#include "transcode/Transcode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

// Hands out the input byte by byte and yields zeros once it runs out, so a short input still fills
// in the complete request.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint8_t byte() { return at < size ? data[at++] : 0; }
    // Lowest byte first, whatever the machine: the bytes 01 02 followed by six zeros give 0x0201.
    uint64_t word64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(byte()) << (8 * i);
        return v;
    }
};

// choose takes the remainder of a byte as the index, so inserting or moving an entry changes the
// format that existing inputs select.
const uint64_t kFormats[] = {
    PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8).PixelTypeID,
    PixelType('b', 'g', 'r', 'a', 8, 8, 8, 8).PixelTypeID,
    PixelType('r', 'g', 'b', 0, 5, 6, 5, 0).PixelTypeID,
    PixelType('r', 'g', 'b', 'a', 16, 16, 16, 16).PixelTypeID,
    PixelType('r', 'g', 'b', 'a', 32, 32, 32, 32).PixelTypeID,
    PixelType('l', 'a', 0, 0, 8, 8, 0, 0).PixelTypeID,
    PixelType('a', 'b', 'g', 'r', 2, 10, 10, 10).PixelTypeID,
    PixelType('d', 's', 0, 0, 24, 8, 0, 0).PixelTypeID,
    PixelType('r', 'g', 'b', 0, 4, 4, 4, 0).PixelTypeID,
    0,
    1,
    2,
    3,
    4,
    5,
    7,
    11,
    16,
    17,
    18,
    19,
    20,
    21,
    22,
    25,
    27,
    53,
    54,
    56,
    59,
    63,
    64,
    65,
    69,
    73,
    270,
    276,
    282,
    283,
    288,
    480,
    486,
    488,
    492,
    493,
    496,
    498,
    501,
    503,
    700,
    834,
    835,
};
constexpr size_t kNumFormats = sizeof(kFormats) / sizeof(kFormats[0]);

PixelType choose(uint8_t choice, uint64_t raw)
{
    // Most inputs pick a known format; the rest try any 64-bit value.
    return PixelType(choice < 224 ? kFormats[choice % kNumFormats] : raw);
}

template <typename T> void sampleLevel(const CMOXTexture& texture, float x, float y)
{
    const uint32_t w = texture.getWidth(), h = texture.getHeight(), d = texture.getDepth();
    const uint64_t pixels = uint64_t(w) * h * d;
    // The level is read as four T values per pixel whatever its real format, so it has to fit the
    // buffer by size alone. A level of 24 x 24 x 3 pixels read as 16-bit short needs 1728 * 8 =
    // 13824 bytes.
    if (pixels == 0 || pixels * 4 * sizeof(T) > texture.getDataBufferSize())
        return;
    const auto* source = reinterpret_cast<const Pixel<T, 4>*>(texture.getDataPtr());
    Pixel<T, 4> out;
    SampleLinear(source, &out, w, h, d, x, y, 0.5f);
    SampleCubic(source, &out, w, h, d, x, y, 0.5f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    // Separate declarators are evaluated left to right, which fixes the order of the input bytes;
    // the same calls as arguments of one function would have no fixed order.
    const uint8_t sourceChoice = r.byte(), targetChoice = r.byte();
    const uint32_t width = 1 + r.byte() % 24, height = 1 + r.byte() % 24, depth = 1 + r.byte() % 3;
    const uint32_t mips = r.byte() % 6, members = 1 + r.byte() % 2, faces = 1 + r.byte() % 6;

    STranscodeOptions options;
    for (LumakitVariableType& t : options.channelTypes)
        t = static_cast<LumakitVariableType>(r.byte() % 15);
    const uint8_t space = r.byte();
    // Values from 250 up become very large numbers, such as 0x800000FA for 250, so that unusual
    // requests are tried too. The source header below takes the remainder by 5 instead.
    options.colourSpace = static_cast<LumakitColourSpace>(space < 250 ? space % 5 : 0x80000000u + space);
    options.doDither = r.byte() & 1;
    options.maxThreads = r.byte() % 4;
    options.maxRange = static_cast<float>(r.byte()) / 16.0f;
    const LumakitAxis axis = static_cast<LumakitAxis>(r.byte() % 4);

    // The word is read even when the table supplies the format, so the pixel data start at the
    // same offset for all choices.
    const PixelType source = choose(sourceChoice, r.word64());
    options.pixelFormat = choose(targetChoice, r.word64());

    CMOXTextureHeader header(source, height, width, depth, mips, members, faces,
                             static_cast<LumakitColourSpace>(space % 5),
                             static_cast<LumakitVariableType>(space % 14));
    const uint32_t bytes = header.getDataSize();
    if (bytes > (1u << 20))
        return 0;
    std::vector<uint8_t> pixels(bytes);
    // Pixels the input does not reach stay zero from the vector's construction.
    for (size_t i = 0; i < pixels.size() && r.at < size; ++i)
        pixels[i] = r.byte();
    CMOXTexture texture(header, pixels.empty() ? nullptr : pixels.data());

    if (Transcode(texture, options) && texture.getDataBufferSize() != texture.getDataSize())
        std::abort(); // a success must leave data of the size the header states
    Flip(texture, axis);
    // Tests the format the texture holds now, which Transcode may have changed, because the pixels
    // are passed on as 8-bit RGBA.
    if (texture.getPixelType().PixelTypeID == PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8).PixelTypeID &&
        texture.getDataPtr())
        Dither(texture.getDataPtr(), options.pixelFormat, texture.getWidth(), texture.getHeight(),
               texture.getDepth());
    // x runs from -4 to about 32.4 and y from 0 to about 28.3, so values below zero and above the
    // largest width of 24 both occur.
    const float x = static_cast<float>(sourceChoice) / 7.0f - 4.0f,
                y = static_cast<float>(targetChoice) / 9.0f;
    sampleLevel<unsigned char>(texture, x, y);
    // Swapping the coordinates lets the second one go negative as well.
    sampleLevel<short>(texture, y, x);
    return 0;
}
