/*
 * Checks how a pixel format and its channel types turn into a per-channel description, and how
 * values are read back through that description. A test builds a format with letters() or from a
 * number, hands it to describe(), then inspects the returned side: its result code, its types and
 * its data. expectRecords() compares whole layouts, while other tests pack bytes by hand and
 * decode them with GetChannelValue(). The intermediate-format choice and toUint() are tested
 * directly, through tables of cases. The tests share no mutable state, so their order does not
 * matter.
 */
#include "support/PixelRun.h"

#include "transcode/CPixelEncoder.h"
#include "transcode/TranscodeFormat.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

// One type per channel position. The bit widths come from the format, so the same format can be
// described with different types, as the 8-bit rgba layouts below are with kBytes and kShorts.
constexpr Types kBytes = {LVT_UnsignedByteNorm, LVT_UnsignedByteNorm, LVT_UnsignedByteNorm,
                          LVT_UnsignedByteNorm};
constexpr Types kShorts = {LVT_UnsignedShortNorm, LVT_UnsignedShortNorm, LVT_UnsignedShortNorm,
                           LVT_UnsignedShortNorm};

// One expected channel record. For aligned layouts position is an element index and shift stays 0;
// for masked layouts position is the bit mask and shift is the number of its lowest set bit. In
// 5-6-5, green has mask 0x07E0 and shift 5.
struct RecordCase
{
    TranscoderChannelName name;
    uint64_t position;
    uint8_t width;
    uint8_t shift;
    uint8_t plane;
};

// Compares a description with the complete list of records it should hold. An ASSERT that fails
// here returns from this helper only, so the calling test goes on with its next layout.
void expectRecords(const Side& side, std::initializer_list<RecordCase> records)
{
    ASSERT_EQ(side.result, 0u);
    size_t present = 0;
    for (const auto& c : side.data.channels)
        present += c.has_value();
    // The loop below looks up expected names only, so this count is what catches a surplus record.
    // In the rgbq case it proves that the fourth position left no record at all.
    EXPECT_EQ(present, records.size());
    for (const RecordCase& r : records)
    {
        const SPerChannelData* c = side.data.GetChannel(r.name);
        // Has to be fatal, because the lines after it dereference the record.
        ASSERT_NE(c, nullptr) << "channel " << r.name;
        EXPECT_EQ(c->position, r.position) << "channel " << r.name;
        EXPECT_EQ(c->bitWidth, r.width) << "channel " << r.name;
        EXPECT_EQ(c->shift, r.shift) << "channel " << r.name;
        EXPECT_EQ(c->plane, r.plane) << "channel " << r.name;
    }
}

} // namespace

TEST(ChannelData, FreshDescriptionIsEmpty)
{
    const SPerTextureData d;
    EXPECT_EQ(d.pixelFormat.PixelTypeID, uint64_t(LPF_Unset));
    EXPECT_EQ(d.bitsPerPixel, 0u);
    EXPECT_EQ(d.channelCount, 0u);
    for (uint32_t n = 0; n < TCN_NumNames; ++n)
        EXPECT_FALSE(d.HasChannel(static_cast<TranscoderChannelName>(n)));
}

