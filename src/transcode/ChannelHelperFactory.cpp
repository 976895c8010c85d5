#include "transcode/ChannelHelper.h"
#include "transcode/ChannelHelper_1bppBW.h"
#include "transcode/ChannelHelper_RGBD.h"
#include "transcode/ChannelHelper_RGBG.h"
#include "transcode/ChannelHelper_RGBM.h"
#include "transcode/ChannelHelper_SharedExponentR9G9B9E5.h"

namespace moxtexture
{

std::unique_ptr<ChannelHelper> CreateChannelHelper(const SPerTextureData* description, uint8_t* pixels)
{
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
        return nullptr;
    default:
        break;
    }
    const bool yuv = (f >= 59 && f <= 74) || (f >= LPF_YUV_3Plane_First && f <= LPF_YUV_3Plane_Last) ||
                     (f >= LPF_YUV_2Plane_First && f <= LPF_YUV_2Plane_Last);
    if (yuv)
        return nullptr;
    return std::make_unique<ChannelHelper>(description, pixels);
}

} // namespace moxtexture
