#pragma once

#include "codecs/RUVEVCompress.h"
#include "texture/CMOXTexture.h"
#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Bytes of one w x h surface in RUVEV HDR format 55 to 58: a 4 bpp texture of
/// the log luminance followed by a 2 bpp (55, 57) or 4 bpp (56, 58) texture of
/// the channels' shares, each on its generation's whole blocks. 0 for any other
/// format or a size beyond 32 bits.
unsigned int MOXTCHDRFmtSize(unsigned int width, unsigned int height, LumakitPixelFormat format);

/// First-texture texel of a float RGB pixel: red floor(L), green ceil(L) of the
/// log luminance L = (log2(Y) x 16 + 255) / 2 in 0 .. 255, blue 0, alpha 255,
/// with Y = (R + 2 G + B) / 4 over the non-negative channels, at least 1e-6.
void hdrLogLuminanceTexel(const float* rgb, unsigned char* rgba);

/// Luminance a decoded first-texture texel stands for: 2^((red + green - 255) / 16).
float hdrDecodedLuminance(const unsigned char* rgba);

/// Second-texture texel: each channel's share of the decoded luminance y,
/// R / y x 255 / 4, G / y x 255 / 2, B / y x 255 / 4 rounded to nearest and
/// clamped to 0 .. 255; alpha 255.
void hdrShareTexel(const float* rgb, float y, unsigned char* rgba);

/// Encodes every level, member and face of a texture of 32-bit float RGB
/// pixels into target (already made for the format with the source's size and
/// counts). The first-generation formats need power-of-two sizes. Returns the
/// bytes written, 0 on failure (elements done before it stay written).
unsigned int MOXTCHDRCompress(const CMOXTexture& source, CMOXTexture& target, LumakitPixelFormat format,
                              LumakitCompressorQuality quality, unsigned int maxThreads);

/// Encodes one surface of width x height float RGB pixels into output. Returns
/// nonzero on success.
int CompressDualTextureLogYUVW(const float* source, void* output, unsigned int width, unsigned int height,
                               LumakitCompressorQuality quality, RUVEVBitsPerPixel bpp, RUVEVGeneration generation,
                               unsigned int maxThreads);

/// Decodes one stored surface to width x height x 3 floats. Returns
/// width x height x 12, or 0 for another format, a null pointer or a failed decode.
unsigned int MOXTCHDRDecompress(const void* data, void* output, unsigned int width, unsigned int height,
                                LumakitPixelFormat format);

/// The decoder of one surface; true on success.
bool DecompressDualTextureLogYUVW(const unsigned char* data, float* output, unsigned int width,
                                  unsigned int height, RUVEVBitsPerPixel bpp, RUVEVGeneration generation);

} // namespace moxtexture