TEST(ChannelData, LetterFormatLayouts)
{
    // Aligned bytes in storage order, red at the lowest address.
    expectRecords(
        *describe(letters("rgba", {8, 8, 8, 8}), kBytes),
        {{TCN_Red, 0, 8, 0, 0}, {TCN_Green, 1, 8, 0, 0}, {TCN_Blue, 2, 8, 0, 0}, {TCN_Alpha, 3, 8, 0, 0}});
    // Masked fields: the first channel takes the most significant bits.
    expectRecords(*describe(letters("rgb", {5, 6, 5}), kBytes),
                  {{TCN_Red, 0xF800, 5, 11, 0}, {TCN_Green, 0x07E0, 6, 5, 0}, {TCN_Blue, 0x001F, 5, 0, 0}});
    // Bytes typed as 16-bit channels are masked in one 32-bit word.
    expectRecords(*describe(letters("rgba", {8, 8, 8, 8}), kShorts), {{TCN_Red, 0xFF000000u, 8, 24, 0},
                                                                      {TCN_Green, 0x00FF0000u, 8, 16, 0},
                                                                      {TCN_Blue, 0x0000FF00u, 8, 8, 0},
                                                                      {TCN_Alpha, 0x000000FFu, 8, 0, 0}});
    // Half floats are aligned 16-bit elements.
    const Types halves = {LVT_SignedFloat, LVT_SignedFloat, LVT_SignedFloat, LVT_SignedFloat};
    // Position 1 counts 16-bit elements, so green starts at byte 2, not byte 1.
    expectRecords(*describe(letters("rg", {16, 16}), halves),
                  {{TCN_Red, 0, 16, 0, 0}, {TCN_Green, 1, 16, 0, 0}});
    // A position with a letter outside the channel set is not described beyond the channel count.
    expectRecords(
        *describe(letters("rgbq", {8, 8, 8, 8}), kShorts),
        {{TCN_Red, 0xFF000000u, 8, 24, 0}, {TCN_Green, 0xFF0000u, 8, 16, 0}, {TCN_Blue, 0xFF00u, 8, 8, 0}});
}

TEST(ChannelData, InitResultCodes)
{
    struct Case
    {
        const char* what;
        PixelType format;
        uint32_t result;
    };
    // Each row but the last breaks one rule. The second names green but gives it 0 bits; the
    // fourth leaves position 1 with neither letter nor bits, so the green that follows it is the
    // error.
    const Case cases[] = {
        {"letter repeated", letters("rrgb", {8, 8, 8, 8}), CDR_DuplicateName},
        {"named channel without bits", letters("rgba", {8, 0, 8, 8}), CDR_NamedWithoutBits},
        {"unknown letter with bits", letters("qrgb", {8, 8, 8, 8}), CDR_UnnamedWithBits},
        {"named after unnamed", PixelType('r', 0, 'g', 'b', 8, 0, 8, 8), CDR_NamedAfterUnnamed},
        {"valid", letters("rgba", {8, 8, 8, 8}), CDR_Success},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.format, kBytes)->result, c.result) << c.what;

    // Records stored before the error stay.
    const auto side = describe(letters("rrgb", {8, 8, 8, 8}), kBytes);
    // The letters are taken in order: position 0 stores red, position 1 repeats it and ends the
    // walk, so green at position 2 is not reached.
    EXPECT_TRUE(side->data.HasChannel(TCN_Red));
    EXPECT_FALSE(side->data.HasChannel(TCN_Green));
}

