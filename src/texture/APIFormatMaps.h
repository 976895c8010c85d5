#pragma once

#include "texture/LumakitEnums.h"
#include "texture/PixelType.h"

#include <cstdint>

// Translation between the library's format description (pixel type, channel type,
// colour space) and the published format codes of OpenGL, Vulkan, Direct3D 9 and
// DXGI. Forward maps return false when there is no code; reverse maps return
// false for a code they do not know and then leave their results untouched
// (except where noted).

namespace moxtexture
{

/// The KTX 1 style OpenGL description. Without a code: all five results are 0 for a
/// letter format; for an enumerated format format and type are 0 and typeSize 1.
bool getOpenGLFormat(PixelType pixelFormat, LumakitVariableType channelType, LumakitColourSpace colourSpace,
                     uint32_t& internalFormat, uint32_t& baseInternalFormat, uint32_t& format, uint32_t& type,
                     uint32_t& typeSize);
/// vkFormat is 0 (undefined) when there is no code.
bool getVulkanFormat(PixelType pixelFormat, LumakitVariableType channelType, LumakitColourSpace colourSpace,
                     uint32_t& vkFormat);
/// A Direct3D 9 format number or FOURCC; 0 when there is none.
bool getDirect3DFormat(PixelType pixelFormat, LumakitVariableType channelType, LumakitColourSpace colourSpace,
                       uint32_t& d3dFormat);
/// A DXGI format number; 0 when there is none.
bool getDirectXGIFormat(PixelType pixelFormat, LumakitVariableType channelType,
                        LumakitColourSpace colourSpace, uint32_t& dxgiFormat);

/// From an OpenGL internal format (and, for unsized ones, the type; format is not
/// used). An unsized internal format with an unknown type sets the colour space to linear.
bool getTalvoraFormatOGL(PixelType& pixelFormat, LumakitVariableType& channelType,
                         LumakitColourSpace& colourSpace, uint32_t internalFormat, uint32_t format,
                         uint32_t type);
bool getTalvoraFormatVulkan(PixelType& pixelFormat, LumakitVariableType& channelType,
                            LumakitColourSpace& colourSpace, uint32_t vkFormat);
/// premultiplied is set for DXT2 and DXT4 and cleared otherwise, also for an unknown code.
bool getTalvoraFormatD3D(PixelType& pixelFormat, LumakitVariableType& channelType,
                         LumakitColourSpace& colourSpace, bool& premultiplied, uint32_t d3dFormat);
bool getTalvoraFormatDXGI(PixelType& pixelFormat, LumakitVariableType& channelType,
                          LumakitColourSpace& colourSpace, uint32_t dxgiFormat);

} // namespace moxtexture
