/*
 * Encodes colours with a shared divisor and supplies the factor that undoes it. For each pixel the
 * writer finds the largest colour, picks a divisor that brings it towards full scale without
 * exceeding 1 itself, and stores it as the fourth byte after the scaled colours.
 */
#include "transcode/ChannelHelper_RGBD.h"

#include "transcode/Saturate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace moxtexture
{

float ChannelHelper_RGBD::ComputeMultiplier(float extra) const
{
    const float rangeStep = m_fMaximumRange / 255.0f;
    return extra > 0.0f ? rangeStep / extra : std::numeric_limits<float>::infinity();
}

void ChannelHelper_RGBD::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    const float k = 255.0f / m_fMaximumRange;
    for (unsigned long i = 0; i < count; ++i)
    {
        float rgb[3];
        ReadColour(input, rgb);
        const float m = std::max({0.000001f, rgb[0], rgb[1], rgb[2]});
        // With range 6 and a largest colour of 0.7, 8.57 rounds down to 8 and the scaled colour is
        // 0.7 * 8 / 6, about 0.93; rounding up to 9 would give 1.05 and clip.
        const float d = std::floor(std::max(1.0f, m_fMaximumRange / m)) / 255.0f;
        const float divisor = std::clamp(d, 0.0f, 1.0f);
        const float s = k * divisor;
        const uint32_t bytes[4] = {
            saturateToUint(rgb[0] * s * 255.0f, 255), saturateToUint(rgb[1] * s * 255.0f, 255),
            saturateToUint(rgb[2] * s * 255.0f, 255), saturateToUint(divisor * 255.0f, 255)};
        StoreBytes(bytes);
        input->NextPixel();
        NextPixel();
    }
}

} // namespace moxtexture