TEST(ChannelData, SpecialFormatLayouts)
{
    // 1 bpp: eight one-bit records in a byte; pixel b is bit b.
    const auto bw = describe(PixelType(LPF_BW1bpp));
    // The unit described is the byte that holds eight pixels, which is why a format of one bit per
    // pixel reports 8 bits and 8 channels.
    EXPECT_EQ(bw->data.bitsPerPixel, 8u);
    EXPECT_EQ(bw->data.channelCount, 8u);
    for (unsigned int b = 0; b < 8; ++b)
    {
        // The name is computed by offset, so the eight bit names must stay consecutive in the
        // enumeration, starting at TCN_Bit0.
        const SPerChannelData* c = bw->data.GetChannel(static_cast<TranscoderChannelName>(TCN_Bit0 + b));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->position, 1u << b);
        EXPECT_EQ(c->shift, b);
        EXPECT_EQ(c->bitWidth, 1u);
    }

    // Shared exponent: red in bits 0-8, green 9-17, blue 18-26, exponent 27-31.
    const auto se = describe(PixelType(LPF_SharedExponentR9G9B9E5));
    expectRecords(*se, {{TCN_Red, 0x1FFu, 9, 0, 0},
                        {TCN_Green, 0x1FFu << 9, 9, 9, 0},
                        {TCN_Blue, 0x1FFu << 18, 9, 18, 0},
                        {TCN_Extra, 0x1Fu << 27, 5, 27, 0}});
    // Shifts bind tighter than the bitwise or, so each value lands in its own field and the word
    // is 0xAFFC232C. Red is 300, more than a byte can hold, so a reader that stops at the first
    // byte would return 44. Blue is 511, the largest 9-bit value, and would show any spill into
    // its neighbours.
    const uint32_t word = 300u | 17u << 9 | 511u << 18 | 21u << 27;
    // The bytes are laid out lowest first by shifting, so the input is the same whatever the byte
    // order of the host.
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    struct Field
    {
        TranscoderChannelName name;
        uint32_t value;
        uint8_t bits;
    };
    for (const Field& f :
         {Field{TCN_Red, 300, 9}, Field{TCN_Green, 17, 9}, Field{TCN_Blue, 511, 9}, Field{TCN_Extra, 21, 5}})
    {
        const VariableType v = se->data.GetChannelValue(f.name, bytes);
        EXPECT_EQ(v.kind, VK_Unsigned);
        EXPECT_EQ(v.value, f.value);
        EXPECT_EQ(v.bits, f.bits);
    }

    // A decoded EAC RG11 texture: two aligned 16-bit channels, red first, as the decoder writes them.
    LumakitVariableType type = LVT_UnsignedByteNorm;
    // The call also writes the matching channel type through its last argument. That type starts
    // as an unsigned one, so the signed result checked below can only come from the call.
    const PixelType rg11 = CPixelEncoder::GetIntermediateFormatForNonNativeFormats(LPF_EAC_RG11, false,
                                                                                   LVT_SignedByteNorm, type);
    EXPECT_EQ(rg11.PixelTypeID, letters("rg", {16, 16}).PixelTypeID);
    EXPECT_EQ(type, LVT_SignedShortNorm);
    const Types t = {type, type, type, type};
    const auto rg = describe(rg11, t);
    // A negative red value checks sign extension: -1000 is stored as 0xFC18, which would read as
    // 64536 if taken as unsigned.
    const int16_t pair[2] = {-1000, 2000};
    uint8_t packed[4];
    std::memcpy(packed, pair, 4);
    EXPECT_EQ(rg->data.GetChannelValue(TCN_Red, packed).asSigned(), -1000);
    EXPECT_EQ(rg->data.GetChannelValue(TCN_Green, packed).asSigned(), 2000);
}

TEST(ChannelData, PlanarSampleWidths)
{
    // The planes column gives the sample bits of each plane, with 0 for a plane the format lacks.
    // bitsPerPixel is not simply their sum: in 4:2:0 a chroma sample serves four pixels, so format
    // 283 has 16 + (16 + 16) / 4 = 24.
    struct Case
    {
        uint32_t format;
        uint32_t bitsPerPixel;
        uint32_t planes[3];
        LumakitVariableType type;
    };
    const Case cases[] = {
        {270, 24, {8, 8, 8}, LVT_UnsignedByteNorm},
        {282, 16, {8, 8, 8}, LVT_UnsignedByteNorm},     // 12 bits rounded up
        {283, 24, {16, 16, 16}, LVT_UnsignedShortNorm}, // 10-bit 4:2:0 keeps 16-bit samples
        {480, 16, {8, 16, 0}, LVT_UnsignedByteNorm},
        {487, 24, {16, 32, 0}, LVT_UnsignedShortNorm},
        {65, 64, {64, 0, 0}, LVT_UnsignedShortNorm},
    };
    for (const Case& c : cases)
    {
        // No channel types are passed in, so the type compared at the end of the loop is one that
        // describe() settled on for the format.
        const auto side = describe(PixelType(uint64_t(c.format)));
        EXPECT_EQ(side->result, 0u) << c.format;
        EXPECT_EQ(side->data.bitsPerPixel, c.bitsPerPixel) << c.format;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(side->data.planeSampleBits[p], c.planes[p]) << c.format << " plane " << p;
        EXPECT_EQ(side->types[0], c.type) << c.format;
    }
    // Two-plane 10-bit: chroma U in the upper half of the 32-bit chroma word, high-aligned.
    const auto nv = describe(PixelType(uint64_t(481)));
    // A high-aligned 10-bit sample sits in bits 6 to 15 of its 16-bit half: 0x3FF << 6 is 0xFFC0.
    // Y and V therefore have equal masks and shifts and differ only in their plane, while U is 16
    // bits higher, at shift 22.
    expectRecords(*nv,
                  {{TCN_Y, 0xFFC0u, 10, 6, 0}, {TCN_U, 0xFFC00000u, 10, 22, 1}, {TCN_V, 0xFFC0u, 10, 6, 1}});
    // Packed 4:4:4 with 16-bit units: alpha in the upper 10 bits of the top unit (low-aligned: the lower 10).
    EXPECT_EQ(describe(PixelType(uint64_t(59)))->data.GetChannel(TCN_Alpha)->shift, 54u);
    // The top 16-bit unit begins at bit 48. A low-aligned field starts right there, while the
    // high-aligned one above skips six bits and starts at 54.
    EXPECT_EQ(describe(PixelType(uint64_t(60)))->data.GetChannel(TCN_Alpha)->shift, 48u);
    // 10:10:10:2: U in bits 0-9, alpha in bits 30-31.
    EXPECT_EQ(describe(PixelType(uint64_t(63)))->data.GetChannel(TCN_U)->position, 0x3FFu);
    EXPECT_EQ(describe(PixelType(uint64_t(63)))->data.GetChannel(TCN_Alpha)->position, 0xC0000000u);
}

