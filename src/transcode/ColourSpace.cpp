/*
 * Converts single channel values between colour spaces by their transfer curves.
 * GetColourSpaceFromTo packs source and target into one code; ConvertToColourSpace unpacks it,
 * decodes to linear light and encodes for the target. Channels are handled separately, so colour
 * primaries aren't converted.
 */
#include "transcode/ColourSpace.h"

#include "texture/LumakitEnums.h"

#include <cmath>

namespace moxtexture
{

ColourSpaceFromTo GetColourSpaceFromTo(uint32_t source, uint32_t target)
{
    if (source == target || source > LCS_BT2020 || target > LCS_BT2020)
        return 0;
    // Each source has four codes, with its own number left out of the targets. Source 3 to target
    // 4 gives 16, and 3 to 1 gives 12 + 2 = 14.
    return 4 * source + (target < source ? target + 1 : target);
}

namespace
{

bool decodeEncode(ColourSpaceFromTo code, uint32_t& source, uint32_t& target)
{
    // Codes 11 (2 to 3) and 15 (3 to 2) count as no conversion, like 0 and codes out of range.
    if (code == 0 || code > 20 || code == 11 || code == 15)
        return false;
    source = (code - 1) / 4;
    const uint32_t t = (code - 1) % 4 + 1;
    // Undoes the gap left for the source: code 14 gives source 3 and t = 2, hence target 1.
    target = t <= source ? t - 1 : t;
    return true;
}

float decodeF(uint32_t space, float x)
{
    switch (space)
    {
    case LCS_sRGB:
        return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
    case LCS_BT601:
    case LCS_BT709:
        // The threshold is the power segment's encoded value at linear 0.018. Negative input takes
        // the linear segment and so never reaches pow.
        return x < 0.08124794f ? x * 0.22222222f : std::pow((x + 0.099f) / 1.099f, 2.2222223f);
    case LCS_BT2020:
        return x < 0.08144721f ? x * 0.22222222f : std::pow((x + 0.0993f) / 1.0993f, 2.2222223f);
    default:
        return x;
    }
}

float encodeF(uint32_t space, float x)
{
    switch (space)
    {
    case LCS_sRGB:
        return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 0.41666666f) - 0.055f;
    case LCS_BT601:
    case LCS_BT709:
        return x < 0.018f ? 4.5f * x : 1.099f * std::pow(x, 0.45f) - 0.099f;
    case LCS_BT2020:
        return x < 0.0181f ? 4.5f * x : 1.0993f * std::pow(x, 0.45f) - 0.0993f;
    default:
        return x;
    }
}

// The double-precision forms compare with the decode thresholds in single
// precision, as the float forms do, so both agree on which segment a value takes.
double decodeD(uint32_t space, double x)
{
    switch (space)
    {
    case LCS_sRGB:
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    case LCS_BT601:
    case LCS_BT709:
        return static_cast<float>(x) < 0.08124794f ? x * (1.0 / 4.5)
                                                   : std::pow((x + 0.099) / 1.099, 1.0 / 0.45);
    case LCS_BT2020:
        return static_cast<float>(x) < 0.08144721f ? x * (1.0 / 4.5)
                                                   : std::pow((x + 0.0993) / 1.0993, 1.0 / 0.45);
    default:
        return x;
    }
}

// fromLinear affects just the BT.2020 linear segment, where the product is then rounded to single
// precision as in encodeF.
double encodeD(uint32_t space, double x, bool fromLinear)
{
    switch (space)
    {
    case LCS_sRGB:
        return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
    case LCS_BT601:
    case LCS_BT709:
        return x < 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
    case LCS_BT2020:
        if (x < 0.0181)
            return fromLinear ? double(4.5f * static_cast<float>(x)) : 4.5 * x;
        return 1.0993 * std::pow(x, 0.45) - 0.0993;
    default:
        return x;
    }
}

} // namespace

template <> float ConvertToColourSpace<float>(ColourSpaceFromTo code, float x)
{
    uint32_t source = 0, target = 0;
    if (!decodeEncode(code, source, target))
        return x;
    // From sRGB to BT.709, 0.5 decodes to about 0.214 and encodes to about 0.450.
    return encodeF(target, decodeF(source, x));
}

template <> double ConvertToColourSpace<double>(ColourSpaceFromTo code, double x)
{
    uint32_t source = 0, target = 0;
    if (!decodeEncode(code, source, target))
        return x;
    return encodeD(target, decodeD(source, x), source == LCS_lRGB);
}

} // namespace moxtexture
