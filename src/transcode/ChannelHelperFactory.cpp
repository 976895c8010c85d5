/*
 * Chooses the reader or writer class for a pixel format and builds it on the given pixels. A
 * format that is not compressed gets the base class at once; for the others the low bits of the
 * format select a class, first by named value and then by numeric range. A value that matches
 * nothing ends at the base class as well, so an unknown format yields an object and not null.
 */
#include "transcode/ChannelHelper.h"
#include "transcode/ChannelHelper_1bppBW.h"
#include "transcode/ChannelHelper_RGBD.h"
#include "transcode/ChannelHelper_RGBG.h"
#include "transcode/ChannelHelper_RGBM.h"
#include "transcode/ChannelHelper_SharedExponentR9G9B9E5.h"
#include "transcode/ChannelHelper_YUV_Interleaved_422.h"
#include "transcode/ChannelHelper_YUV_Interleaved_444.h"
#include "transcode/ChannelHelper_YUV_Planar_420.h"
#include "transcode/ChannelHelper_YUV_Planar_422.h"
#include "transcode/ChannelHelper_YUV_Planar_444.h"

namespace moxtexture
{

std::unique_ptr<ChannelHelper> CreateChannelHelper(const SPerTextureData* description, uint8_t* pixels)
{
    // The description and the pixels go to the new object as plain pointers that it does not own,
    // so both have to outlive it.
    const PixelType format = description->pixelFormat;
    if (!format.isCompressed())
        return std::make_unique<ChannelHelper>(description, pixels);
    const uint32_t f = format.getLowBits();
    switch (f)
    {
    case LPF_BW1bpp:
        return std::make_unique<ChannelHelper_1bppBW>(description, pixels);
    case LPF_SharedExponentR9G9B9E5:
        return std::make_unique<ChannelHelper_SharedExponentR9G9B9E5>(description, pixels);
    case LPF_RGBG8888:
    case LPF_GRGB8888:
        return std::make_unique<ChannelHelper_RGBG>(description, pixels);
    case LPF_RGBM:
        return std::make_unique<ChannelHelper_RGBM>(description, pixels);
    case LPF_RGBD:
        return std::make_unique<ChannelHelper_RGBD>(description, pixels);
    case LPF_UYVY:
    case LPF_YUY2:
        return std::make_unique<ChannelHelper_YUV_Interleaved_422>(description, pixels);
    default:
        break;
    }
    // Both ends belong to the range. The ranges tested below do not overlap, so their order does
    // not affect the result: 281 gives planar 4:2:2 and 282 gives planar 4:2:0.
    const auto in = [f](uint32_t first, uint32_t last) { return f >= first && f <= last; };
    if (in(65, 74))
        return std::make_unique<ChannelHelper_YUV_Interleaved_422>(description, pixels);
    if (in(59, 64))
        return std::make_unique<ChannelHelper_YUV_Interleaved_444>(description, pixels);
    if (in(270, 275) || in(492, 497))
        return std::make_unique<ChannelHelper_YUV_Planar_444>(description, pixels);
    if (in(276, 281) || in(480, 485) || in(498, 500))
        return std::make_unique<ChannelHelper_YUV_Planar_422>(description, pixels);
    if (in(282, 288) || in(486, 491) || in(501, 503))
        return std::make_unique<ChannelHelper_YUV_Planar_420>(description, pixels);
    return std::make_unique<ChannelHelper>(description, pixels);
}

} // namespace moxtexture