TEST(ChannelData, WideLayoutKeepsItsBitsPerPixel)
{
    // 256 bits must not wrap to 0: the walk has to move 32 bytes per pixel.
    const auto wide = describe(letters("rgba", {64, 64, 64, 64}), kBytes);
    // Four channels of 64 bits make 256, one more than an 8-bit field can hold.
    EXPECT_EQ(wide->data.bitsPerPixel, 256u);
    EXPECT_EQ(wide->data.planeSampleBits[0], 256u);
    EXPECT_EQ(wide->data.bitsPerPixel % 8, 0u);
    // Room for exactly two pixels of 32 bytes, so the address after one step is still inside the
    // buffer.
    uint8_t pixels[64] = {};
    const auto reader = CreateChannelHelper(&wide->data, pixels);
    reader->NextPixel();
    // Red is element 0 of its pixel, so its address is that of the pixel itself. With a pixel size
    // wrapped to 0 the reader would still point at the start of the buffer.
    EXPECT_EQ(reader->GetPixelData(TCN_Red), pixels + 32);
    // No rule reads a 256-bit sample word.
    EXPECT_EQ(wide->data.GetChannelValue(TCN_Red, pixels).kind, VK_None);
}

TEST(ChannelData, DescriptionOfNonNativeFormatsUsesTheEncodingIntermediate)
{
    struct Case
    {
        uint32_t format;
        LumakitVariableType headerType;
        PixelType intermediate;
        LumakitVariableType type;
    };
    // The header type influences the result as well as the format: the signed ETC2 row expects
    // signed floats and the unsigned EAC row unsigned ones.
    const Case cases[] = {
        {LPF_DXT1, LVT_UnsignedByteNorm, letters("rgba", {8, 8, 8, 8}), LVT_UnsignedByteNorm},
        {LPF_ETC2_RGB, LVT_SignedByteNorm, letters("rgba", {32, 32, 32, 32}), LVT_SignedFloat},
        {LPF_EAC_R11, LVT_UnsignedShortNorm, letters("rgba", {32, 32, 32, 32}), LVT_UnsignedFloat},
        {LPF_ASTC_4x4, LVT_SignedFloat, letters("rgba", {16, 16, 16, 16}), LVT_SignedFloat},
        {LPF_RUVEV1_HDR_8bpp, LVT_UnsignedByteNorm, letters("rgb", {32, 32, 32}), LVT_SignedFloat},
        {745, LVT_UnsignedByteNorm, letters("argb", {1, 5, 5, 5}), LVT_UnsignedShortNorm},
        {772, LVT_UnsignedByteNorm, PixelType(LPF_SharedExponentR9G9B9E5), LVT_UnsignedIntegerNorm},
        {900, LVT_UnsignedByteNorm, letters("rgba", {8, 8, 8, 8}), LVT_UnsignedByteNorm},
    };
    for (const Case& c : cases)
    {
        const auto side =
            describe(PixelType(uint64_t(c.format)), {c.headerType, c.headerType, c.headerType, c.headerType});
        // The description carries the intermediate format in place of the one asked for, so its
        // records apply to uncompressed pixels.
        EXPECT_EQ(side->data.pixelFormat.PixelTypeID, c.intermediate.PixelTypeID) << c.format;
        EXPECT_EQ(side->types[3], c.type) << c.format;
        EXPECT_EQ(side->result, 0u) << c.format;
    }
}

