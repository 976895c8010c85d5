#pragma once

#include <cstddef>
#include <cstdint>

namespace moxtexture
{

/// "MOX" followed by the byte 3: the version 3 magic and the FOURCC of every
/// metadata block this library defines.
constexpr uint32_t MOX_VERSION_3 = 0x03584F4D;
constexpr uint32_t MOX_METADATA_FOURCC = MOX_VERSION_3;
/// "MOX!": the magic field of a version 2 header.
constexpr uint32_t MOX_LEGACY_MAGIC = 0x21584F4D;

constexpr size_t MOX_HEADER_V1_SIZE = 44;
constexpr size_t MOX_HEADER_V2_SIZE = 52;
/// The version 3 header on disk; sizeof(MOXTextureHeaderV3) is larger because
/// of the 64-bit field's alignment, so it is always read field by field.
constexpr size_t MOX_HEADER_V3_SIZE = 52;
/// FOURCC, key and data size in front of every metadata block's data.
constexpr uint32_t MOX_METADATA_BLOCK_HEAD = 12;

/// Header flag: colour values are premultiplied by alpha.
constexpr uint32_t MOX_FLAG_PREMULTIPLIED = 2;

/// Keys of the library's metadata blocks.
enum MOXMetaDataKey : uint32_t
{
    MOX_KEY_BUMP_MAP = 1,
    MOX_KEY_CUBE_MAP_ORDER = 2,
    MOX_KEY_ORIENTATION = 3,
    MOX_KEY_BORDER = 4,
    MOX_KEY_CHANNEL_TYPES = 6,
    MOX_KEY_BASISLZ_GLOBAL_DATA = 7,
    MOX_KEY_MAX_RANGE = 8,
    MOX_KEY_KVNIC_PARAMETERS = 9,
};

/// Legacy header flags above the pixel-type byte.
enum MOXLegacyFlag : uint32_t
{
    MOX_LEGACY_PIXEL_TYPE_MASK = 0xFF,
    MOX_LEGACY_FLAG_MIPMAPS = 0x100,
    MOX_LEGACY_FLAG_BUMP_MAP = 0x400,
    MOX_LEGACY_FLAG_CUBE_MAP = 0x1000,
    MOX_LEGACY_FLAG_ALPHA = 0x8000,
    MOX_LEGACY_FLAG_VERTICAL_FLIP = 0x10000,
};

/// The current file header; its fields are also the in-memory texture header.
struct MOXTextureHeaderV3
{
    uint32_t u32Version = MOX_VERSION_3;
    uint32_t u32Flags = 0;
    uint64_t u64PixelFormat = 0;
    uint32_t u32ColourSpace = 0;
    uint32_t u32ChannelType = 0;
    uint32_t u32Height = 0;
    uint32_t u32Width = 0;
    uint32_t u32Depth = 0;
    uint32_t u32NumSurfaces = 0;
    uint32_t u32NumFaces = 0;
    uint32_t u32MIPMapCount = 0;
    uint32_t u32MetaDataSize = 0;
};

/// Legacy version 1 header (44 bytes on disk).
struct MOXTextureHeaderV1
{
    uint32_t u32HeaderSize = MOX_HEADER_V1_SIZE;
    uint32_t u32Height = 0;
    uint32_t u32Width = 0;
    uint32_t u32MIPMapCount = 0;
    uint32_t u32Flags = 0;
    uint32_t u32DataSize = 0;
    uint32_t u32BitCount = 0;
    uint32_t u32RBitMask = 0;
    uint32_t u32GBitMask = 0;
    uint32_t u32BBitMask = 0;
    uint32_t u32AlphaBitMask = 0;
};

/// Legacy version 2 header (52 bytes on disk): version 1 plus magic and surface count.
struct MOXTextureHeaderV2 : MOXTextureHeaderV1
{
    MOXTextureHeaderV2() { u32HeaderSize = MOX_HEADER_V2_SIZE; }
    uint32_t u32MOXMagic = MOX_LEGACY_MAGIC;
    uint32_t u32NumSurfaces = 0;
};

/// Little-endian field access for file bytes.
uint32_t readLE32(const uint8_t* bytes);
uint64_t readLE64(const uint8_t* bytes);
void writeLE32(uint8_t* bytes, uint32_t value);
void writeLE64(uint8_t* bytes, uint64_t value);

/// Reads or writes the 52-byte on-disk form of a version 3 header.
MOXTextureHeaderV3 readHeaderV3(const uint8_t bytes[MOX_HEADER_V3_SIZE]);
void writeHeaderV3(const MOXTextureHeaderV3& header, uint8_t bytes[MOX_HEADER_V3_SIZE]);
/// Reads the 44-byte on-disk form of a version 1 header.
MOXTextureHeaderV1 readHeaderV1(const uint8_t bytes[MOX_HEADER_V1_SIZE]);
/// Reads or writes the 52-byte on-disk form of a version 2 header.
MOXTextureHeaderV2 readHeaderV2(const uint8_t bytes[MOX_HEADER_V2_SIZE]);
void writeHeaderV2(const MOXTextureHeaderV2& header, uint8_t bytes[MOX_HEADER_V2_SIZE]);

} // namespace moxtexture
