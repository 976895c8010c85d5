#pragma once

#include "texture/CMOXTextureHeader.h"
#include "texture/MOXFileFormat.h"

#include <cstddef>
#include <cstdint>

// Upload of MOX textures (version 3, or the legacy versions 1 and 2) to OpenGL.
// Results: 0 success, 1 failure. Failures of the loaders print one line to standard
// error through MOXTErrorOutputDebug; the GL context must be current.

/// The GL internal format, format and type of a v3 header's pixel format, colour space
/// and channel type. All three are 0 when the GL has no matching format.
void MOXTGetOGLTextureFormat(const moxtexture::MOXTextureHeaderV3& header, uint32_t& internalFormat,
                             uint32_t& format, uint32_t& type);

/// Uploads the MOX texture of `textureSize` bytes at `texture` into a new GL texture.
///
/// `textureName` receives the texture's name (0 on failure; a texture created before a
/// failure is deleted). `headerOut`, when non-null, receives the 52 bytes of the v3
/// header as laid out at the start of a `MOXTextureHeaderV3` (converted for legacy
/// input). `allowDecompress` permits decoding first-generation RUVEV data to RGBA8 when
/// the GL cannot take it compressed. MIP level `firstLevel` becomes GL level 0.
/// `dataOverride`, when non-null, holds the `dataOverrideSize` bytes of image data
/// instead of the bytes after the header. `metaData`, when non-null, receives the v3
/// metadata blocks (merged into what it holds) or, for legacy input, is replaced by the
/// metadata the legacy flags imply.
///
/// Every header field, metadata block and data size is checked against the byte counts
/// before anything is read: a truncated texture fails with a message.
int MOXTTextureLoadFromPointer(const void* texture, size_t textureSize, uint32_t* textureName,
                               void* headerOut, bool allowDecompress, uint32_t firstLevel,
                               const void* dataOverride, size_t dataOverrideSize,
                               moxtexture::MetaDataMap* metaData);

/// Opens `fileName` through CMOXTResourceFile (disk, then the registered memory files)
/// and uploads it with MOXTTextureLoadFromPointer. A v3 file written in the opposite
/// byte order is converted on a private copy first. 1 without a message when the file
/// cannot be opened or its byte-reversed channel type is above 12; 1 with the reason and size
/// for a disk file over moxtexture::CMOXTexture::FileSizeLimit(), which is never read. Where
/// error is given, it is set to why a disk file that is there could not be read (as
/// CMOXTResourceFile::Error says it: too large, or another program still saving it), else 0.
int MOXTTextureLoadFromMOX(const char* fileName, uint32_t* textureName, void* headerOut, bool allowDecompress,
                           uint32_t firstLevel, moxtexture::MetaDataMap* metaData, int* error = nullptr);

/// Builds a new single-face 2D texture (52-byte v3 header followed by its data, freed
/// with delete[] on the uint8_t block) of `repeat` times the input width on each side
/// by tiling each MIP level of the `inSize` bytes at `in` (header followed by data).
/// Only levels the input holds are tiled, and the output's MIP count is the number of
/// levels filled. `*out` is null when the input is truncated, not a single-face 2D
/// texture, or the output cannot be made.
void MOXTTextureTile(moxtexture::MOXTextureHeaderV3** out, const moxtexture::MOXTextureHeaderV3* in,
                     size_t inSize, int repeat);