TEST(ChannelData, IntermediateFormatsForDecoding)
{
    struct Case
    {
        uint32_t format;
        LumakitVariableType source;
        PixelType intermediate;
        LumakitVariableType type;
    };
    // Decoding has its own choices. EAC R11 becomes a single 16-bit channel here, while the
    // description in the previous test gives it four 32-bit channels.
    const Case cases[] = {
        {LPF_BC4, LVT_SignedShort, letters("r", {8}), LVT_SignedByteNorm},
        {LPF_BC5, LVT_UnsignedShort, letters("rg", {8, 8}), LVT_UnsignedShort},
        {LPF_ETC1, LVT_SignedFloat, letters("rgb", {8, 8, 8}), LVT_UnsignedByteNorm},
        {LPF_ETC2_RGBA, LVT_SignedByte, letters("rgba", {8, 8, 8, 8}), LVT_SignedByte},
        {LPF_EAC_R11, LVT_SignedByteNorm, letters("r", {16}), LVT_SignedShortNorm},
        {LPF_EAC_RG11, LVT_UnsignedByteNorm, letters("rg", {16, 16}), LVT_UnsignedShortNorm},
        {LPF_DXT1, LVT_UnsignedIntegerNorm, letters("rgba", {8, 8, 8, 8}), LVT_UnsignedByteNorm},
        {LPF_BC4, LVT_SignedIntegerNorm, letters("r", {8}), LVT_SignedByteNorm},
        {LPF_ASTC_6x6x6, LVT_UnsignedByteNorm, letters("rgba", {8, 8, 8, 8}), LVT_UnsignedByteNorm},
        {700, LVT_UnsignedByteNorm, letters("ax", {8, 24}), LVT_UnsignedByteNorm},
        {769, LVT_UnsignedByteNorm, letters("ds", {24, 8}), LVT_UnsignedIntegerNorm},
        {834, LVT_UnsignedByteNorm, PixelType(LPF_YVU_3P_420_8bit), LVT_UnsignedByteNorm},
    };
    for (const Case& c : cases)
    {
        // No row expects LVT_Invalid, so a call that leaves its output type unwritten fails the
        // comparison.
        LumakitVariableType type = LVT_Invalid;
        const PixelType p =
            CPixelEncoder::GetIntermediateFormatForNonNativeFormats(c.format, false, c.source, type);
        EXPECT_EQ(p.PixelTypeID, c.intermediate.PixelTypeID) << c.format;
        EXPECT_EQ(type, c.type) << c.format;
    }

    // The two lists test both sides of range ends: 15 is out and 16 in, 21 in and 22 out, 54 in
    // and 55 out, 74 in and 75 out, 288 in and 289 out, 503 in and 504 out. Moving a range means
    // moving its pair.
    for (uint32_t f : {16u, 21u, 53u, 54u, 59u, 74u, 270u, 288u, 480u, 503u})
        EXPECT_TRUE(CPixelEncoder::NativelyTranscodable(PixelType(uint64_t(f)))) << f;
    for (uint32_t f : {0u, 15u, 22u, 52u, 55u, 75u, 289u, 504u, 700u, 835u})
        EXPECT_FALSE(CPixelEncoder::NativelyTranscodable(PixelType(uint64_t(f)))) << f;
    EXPECT_TRUE(CPixelEncoder::NativelyTranscodable(letters("rgb", {5, 6, 5})));
}

