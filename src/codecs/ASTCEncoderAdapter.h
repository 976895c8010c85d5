#pragma once

#include <astcenc.h>

#include <cstddef>
#include <cstdint>

namespace moxtexture
{

/// The astcenc calls of the ASTC codec, in the form the codec is written for:
/// presets 0 (fastest) to 4 (exhaustive) instead of astcenc's quality figures,
/// configurations and images by reference, swizzles by value, and decompression
/// as a one-thread operation. Profile values and flags pass through unchanged.
/// Every call returns astcenc's own error code (ASTCENC_SUCCESS is 0).
class ASTCEncoderAdapter
{
public:
    /// astcenc's quality figure of a preset: 0, 10, 60, 98, 100 for presets 0-4.
    /// A preset above 4 gives a figure astcenc refuses.
    static float QualityFromPreset(unsigned int preset);

    static astcenc_error ConfigInit(astcenc_profile profile, unsigned int blockX, unsigned int blockY,
                                    unsigned int blockZ, unsigned int preset, unsigned int flags,
                                    astcenc_config& config);
    static astcenc_error ContextAlloc(const astcenc_config& config, unsigned int threadCount,
                                      astcenc_context** context);
    /// Compresses the image's share of blocks that threadIndex stands for; every
    /// thread index of the context must call it for the image to be complete.
    static astcenc_error CompressImage(astcenc_context* context, astcenc_image& image,
                                       astcenc_swizzle swizzle, uint8_t* output, size_t outputLength,
                                       unsigned int threadIndex);
    /// Readies the context for the next image once every thread has returned.
    static astcenc_error CompressReset(astcenc_context* context);
    /// Decodes a whole image on the calling thread (thread index 0).
    static astcenc_error DecompressImage(astcenc_context* context, const uint8_t* data, size_t dataLength,
                                         astcenc_image& image, astcenc_swizzle swizzle);
    static void ContextFree(astcenc_context* context);

    /// Bytes per texel of the images of a profile: 8 (four half floats) for the
    /// HDR profiles, 4 (four bytes) for the LDR ones.
    static unsigned int TexelBytes(astcenc_profile profile);
};

/// Allocates the storage of the image's current dimensions (its level 0): one
/// buffer of dim_x x dim_y x dim_z texels of four channels, 8-bit for the LDR
/// profiles and half-float for the HDR ones, and a table of dim_z slice pointers
/// into it. Throws std::bad_alloc.
void AllocASTCEncImage(astcenc_image& image, astcenc_profile profile);

/// Gives the image smaller dimensions inside the storage AllocASTCEncImage made:
/// slice k then starts k x width x height texels into the buffer, so the slices
/// of a level are consecutive rows. width x height x depth and depth must not
/// exceed what was allocated.
void SetASTCEncImageSize(astcenc_image& image, unsigned int width, unsigned int height, unsigned int depth);

/// Frees what AllocASTCEncImage made; does nothing for an image without storage.
void FreeASTCEncImageData(astcenc_image& image);

} // namespace moxtexture
