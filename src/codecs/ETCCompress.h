#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// The block layouts the ETC encoder writes. The sRGB variants write the same
/// layout as their linear twins.
enum class ETCEncoderFormat
{
    None = 0,
    ETC1 = 1,
    ETC2_RGB = 2,
    ETC2_SRGB = 3,
    ETC2_RGBA = 4,
    ETC2_SRGBA = 5,
    R11 = 6,
    SignedR11 = 7,
    RG11 = 8,
    SignedRG11 = 9,
    ETC2_RGB_A1 = 10,
    ETC2_SRGB_A1 = 11,
};

/// The encoder format of a pixel format: colour space 0 (linear) picks the linear
/// variant, any other the sRGB one; isSigned picks the signed EAC formats. None
/// for a format the encoder does not write.
ETCEncoderFormat ETCEncoderFormatOf(LumakitPixelFormat format, LumakitColourSpace colourSpace, bool isSigned);

/// The search effort a quality buys: 0 for quality 0, 100 for quality 2, 40 for
/// any other.
int ETCEffortOf(LumakitCompressorQuality quality);

/// Encodes one surface into ETC1 (format 6), ETC2 RGB (22), ETC2 RGBA (23), ETC2
/// RGB with 1-bit alpha (24), EAC R11 (25) or EAC RG11 (26) blocks, row by row.
/// source holds width x height texels of four floats (red, green, blue, alpha),
/// rows packed: 0 to 1, or -1 to 1 for the signed EAC formats; NaN reads as 0
/// and anything outside the range is clamped to it. Format 24 makes texels with
/// alpha below one half transparent. Edge blocks repeat the last column and row.
/// The RGB error is weighted by the REC709 luma coefficients; alpha and EAC use
/// the plain squared error. Block rows are spread over the texture library's
/// JobPool: at most threads jobs plus the calling thread (threads 0 or 1 encodes
/// on the calling thread alone); the bytes do not depend on it.
/// destination must hold 8 bytes a block (16 for formats 23 and 26). Returns the
/// bytes written; 0 for another format, a null pointer, an empty surface, or a
/// count that does not fit 32 bits.
unsigned int ETCCompress(const void* source, void* destination, unsigned int width, unsigned int height,
                         LumakitCompressorQuality quality, LumakitPixelFormat format,
                         LumakitColourSpace colourSpace, bool isSigned, unsigned int threads);

} // namespace moxtexture
