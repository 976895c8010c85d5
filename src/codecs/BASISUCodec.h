#pragma once

#include "texture/CMOXTexture.h"
#include "texture/LumakitEnums.h"

#include <cstdint>

namespace moxtexture
{

/// The UASTC encoder's search depth for a compressor quality: qualities 0 to 4
/// give 0 to 4, any other 2 (see EncodeUASTCBlock for what each depth does).
unsigned int UASTCSearchDepth(LumakitCompressorQuality quality);

/// Compresses an 8-bit RGBA texture into destination (pixel format 51, BASISU
/// ETC1S, or 52, BASISU UASTC), whose header carries the source's dimensions
/// and counts. Each depth slice of every MIP level of every member and face is
/// encoded as one image of a .basis file, which is then placed into the
/// destination by FromBasisCompressedDataStream (ETC1S: with its BasisLZ global
/// data; alpha slices when any texel is not opaque). The quality sets the UASTC
/// search depth (UASTCSearchDepth) or the ETC1S codebook sizes
/// (ETC1SClusters). The blocks are spread over maxThreads threads (the
/// hardware's count when 0; never more than the process's JobPool has
/// workers), the calling thread among them. Returns the destination's whole
/// data size, or 0 on failure (also when an image's ETC1S slices exceed the
/// 4 bits a texel its region holds).
uint32_t BASISUCompress(const CMOXTexture& source, CMOXTexture& destination, LumakitPixelFormat format,
                        LumakitCompressorQuality quality, unsigned int maxThreads);

/// Fills the texture's data from the length bytes of a .basis file, walking
/// members, faces, MIP levels and depth slices of the texture's own header and
/// taking the file's slices in order; an ETC1S file also gives the BasisLZ
/// global data block (metadata key 7), which replaces any earlier one. Each
/// slice must have its level's width and height, lie inside the file and fit
/// its image's region. True when exactly imageCount images were filled and
/// every slice of the file was used; on false, what was copied stays.
bool FromBasisCompressedDataStream(const unsigned char* basisBytes, uint64_t length, CMOXTexture& texture,
                                   unsigned int imageCount);

/// Decodes every depth slice of one surface of a BASISU texture into output as
/// 8-bit RGBA, rows of the level's width, slices one after another. UASTC
/// blocks become their ASTC equivalents and decode through astcenc (LDR).
/// ETC1S slices decode through the texture's BasisLZ global data (metadata key
/// 7), whose size, descriptors and sections are checked; an alpha slice gives
/// each texel's alpha. Returns width x height x depth x 4 of the level, or 0 on
/// failure (another format, an index out of range, a texture without data, a
/// missing or inconsistent key-7 block, a P-frame, a broken slice).
uint32_t BASISUDecompress(const CMOXTexture& texture, void* output, LumakitPixelFormat format,
                          unsigned int mipLevel, unsigned int member, unsigned int face);

} // namespace moxtexture
