/*
 * Turns the stored bits of one channel into a value tagged with its kind and width.
 * GetChannelValue looks up the channel's record and takes one of two routes: an aligned channel is
 * read as a whole element, any other is cut out of its plane's sample word by mask and shift. A
 * layout that neither route can read gives VariableType::None().
 */
#include "transcode/PerTextureData.h"

#include "transcode/SampleWord.h"
#include "transcode/SmallFloat.h"

namespace moxtexture
{

namespace
{

bool listed(unsigned int sampleBits, std::initializer_list<unsigned int> widths)
{
    for (unsigned int w : widths)
        if (w == sampleBits)
            return true;
    return false;
}

} // namespace

VariableType SPerTextureData::GetChannelValue(TranscoderChannelName name, const uint8_t* sample) const
{
    const SPerChannelData* c = GetChannel(name);
    // The type check also keeps out numbers past the last channel type, for which naturalWidth
    // knows no width.
    if (!c || c->variableType > LVT_UnsignedFloat)
        return VariableType::None();
    const LumakitVariableType type = c->variableType;
    const unsigned int width = c->bitWidth;
    const unsigned int sampleBits = planeSampleBits[c->plane];

    if (isAligned(type, width))
    {
        const unsigned int bytes = elementBytes(type, width);
        // An element that would lie beyond its sample word belongs to the next pixel (or
        // past the buffer); such a layout has no reading rule.
        if ((c->position + 1) * bytes * 8 > sampleBits)
            return VariableType::None();
        // For an 8-bit channel in a 32-bit sample, position 3 ends at bit 32 and is read here;
        // position 4 would end at bit 40 and was refused above.
        const uint32_t e = readElement(sample, c->position, bytes);
        switch (type)
        {
        case LVT_UnsignedByteNorm:
        case LVT_UnsignedByte:
        case LVT_UnsignedShortNorm:
        case LVT_UnsignedShort:
        case LVT_UnsignedIntegerNorm:
        case LVT_UnsignedInteger:
            return VariableType::Unsigned(e, c->bitWidth);
        case LVT_SignedByteNorm:
        case LVT_SignedByte:
            // The cast to the element's own width makes its top bit the sign: 0xFF becomes -1, not
            // 255. The sign bit is left out of the reported width, hence the minus one.
            return VariableType::Signed(static_cast<int8_t>(e), c->bitWidth - 1);
        case LVT_SignedShortNorm:
        case LVT_SignedShort:
            return VariableType::Signed(static_cast<int16_t>(e), c->bitWidth - 1);
        case LVT_SignedIntegerNorm:
        case LVT_SignedInteger:
            return VariableType::Signed(static_cast<int32_t>(e), c->bitWidth - 1);
        case LVT_SignedFloat:
            // A half has to be expanded first, while a 32-bit element already is a float's bit
            // pattern. Signed floats also report one bit less than their storage, 15 or 31.
            if (width == 16)
                return VariableType::Float(halfToFloat(static_cast<uint16_t>(e), true), 15);
            return VariableType::Float(VariableType{e, VK_Float, 0}.asFloat(), 31);
        case LVT_UnsignedFloat:
            if (width == 16)
                return VariableType::Float(halfToFloat(static_cast<uint16_t>(e), false), 16);
            return VariableType::Float(VariableType{e, VK_Float, 0}.asFloat(), 32);
        default:
            return VariableType::None();
        }
    }

    uint64_t word = 0;
    // Captures word by reference, so it must be called only after word is filled. With mask 0x7E0
    // and shift 5, the word 0xFFFF gives 0x7E0, then 63.
    const auto field = [&] { return static_cast<uint32_t>((word & c->position) >> c->shift); };
    switch (type)
    {
    case LVT_UnsignedByteNorm:
    case LVT_UnsignedByte:
    case LVT_SignedByteNorm:
    case LVT_SignedByte:
        if (!listed(sampleBits, {8, 16, 32, 64}))
            return VariableType::None();
        break;
    case LVT_UnsignedShortNorm:
    case LVT_UnsignedShort:
    case LVT_SignedShortNorm:
    case LVT_SignedShort:
        if (!listed(sampleBits, {16, 32, 64}))
            return VariableType::None();
        break;
    case LVT_UnsignedIntegerNorm:
    case LVT_UnsignedInteger:
        if (!listed(sampleBits, {24, 32, 64}))
            return VariableType::None();
        break;
    case LVT_SignedIntegerNorm:
    case LVT_SignedInteger:
        if (!listed(sampleBits, {32, 64}))
            return VariableType::None();
        break;
    default:
        // Floats: only the unsigned 11- and 10-bit fields of a 32-bit word are
        // masked; a stencil channel among floats reads as an integer byte.
        if (type == LVT_UnsignedFloat && (width == 11 || width == 10))
        {
            if (sampleBits != 32)
                return VariableType::None();
            readSampleWord(sample, sampleBits, word);
            const unsigned int mantissa = width == 11 ? UFLOAT11_MANTISSA_BITS : UFLOAT10_MANTISSA_BITS;
            return VariableType::Float(unsignedSmallFloatToFloat(field(), mantissa), c->bitWidth);
        }
        if (name == TCN_Stencil)
        {
            word = sample[0];
            return VariableType::Unsigned(field(), c->bitWidth);
        }
        return VariableType::None();
    }
    // The result needs no check: every width let through by the cases above is one that
    // readSampleWord accepts.
    readSampleWord(sample, sampleBits, word);
    if (isSignedType(type))
        return VariableType{field(), VK_Signed, static_cast<uint8_t>(width - 1)};
    return VariableType::Unsigned(field(), c->bitWidth);
}

} // namespace moxtexture
