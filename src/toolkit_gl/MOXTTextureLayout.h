#pragma once

#include "texture/CMOXTextureHeader.h"
#include "texture/MOXFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The GL-free half of the MOX texture upload: reading and checking a texture in
// memory, locating its images, choosing its GL target, software RUVEV decoding and
// the byte-order fix-up. Failures give 1 and a ready message (ending in a line feed)
// through `error`; nothing here prints.

/// A MOX texture read from memory and checked against its byte counts.
struct SMOXTTextureLayout
{
    /// The v3 form of the header (converted for legacy input).
    moxtexture::MOXTextureHeaderV3 header;
    /// Legacy data runs surface by surface, face by face, each with its whole MIP
    /// chain; v3 data runs level by level, then surface, then face.
    bool legacy = false;
    /// The image data and the bytes available from there on; at least the whole
    /// data size of the header.
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
};

/// Reads the header at `texture` (`textureSize` bytes), converting a legacy one; with
/// `metaData` also the v3 metadata blocks (merged into the map) or the metadata a
/// legacy header implies (replacing the map's contents). The map changes only when the
/// whole texture passes its checks. The data are `dataOverride` (`dataOverrideSize` bytes) when given, else
/// the bytes after the header and metadata. Fails when a field, a metadata block or the data reach past the
/// bytes given, or when the header describes no valid texture.
int MOXTTextureReadLayout(const void* texture, size_t textureSize, const void* dataOverride,
                          size_t dataOverrideSize, moxtexture::MetaDataMap* metaData,
                          SMOXTTextureLayout& layout, const char** error);

/// Byte offset, from the layout's data, of the image of one MIP level, surface and
/// face (all its depth slices); `header` is the layout's header as an object.
uint64_t MOXTTextureImageOffset(const SMOXTTextureLayout& layout, const moxtexture::CMOXTextureHeader& header,
                                uint32_t level, uint32_t surface, uint32_t face);

/// The GL target for a header's face, surface and depth counts: TEXTURE_2D,
/// TEXTURE_3D, TEXTURE_2D_ARRAY or TEXTURE_CUBE_MAP. Fails for the combinations the
/// GL cannot hold and for more than six faces.
int MOXTTextureChooseTarget(const moxtexture::MOXTextureHeaderV3& header, uint32_t& target,
                            const char** error);

/// Decodes every image of a first-generation RUVEV layout to RGBA8 into `out`, in v3
/// order (level, surface, face), and returns the RGBA8 header in `rgbaHeader`. Images
/// the decoder refuses stay zero. Fails when the pixel format is not first-generation
/// RUVEV or the memory cannot be had.
int MOXTTextureDecompressRUVEV(const SMOXTTextureLayout& layout, moxtexture::MOXTextureHeaderV3& rgbaHeader,
                               std::vector<uint8_t>& out, const char** error);

/// True when the first word of the bytes is the v3 version written in the opposite
/// byte order.
bool MOXTTextureIsByteReversed(const uint8_t* bytes, size_t size);

/// Converts a v3 file written in the opposite byte order, in place in `bytes` (the
/// caller's private copy): header fields, the heads of the metadata blocks and the
/// image data, one channel at a time: in 2- or 4-byte units for letter formats whose
/// channels are all 16 or 32 bits wide, else in 4-byte units for channel types 8 to
/// 12 and 2-byte units for 4 to 7; byte channel types stay as they are. Fails with a null message for a
/// channel type above 12, and with a message when the file is truncated.
int MOXTTextureReverseByteOrder(std::vector<uint8_t>& bytes, const char** error);

/// Converts a legacy file, always stored little-endian, for a big-endian host in place
/// in `bytes`: header fields and the image data in units of the legacy pixel type's
/// channel size. Fails with a message when the file is truncated.
int MOXTTextureReverseLegacyByteOrder(std::vector<uint8_t>& bytes, const char** error);

/// True on a host that stores multi-byte values most significant byte first.
bool MOXTTextureHostIsBigEndian();
