/*
 * Encodes colours with a shared multiplier and supplies the factor that undoes it. The colours are
 * divided by the maximum range, and the largest of them sets the multiplier stored as the fourth
 * byte.
 */
#include "transcode/ChannelHelper_RGBM.h"

#include "transcode/Saturate.h"

#include <algorithm>
#include <cmath>

namespace moxtexture
{

float ChannelHelper_RGBM::ComputeMultiplier(float extra) const
{
    return m_fMaximumRange * extra;
}

void ChannelHelper_RGBM::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    for (unsigned long i = 0; i < count; ++i)
    {
        float rgb[3];
        ReadColour(input, rgb);
        for (float& c : rgb)
            c /= m_fMaximumRange;
        const float m = std::min(1.0f, std::max({0.000001f, rgb[0], rgb[1], rgb[2]}));
        // Rounding down could push the quotients below above 1 and clip them. With range 6 and a
        // largest colour of 0.5, 21.25 becomes 22 and the colour byte is about 246. The lower
        // limit on m keeps the multiplier from being 0.
        const float multiplier = std::ceil(m * 255.0f) / 255.0f;
        const uint32_t bytes[4] = {saturateToUint(rgb[0] / multiplier * 255.0f, 255),
                                   saturateToUint(rgb[1] / multiplier * 255.0f, 255),
                                   saturateToUint(rgb[2] / multiplier * 255.0f, 255),
                                   saturateToUint(multiplier * 255.0f, 255)};
        StoreBytes(bytes);
        input->NextPixel();
        NextPixel();
    }
}

} // namespace moxtexture
