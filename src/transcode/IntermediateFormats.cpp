/*
 * Chooses the intermediate format and channel type through which a format without native handling
 * is converted. NativelyTranscodable separates the two groups of formats.
 * GetIntermediateFormatForNonNativeFormats takes a format number through a chain of cases and
 * returns at the first that matches, looking KVNIC numbers up in a constant table. The channel
 * type starts as the source's and is replaced only where the intermediate needs another.
 */
#include "transcode/CPixelEncoder.h"

namespace moxtexture
{

namespace
{

// The array parameter takes exactly four characters and the terminator, so shorter channel names
// must be padded: "rg\0\0" fits, while "rg" would not compile. Widths follow the order of the
// letters, and unused places keep width 0.
PixelType letters(const char (&l)[5], uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0)
{
    return PixelType(l[0], l[1], l[2], l[3], b0, b1, b2, b3);
}

const PixelType kRGBA8 = letters("rgba", 8, 8, 8, 8);

struct KvnicRun
{
    // The highest format number of the run, itself included. The lowest is implied by the entry
    // before, so the table must stay in ascending order of this field.
    uint32_t last;
    PixelType format;
    /// The channel type of the intermediate data; LVT_Invalid keeps the source's.
    LumakitVariableType type;
};

// The KVNIC formats in runs of three (one run of twelve for the 4:2:2 packings).
const KvnicRun kKvnicRuns[] = {
    {702, letters("ax\0\0", 8, 24), LVT_Invalid},
    {705, letters("r\0\0\0", 8), LVT_Invalid},
    {708, letters("r\0\0\0", 16), LVT_UnsignedShortNorm},
    {711, letters("r\0\0\0", 32), LVT_UnsignedIntegerNorm},
    {714, letters("rg\0\0", 8, 8), LVT_Invalid},
    {717, letters("rg\0\0", 16, 16), LVT_UnsignedShortNorm},
    {720, letters("rg\0\0", 32, 32), LVT_UnsignedIntegerNorm},
    {723, letters("rgb\0", 8, 8, 8), LVT_Invalid},
    {726, letters("rgb\0", 16, 16, 16), LVT_UnsignedShortNorm},
    {729, letters("rgb\0", 32, 32, 32), LVT_UnsignedIntegerNorm},
    {732, kRGBA8, LVT_Invalid},
    {735, letters("rgba", 16, 16, 16, 16), LVT_UnsignedShortNorm},
    {738, letters("rgba", 32, 32, 32, 32), LVT_UnsignedIntegerNorm},
    {741, letters("argb", 4, 4, 4, 4), LVT_UnsignedShortNorm},
    {744, letters("argb", 8, 3, 3, 2), LVT_UnsignedShortNorm},
    {747, letters("argb", 1, 5, 5, 5), LVT_UnsignedShortNorm},
    {750, letters("rgba", 5, 5, 5, 1), LVT_UnsignedShortNorm},
    {753, letters("rgb\0", 5, 6, 5), LVT_UnsignedShortNorm},
    {756, letters("abgr", 2, 10, 10, 10), LVT_UnsignedIntegerNorm},
    {759, letters("rbga", 10, 10, 10, 2), LVT_UnsignedIntegerNorm},
    {762, letters("xd\0\0", 8, 24), LVT_UnsignedIntegerNorm},
    {765, letters("sd\0\0", 8, 24), LVT_UnsignedIntegerNorm},
    {768, letters("sx\0\0", 8, 24), LVT_UnsignedIntegerNorm},
    {771, letters("ds\0\0", 24, 8), LVT_UnsignedIntegerNorm},
    {774, PixelType(LPF_SharedExponentR9G9B9E5), LVT_UnsignedFloat},
    {777, letters("rgb\0", 11, 11, 10), LVT_UnsignedFloat},
    {780, letters("bgr\0", 10, 11, 11), LVT_UnsignedFloat},
    {783, letters("bgra", 8, 8, 8, 8), LVT_Invalid},
    {786, PixelType(LPF_RGBG8888), LVT_Invalid},
    {789, PixelType(LPF_GRGB8888), LVT_Invalid},
    {792, PixelType(LPF_UYVY), LVT_Invalid},
    {795, PixelType(LPF_YUY2), LVT_Invalid},
    {798, PixelType(LPF_YUV_2P_444_8bit), LVT_Invalid},
    {801, PixelType(LPF_YVU_2P_444_8bit), LVT_Invalid},
    {804, PixelType(LPF_YUV_2P_444_16bit), LVT_Invalid},
    {807, PixelType(LPF_YUV_2P_422_8bit), LVT_Invalid},
    {810, PixelType(LPF_YVU_2P_422_8bit), LVT_Invalid},
    {813, PixelType(LPF_YVU_2P_422_10bit), LVT_Invalid},
    {816, PixelType(LPF_YUV_2P_420_8bit), LVT_Invalid},
    {819, PixelType(LPF_YVU_2P_420_8bit), LVT_Invalid},
    {822, PixelType(LPF_YVU_2P_420_10bit), LVT_Invalid},
    {825, PixelType(LPF_YUV_3P_444_8bit), LVT_Invalid},
    {828, PixelType(LPF_YUV_3P_444_10bitHigh), LVT_Invalid},
    {831, PixelType(LPF_YUV_3P_420_8bit), LVT_Invalid},
    {834, PixelType(LPF_YVU_3P_420_8bit), LVT_Invalid},
};

bool inRange(uint32_t f, uint32_t first, uint32_t last)
{
    return f >= first && f <= last;
}

} // namespace

// Uncompressed formats pass at once. The others are matched by the number in their low bits, with
// both ends of each range included.
bool CPixelEncoder::NativelyTranscodable(const PixelType& format)
{
    if (!format.isCompressed())
        return true;
    const uint32_t f = format.getLowBits();
    return inRange(f, LPF_UYVY, LPF_GRGB8888) || f == LPF_RGBM || f == LPF_RGBD || inRange(f, 59, 74) ||
           inRange(f, LPF_YUV_3Plane_First, LPF_YUV_3Plane_Last) ||
           inRange(f, LPF_YUV_2Plane_First, LPF_YUV_2Plane_Last);
}

PixelType CPixelEncoder::GetIntermediateFormatForNonNativeFormats(uint32_t format, bool forEncoding,
                                                                  LumakitVariableType sourceType,
                                                                  LumakitVariableType& type)
{
    // Set before any return, so the caller gets a type on every path. The sign is taken from
    // sourceType and is not affected by later changes to type.
    type = sourceType;
    const bool isSigned = channel_type::isSigned(sourceType);
    // The BC1 to BC5 intermediates have 8-bit channels: a 32-bit normalised
    // type (textures read from DX10 files once carried it) would make them
    // read as packed fields of a 32-bit word, reversed or empty.
    if (inRange(format, LPF_DXT1, LPF_BC5) &&
        (sourceType == LVT_UnsignedIntegerNorm || sourceType == LVT_SignedIntegerNorm))
        type = isSigned ? LVT_SignedByteNorm : LVT_UnsignedByteNorm;
    switch (format)
    {
    // The direction decides the layout: encoding starts from four 8-bit channels, while decoding
    // yields only the channels the block format stores, one here and two for BC5.
    case LPF_BC4:
        if (forEncoding)
            return kRGBA8;
        if (isSigned)
            type = LVT_SignedByteNorm;
        return letters("r\0\0\0", 8);
    case LPF_BC5:
        if (forEncoding)
            return kRGBA8;
        if (isSigned)
            type = LVT_SignedByteNorm;
        return letters("rg\0\0", 8, 8);
    default:
        break;
    }
    if (format == LPF_ETC1 || inRange(format, LPF_ETC2_RGB, LPF_EAC_RG11))
    {
        if (forEncoding)
        {
            // Encoding takes 32-bit float channels for every format of this group. Only the sign
            // of the source type carries over, not its width.
            type = isSigned ? LVT_SignedFloat : LVT_UnsignedFloat;
            return letters("rgba", 32, 32, 32, 32);
        }
        switch (format)
        {
        case LPF_ETC2_RGBA:
        case LPF_ETC2_RGB_A1:
            return kRGBA8;
        // EAC carries 11 bits of precision, which 8-bit channels would cut, so the decoded channel
        // has 16 bits. The type must become a short to match that width, or the channel would no
        // longer count as aligned.
        case LPF_EAC_R11:
            type = isSigned ? LVT_SignedShortNorm : LVT_UnsignedShortNorm;
            return letters("r\0\0\0", 16);
        case LPF_EAC_RG11:
            // Two 16-bit channels, red first, as the decoder writes them.
            type = isSigned ? LVT_SignedShortNorm : LVT_UnsignedShortNorm;
            return letters("rg\0\0", 16, 16);
        default: // ETC1, ETC2 RGB
            type = LVT_UnsignedByteNorm;
            return letters("rgb\0", 8, 8, 8);
        }
    }
    // With a signed float type, 16-bit channels are read as half floats. The type itself stays the
    // source's here.
    if (inRange(format, LPF_ASTC_4x4, LPF_ASTC_6x6x6))
        return sourceType == LVT_SignedFloat ? letters("rgba", 16, 16, 16, 16) : kRGBA8;
    if (inRange(format, LPF_RUVEV1_HDR_6bpp, LPF_RUVEV2_HDR_8bpp))
    {
        // Decoded HDR values can exceed 1, so the type is forced to float to fit the 32-bit
        // channels, whatever the source type says.
        type = LVT_SignedFloat;
        return letters("rgb\0", 32, 32, 32);
    }
    if (inRange(format, LPF_KVNIC_First, LPF_KVNIC_Last))
    {
        // The first entry whose last number is not below format wins. Format 707 passes 702 and
        // 705 and stops at 708, giving a 16-bit red channel and LVT_UnsignedShortNorm. Format 704
        // stops at 705, where LVT_Invalid leaves the type as it was. A number above the last entry
        // would drop out of the loop to the RGBA8 default.
        for (const KvnicRun& run : kKvnicRuns)
            if (format <= run.last)
            {
                if (run.type != LVT_Invalid)
                    type = run.type;
                return run.format;
            }
    }
    // The RUVEV, DXT, BC6H, BC7 and BASISU formats, everything handled directly,
    // and every number that names no format.
    return kRGBA8;
}

} // namespace moxtexture
