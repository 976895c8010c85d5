/*
 * Turns a texture header into the description from which channel values are located.
 * GetTranscodeFormat runs first and settles the pixel format, bits per pixel, channel count, plane
 * sample bits and channel types; InitChannelData then reads those fields and stores one record per
 * channel name. Letter formats supply their own names and widths, while enumerated formats, those
 * for which isCompressed() is true, take them from the layout tables here. The tables list fields
 * from the top of the sample word downwards, so their order decides where each field lands.
 */
#include "transcode/TranscodeFormat.h"

#include "transcode/CPixelEncoder.h"

namespace moxtexture
{

namespace
{

bool inRange(uint32_t f, uint32_t first, uint32_t last)
{
    return f >= first && f <= last;
}

bool oneOf(uint32_t f, std::initializer_list<uint32_t> list)
{
    for (uint32_t v : list)
        if (v == f)
            return true;
    return false;
}

// The letter x gets a real name, so padding may have bits. An unknown letter becomes TCN_None,
// which InitChannelData accepts only with zero bits.
TranscoderChannelName letterToName(char letter)
{
    switch (letter)
    {
    case 'r':
        return TCN_Red;
    case 'g':
        return TCN_Green;
    case 'b':
        return TCN_Blue;
    case 'a':
        return TCN_Alpha;
    case 'l':
        return TCN_Luminance;
    case 'i':
        return TCN_Intensity;
    case 'd':
        return TCN_Depth;
    case 's':
        return TCN_Stencil;
    case 'x':
        return TCN_Unspecified;
    default:
        return TCN_None;
    }
}

// 12 gives 19 / 8 * 8 = 16; 8 stays 8 and 0 stays 0.
uint32_t roundUpTo8(uint32_t bits)
{
    return (bits + 7) / 8 * 8;
}

/// Sample width of one plane of a multi-plane YUV format.
uint32_t planarComponentBits(uint32_t format, const SPerTextureData& data)
{
    // These formats hold 16-bit samples or 10- and 12-bit ones in 16-bit slots. They are listed
    // because the average below can come out too small: 24 bits over 3 channels would give 8.
    if (inRange(format, 283, 287) || inRange(format, 487, 491) || format == 502 || format == 503)
        return 16;
    // Bits per pixel is an average over subsampled planes, hence the rounding: 12 bits over 3
    // channels is 4, which becomes 8. A channel count of zero gives 0 instead of a division by
    // zero.
    return data.channelCount ? roundUpTo8(data.bitsPerPixel / data.channelCount) : 0;
}

struct LayoutChannel
{
    TranscoderChannelName name;
    uint8_t width;
    uint8_t plane;
};

// Fields of one plane are listed from the most significant down. Eight entries is the capacity,
// which the 1 bpp format uses up.
struct Layout
{
    LayoutChannel channels[8] = {};
    unsigned int count = 0;
    /// Spare bits beside each field, and whether the field sits at the low end.
    unsigned int spare = 0;
    bool lowAligned = false;
};

Layout makeLayout(std::initializer_list<LayoutChannel> channels, unsigned int spare = 0, bool low = false)
{
    Layout l;
    for (const LayoutChannel& c : channels)
        l.channels[l.count++] = c;
    l.spare = spare;
    l.lowAligned = low;
    return l;
}

/// Three planes holding Y, U and V (or Y, V and U) samples of one width.
Layout threePlanes(uint8_t width, unsigned int spare, bool low, bool swapChroma = false)
{
    const TranscoderChannelName u = swapChroma ? TCN_V : TCN_U;
    const TranscoderChannelName v = swapChroma ? TCN_U : TCN_V;
    return makeLayout({{TCN_Y, width, 0}, {u, width, 1}, {v, width, 2}}, spare, low);
}

/// Y in the first plane; both chroma samples share the second.
Layout twoPlanes(uint8_t width, unsigned int spare, bool low, bool swapChroma)
{
    const TranscoderChannelName u = swapChroma ? TCN_V : TCN_U;
    const TranscoderChannelName v = swapChroma ? TCN_U : TCN_V;
    // Both chroma entries name plane 1, so that plane's sample word must be two samples wide;
    // GetTranscodeFormat doubles its bits for this.
    return makeLayout({{TCN_Y, width, 0}, {u, width, 1}, {v, width, 1}}, spare, low);
}

/// A packed layout of four fields of one width in plane 0.
Layout four(TranscoderChannelName a, TranscoderChannelName b, TranscoderChannelName c,
            TranscoderChannelName d, uint8_t width, unsigned int spare = 0, bool low = false)
{
    return makeLayout({{a, width, 0}, {b, width, 0}, {c, width, 0}, {d, width, 0}}, spare, low);
}

/// Channel layouts of the enumerated formats handled directly; empty for the rest.
Layout enumeratedLayout(uint32_t f)
{
    switch (f)
    {
    case LPF_UYVY:
        return four(TCN_U, TCN_Y, TCN_V, TCN_SecondY, 8);
    case LPF_YUY2:
        return four(TCN_Y, TCN_U, TCN_SecondY, TCN_V, 8);
    case LPF_BW1bpp:
    {
        Layout l;
        // The leftmost field is bit 7: i = 0 gives name 16 + 7 = 23 and i = 7 gives 16.
        for (unsigned int i = 0; i < 8; ++i)
            l.channels[l.count++] = {static_cast<TranscoderChannelName>(TCN_Bit0 + 7 - i), 1, 0};
        return l;
    }
    case LPF_SharedExponentR9G9B9E5:
        // The exponent is listed first and so takes the top: in a 32-bit word the shifts are 27,
        // 18, 9 and 0.
        return makeLayout({{TCN_Extra, 5, 0}, {TCN_Blue, 9, 0}, {TCN_Green, 9, 0}, {TCN_Red, 9, 0}});
    case LPF_RGBG8888:
        return four(TCN_Red, TCN_Green, TCN_Blue, TCN_SecondGreen, 8);
    case LPF_GRGB8888:
        return four(TCN_Green, TCN_Red, TCN_SecondGreen, TCN_Blue, 8);
    case LPF_RGBM:
    case LPF_RGBD:
        return four(TCN_Red, TCN_Green, TCN_Blue, TCN_Extra, 8);
    case 59:
    case 60:
        // Each 10-bit field has 6 spare bits, filling a 16-bit slot. The even number of the pair
        // keeps the field at the low end of the slot, the odd one at the high end.
        return four(TCN_Alpha, TCN_U, TCN_Y, TCN_V, 10, 6, f == 60);
    case 61:
    case 62:
        return four(TCN_Alpha, TCN_U, TCN_Y, TCN_V, 12, 4, f == 62);
    case 63:
        return makeLayout({{TCN_Alpha, 2, 0}, {TCN_V, 10, 0}, {TCN_Y, 10, 0}, {TCN_U, 10, 0}});
    case 64:
        return four(TCN_U, TCN_Y, TCN_V, TCN_Alpha, 16);
    case 65:
        return four(TCN_Y, TCN_U, TCN_SecondY, TCN_V, 16);
    case 66:
        return four(TCN_U, TCN_Y, TCN_V, TCN_SecondY, 16);
    case 67:
    case 68:
        return four(TCN_V, TCN_SecondY, TCN_U, TCN_Y, 10, 6, f == 68);
    case 69:
    case 70:
        return four(TCN_SecondY, TCN_V, TCN_Y, TCN_U, 10, 6, f == 70);
    case 71:
    case 72:
        return four(TCN_V, TCN_SecondY, TCN_U, TCN_Y, 12, 4, f == 72);
    case 73:
    case 74:
        return four(TCN_SecondY, TCN_V, TCN_Y, TCN_U, 12, 4, f == 74);
    case 288:
        return threePlanes(8, 0, false, true);
    default:
        break;
    }
    if (inRange(f, 270, 287))
    {
        // Three runs of six depths: 8-bit, 10-bit high and low, 12-bit high and low, 16-bit.
        switch ((f - 270) % 6)
        {
        case 0:
            return threePlanes(8, 0, false);
        case 1:
            return threePlanes(10, 6, false);
        case 2:
            return threePlanes(10, 6, true);
        case 3:
            return threePlanes(12, 4, false);
        case 4:
            return threePlanes(12, 4, true);
        default:
            return threePlanes(16, 0, false);
        }
    }
    if (oneOf(f, {480, 486, 492}))
        return twoPlanes(8, 0, false, false);
    if (oneOf(f, {493, 498, 501}))
        return twoPlanes(8, 0, false, true);
    if (oneOf(f, {481, 487, 494}))
        return twoPlanes(10, 6, false, false);
    if (oneOf(f, {482, 488, 495}))
        return twoPlanes(10, 6, true, false);
    if (oneOf(f, {483, 489}))
        return twoPlanes(12, 4, false, false);
    if (oneOf(f, {484, 490}))
        return twoPlanes(12, 4, true, false);
    if (oneOf(f, {485, 491}))
        return twoPlanes(16, 0, false, false);
    if (oneOf(f, {496, 499, 502}))
        return twoPlanes(10, 6, false, true);
    if (oneOf(f, {497, 500, 503}))
        return twoPlanes(10, 6, true, true);
    // With no layout, InitChannelData sees unnamed channels of zero width.
    return Layout();
}

uint64_t fieldMask(unsigned int width, unsigned int shift)
{
    // Shifting a 64-bit value by 64 or more is undefined, so both ends are guarded. Width 5 at
    // shift 11 gives 0xF800.
    const uint64_t ones = width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
    return shift >= 64 ? 0 : ones << shift;
}

} // namespace

void GetIntermediateFormatForNativeFormats(uint32_t f, LumakitVariableType& type, SPerTextureData& data)
{
    // This is the starting count; the branches below replace it where the fields of one stored
    // word matter instead.
    data.channelCount = PixelType(uint64_t(f)).getNumChannels();
    if (oneOf(f, {16, 17, 20, 21, 53, 54}))
    {
        data.bitsPerPixel = 32;
        data.channelCount = 4;
    }
    else if (f == LPF_BW1bpp)
    {
        // One byte is described as eight one-bit channels, so that the fields fill shifts 7 to 0.
        data.bitsPerPixel = 8;
        data.channelCount = 8;
    }
    else if (f == LPF_SharedExponentR9G9B9E5)
    {
        data.channelCount = 4;
        type = LVT_UnsignedIntegerNorm;
    }
    else if (f == 63)
        type = LVT_UnsignedIntegerNorm;
    else if (inRange(f, 59, 62) || f == 64 || inRange(f, 271, 275) || inRange(f, 277, 281) ||
             inRange(f, 283, 287) || inRange(f, 481, 485) || inRange(f, 487, 491) || inRange(f, 494, 497) ||
             oneOf(f, {499, 500, 502, 503}))
        type = LVT_UnsignedShortNorm;
    else if (inRange(f, 65, 74))
    {
        // One word of these layouts carries two luma samples, so it spans a pixel pair. The size
        // is set to the whole 64-bit word because InitChannelData measures shifts from it.
        data.bitsPerPixel = 64;
        data.channelCount = 4;
        type = LVT_UnsignedShortNorm;
    }
    else if (oneOf(f, {282, 288, 486, 501}))
    {
        data.bitsPerPixel = roundUpTo8(data.bitsPerPixel);
        data.channelCount = 3;
    }
}

void GetTranscodeFormat(const CMOXTextureHeader& header, SPerTextureData& data, LumakitVariableType types[4])
{
    PixelType format = header.getPixelType();
    // Every slot is filled first, so a position that the per-channel call leaves alone still has a
    // type.
    for (int i = 0; i < 4; ++i)
        types[i] = header.getChannelType();
    header.getChannelType(types);
    data.bitsPerPixel = format.getBitsPerPixel();

    if (!format.isCompressed())
        data.channelCount = format.getNumChannels();
    else
    {
        // This type stands for native formats that do not set their own.
        LumakitVariableType t = LVT_UnsignedByteNorm;
        if (CPixelEncoder::NativelyTranscodable(format))
            GetIntermediateFormatForNativeFormats(format.getLowBits(), t, data);
        else
        {
            // From here on format is the substitute, and data describes that one rather than the
            // header's.
            format = CPixelEncoder::GetIntermediateFormatForNonNativeFormats(format.getLowBits(), true,
                                                                             header.getChannelType(), t);
            // The size must be replaced before the call below, which may round or overwrite it.
            data.bitsPerPixel = format.isCompressed() ? format.getBitsPerPixel() : format.getPixelTypeSize();
            if (format.isCompressed())
                GetIntermediateFormatForNativeFormats(format.getLowBits(), t, data);
            else
                data.channelCount = format.getNumChannels();
        }
        for (int i = 0; i < 4; ++i)
            types[i] = t;
    }

    data.colourSpace = header.getColourSpace();
    data.pixelFormat = format;
    // Only the address is kept, so the header's map must outlive the use of data.metadata.
    data.metadata = &header.getMetaDataMap();

    // Runs last because planarComponentBits divides the final bits per pixel by the final channel
    // count. With c = 16, two planes give 16, 32, 0 and three give 16, 16, 16.
    const unsigned int planes = format.numPlanes();
    const uint32_t c = planes > 1 ? planarComponentBits(format.getLowBits(), data) : 0;
    data.planeSampleBits[0] = planes > 1 ? c : data.bitsPerPixel;
    data.planeSampleBits[1] = planes == 3 ? c : (planes == 2 ? 2 * c : 0);
    data.planeSampleBits[2] = planes == 3 ? c : 0;
}

uint32_t InitChannelData(SPerTextureData& data, const LumakitVariableType types[4])
{
    if (data.channelCount == 0)
        return CDR_Success;
    const PixelType format = data.pixelFormat;
    const Layout layout = format.isCompressed() ? enumeratedLayout(format.getLowBits()) : Layout();
    // offset counts the bits used from the top of each plane's word, spare bits included; placed
    // counts the fields already put there.
    uint32_t offset[3] = {0, 0, 0};
    uint32_t placed[3] = {0, 0, 0};
    bool unnamedSeen = false;

    for (uint32_t i = 0; i < data.channelCount; ++i)
    {
        LayoutChannel lc = {TCN_None, 0, 0};
        unsigned int spare = 0;
        bool low = false;
        if (!format.isCompressed())
            lc = {letterToName(format.getChannelLetter(i)), format.getChannelBits(i), 0};
        else if (i < layout.count)
        {
            lc = layout.channels[i];
            spare = layout.spare;
            low = layout.lowAligned;
        }

        // A name indexes a single record, so a repeated letter is refused. Names left in
        // data.channels from an earlier call would count as repeats too, so start with fresh data.
        if (data.channels[lc.name])
            return CDR_DuplicateName;
        if (lc.name == TCN_None)
        {
            unnamedSeen = true;
            if (lc.width != 0)
                return CDR_UnnamedWithBits;
        }
        else
        {
            // Unnamed channels may only trail: a named one after a gap is an error.
            if (unnamedSeen)
                return CDR_NamedAfterUnnamed;
            if (lc.width == 0)
                return CDR_NamedWithoutBits;
        }

        SPerChannelData rec;
        // The index wraps because the 1 bpp format has eight channels but there are four types.
        rec.variableType = types[i % 4];
        rec.channelName = lc.name;
        rec.bitWidth = lc.width;
        rec.plane = lc.plane;
        // position has two meanings: for an aligned field it is the index of the sample within its
        // plane, otherwise the bit mask within the sample word.
        if (isAligned(rec.variableType, rec.bitWidth))
            rec.position = placed[lc.plane];
        else
        {
            // Signed arithmetic keeps an oversized field negative instead of wrapping. Widths 5,
            // 6, 5 in 16 bits give shifts 11, 5 and 0. With 10-bit fields and 6 spare bits in 64,
            // the first shift is 54 when high aligned and 48 when low aligned.
            const int64_t shift = int64_t(data.planeSampleBits[lc.plane]) - lc.width - (low ? spare : 0) -
                                  int64_t(offset[lc.plane]);
            // A field that does not fit its sample word gets no bits at all.
            const bool fits = shift >= 0 && shift < 64;
            rec.shift = fits ? static_cast<uint8_t>(shift) : 0;
            rec.position = fits ? fieldMask(lc.width, rec.shift) : 0;
        }
        // The whole slot is consumed whichever end the field sits at.
        offset[lc.plane] += spare + lc.width;
        ++placed[lc.plane];
        data.channels[lc.name] = rec;
    }
    return CDR_Success;
}

} // namespace moxtexture
