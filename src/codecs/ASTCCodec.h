#pragma once

#include "texture/CMOXTexture.h"
#include "texture/LumakitEnums.h"

#include <astcenc.h>

#include <cstdint>
#include <map>

namespace moxtexture
{

/// An ASTC block footprint in texels.
struct ASTCBlockSize
{
    uint8_t x;
    uint8_t y;
    uint8_t z;
};

/// The footprint of each ASTC pixel format (27 to 50).
extern const std::map<uint32_t, ASTCBlockSize> astcBlockSizes;

/// The footprint of a pixel format; 1 x 1 x 1, which astcenc refuses, for a
/// format that is not ASTC.
ASTCBlockSize ASTCFootprint(uint32_t pixelFormat);

/// Compresses every surface of source (four 8-bit channels a texel, or four
/// half floats when its channel type is 12) into destination, whose pixel format
/// chooses the footprint. Quality 0-4 selects astcenc's fastest to exhaustive
/// preset, anything higher medium; sRGB sources use the sRGB profile, float
/// sources the HDR one. The work is spread over maxThreads threads (every worker
/// of the process's JobPool when 0, never more than it has), the calling thread
/// among them. destination must hold at least the source's MIP levels, array
/// members and faces with room for each surface, and source every surface's
/// texels; otherwise nothing is written.
/// Returns the bytes of blocks written, or 0 on any failure (surfaces written
/// before a failure of astcenc stay).
uint32_t ASTCCompress(const CMOXTexture& source, CMOXTexture& destination, LumakitCompressorQuality quality,
                      unsigned int maxThreads);

/// Decodes every surface of an ASTC source into destination on the calling
/// thread: four 8-bit channels a texel, or four half floats when the source's
/// channel type is 12 (HDR profile). destination must hold at least the
/// source's MIP levels, array members and faces with room for each decoded
/// surface, and source every surface's blocks; otherwise nothing is written.
/// Returns the texels decoded times 4 (8 for HDR), or 0 on any failure.
uint32_t ASTCDecompress(const CMOXTexture& source, CMOXTexture& destination);

/// One worker's share of a surface: compresses with thread index threadIndex
/// and stores astcenc's error in error when there is one (error is left alone
/// on success).
void JobDoCompress(astcenc_context* context, astcenc_image& image, unsigned char* output,
                   unsigned long outputLength, unsigned int threadIndex, astcenc_error& error);

} // namespace moxtexture