TEST(ChannelData, ToUint)
{
    struct Case
    {
        VariableType value;
        unsigned int width;
        uint32_t expected;
    };
    const float inf = INFINITY;
    // Values are rescaled by the largest value of each width, not shifted: 200 of 255 in 5 bits is
    // 200 * 31 / 255 = 24.3, so 24, where a plain shift would give 25. Floats are clamped to 0 ..
    // 1 and rounded, so 0.5 * 255 = 127.5 gives 128. Negative values and NaN give 0, and a width
    // of 40 gives the 32-bit maximum.
    const Case cases[] = {
        {VariableType::Unsigned(255, 8), 8, 255},
        {VariableType::Unsigned(1023, 10), 8, 255},
        {VariableType::Unsigned(1, 1), 8, 255},
        {VariableType::Signed(127, 7), 8, 255},
        {VariableType::Signed(-5, 7), 8, 0},
        {VariableType::Float(0.5f), 8, 128},
        {VariableType::Float(-0.5f), 8, 0},
        {VariableType::Float(7.0f), 8, 255},
        {VariableType::Float(NAN), 8, 0},
        {VariableType::Float(inf), 16, 65535},
        {VariableType::Float(-inf), 16, 0},
        {VariableType::Float(1.0f), 40, 0xFFFFFFFFu},
        {VariableType::Unsigned(200, 8), 16, 200 * 257},
        {VariableType::Unsigned(200, 8), 5, 24},
        {VariableType::None(), 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.toUint(c.width), c.expected)
            << "value " << c.value.value << " kind " << int(c.value.kind) << " to " << c.width;
}

TEST(ChannelData, ReadsHalfAndSmallFloats)
{
    const Types halves = {LVT_SignedFloat, LVT_SignedFloat, LVT_SignedFloat, LVT_SignedFloat};
    const auto half = describe(letters("r", {16}), halves);
    // The sign has its own column because -0.0f == 0.0f is true, so comparing values alone would
    // accept a lost sign for 0x8000.
    struct Case
    {
        uint16_t bits;
        float expected;
        bool negative;
    };
    // 0x3C00 has exponent field 15, the bias, hence 1.0; 0xC000 has the sign bit and exponent
    // field 16, hence -2.0. 0x0001 is the smallest subnormal half, and it is expected to read as
    // exactly zero.
    for (const Case& c :
         {Case{0x0000, 0.0f, false}, Case{0x8000, 0.0f, true}, Case{0x3C00, 1.0f, false},
          Case{0x7C00, INFINITY, false}, Case{0xC000, -2.0f, true}, Case{0x0001, 0.0f, false}})
    {
        const uint8_t bytes[2] = {uint8_t(c.bits), uint8_t(c.bits >> 8)};
        const VariableType v = half->data.GetChannelValue(TCN_Red, bytes);
        EXPECT_EQ(v.kind, VK_Float);
        EXPECT_EQ(v.asFloat(), c.expected) << std::hex << c.bits;
        EXPECT_EQ(std::signbit(v.asFloat()), c.negative) << std::hex << c.bits;
    }

    // Unsigned floats: 11, 11 and 10 bits in a 32-bit word.
    const Types ufloat = {LVT_UnsignedFloat, LVT_UnsignedFloat, LVT_UnsignedFloat, LVT_UnsignedFloat};
    const auto packed = describe(letters("rgb", {11, 11, 10}), ufloat);
    // The first channel takes the top bits, so red starts at bit 21, green at 10 and blue at 0.
    // With 5 exponent bits and a bias of 15, red is 2^0 = 1. Green has exponent 16 and mantissa 32
    // of 64, so 2 * 1.5 = 3. Blue has only 5 mantissa bits, so its exponent 14 is shifted by 5 and
    // gives 0.5.
    const uint32_t word = (15u << 6) << 21 | (16u << 6 | 32u) << 10 | (14u << 5);
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    EXPECT_EQ(packed->data.GetChannelValue(TCN_Red, bytes).asFloat(), 1.0f);
    EXPECT_EQ(packed->data.GetChannelValue(TCN_Green, bytes).asFloat(), 3.0f);
    EXPECT_EQ(packed->data.GetChannelValue(TCN_Blue, bytes).asFloat(), 0.5f);
}
