#pragma once

#include "texture/LumakitEnums.h"
#include "texture/Pixel.h"

#include <cstdint>

namespace moxtexture
{

/// Resizes a width x height x depth image of pixels (x fastest, then y, then z)
/// to newWidth x newHeight x newDepth.
/// - LRM_Nearest copies, for destination index k of an axis, source element
///   trunc(k x old / new).
/// - LRM_Linear and LRM_Cubic take one SampleLinear or SampleCubic sample per
///   destination element. When an axis grows, every axis samples at k x old / new.
///   Otherwise the samples run linearly from 1 - new / old to old - 2 + new / old
///   (halving samples the centre of each pair; a new length of 1 samples element
///   0; an unchanged length maps each index to itself), and the cubic filter first
///   blurs the source with the binomial 1-2-1 kernel (3 x 3, or 3 x 3 x 3 when
///   the old depth is not 1) into a temporary copy.
/// Returns false, writing nothing, for a null pointer, an unknown mode, an old or
/// new element count of 2^32 or more, or an old dimension of 0 with a non-empty
/// destination. Returns true otherwise; a new dimension of 0 writes nothing.
/// Source and destination must not overlap. Defined for unsigned char, signed
/// char, unsigned short, short, unsigned int, int and float with N = 1 to 4.
template <typename T, unsigned int N>
bool StretchImage(const Pixel<T, N>* source, Pixel<T, N>* destination, uint32_t oldWidth, uint32_t oldHeight,
                  uint32_t oldDepth, uint32_t newWidth, uint32_t newHeight, uint32_t newDepth,
                  LumakitResizeMode mode);

#define MOX_STRETCH_IMAGE_MEMBERS(prefix, T)                                                                 \
    prefix template bool StretchImage<T, 1>(const Pixel<T, 1>*, Pixel<T, 1>*, uint32_t, uint32_t, uint32_t,  \
                                            uint32_t, uint32_t, uint32_t, LumakitResizeMode);                \
    prefix template bool StretchImage<T, 2>(const Pixel<T, 2>*, Pixel<T, 2>*, uint32_t, uint32_t, uint32_t,  \
                                            uint32_t, uint32_t, uint32_t, LumakitResizeMode);                \
    prefix template bool StretchImage<T, 3>(const Pixel<T, 3>*, Pixel<T, 3>*, uint32_t, uint32_t, uint32_t,  \
                                            uint32_t, uint32_t, uint32_t, LumakitResizeMode);                \
    prefix template bool StretchImage<T, 4>(const Pixel<T, 4>*, Pixel<T, 4>*, uint32_t, uint32_t, uint32_t,  \
                                            uint32_t, uint32_t, uint32_t, LumakitResizeMode);

#define MOX_STRETCH_IMAGE_ALL_MEMBERS(prefix)                                                                \
    MOX_STRETCH_IMAGE_MEMBERS(prefix, unsigned char)                                                         \
    MOX_STRETCH_IMAGE_MEMBERS(prefix, signed char)                                                           \
    MOX_STRETCH_IMAGE_MEMBERS(prefix, unsigned short)                                                        \
    MOX_STRETCH_IMAGE_MEMBERS(prefix, short)                                                                 \
    MOX_STRETCH_IMAGE_MEMBERS(prefix, unsigned int)                                                          \
    MOX_STRETCH_IMAGE_MEMBERS(prefix, int)                                                                   \
    MOX_STRETCH_IMAGE_MEMBERS(prefix, float)

// The 28 members are made once, in StretchImage.cpp.
MOX_STRETCH_IMAGE_ALL_MEMBERS(extern)

} // namespace moxtexture
