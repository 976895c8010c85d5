/*
 * Converts the three texture header versions between structs and their little-endian file bytes.
 * The header functions go through byte-wise helpers, so the result depends neither on host byte
 * order nor on struct padding or buffer alignment. Nothing is validated: magic, header size and
 * dimensions come back as stored, and the caller must supply a buffer of the full header length.
 */
#include "texture/MOXFileFormat.h"

namespace moxtexture
{

uint32_t readLE32(const uint8_t* b)
{
    // The casts come before the shifts because a byte promotes to signed int, where 0x80 or more
    // shifted by 24 does not fit.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

uint64_t readLE64(const uint8_t* b)
{
    return static_cast<uint64_t>(readLE32(b)) | uint64_t(readLE32(b + 4)) << 32;
}

void writeLE32(uint8_t* b, uint32_t v)
{
    // Lowest byte first: MOX_VERSION_3, 0x03584F4D, becomes 4D 4F 58 03.
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}

void writeLE64(uint8_t* b, uint64_t v)
{
    writeLE32(b, static_cast<uint32_t>(v));
    writeLE32(b + 4, static_cast<uint32_t>(v >> 32));
}

MOXTextureHeaderV3 readHeaderV3(const uint8_t b[MOX_HEADER_V3_SIZE])
{
    MOXTextureHeaderV3 h;
    h.u32Version = readLE32(b + 0);
    h.u32Flags = readLE32(b + 4);
    // The 64-bit field takes bytes 8 to 15, so the next field starts at 16.
    h.u64PixelFormat = readLE64(b + 8);
    h.u32ColourSpace = readLE32(b + 16);
    h.u32ChannelType = readLE32(b + 20);
    h.u32Height = readLE32(b + 24);
    h.u32Width = readLE32(b + 28);
    h.u32Depth = readLE32(b + 32);
    h.u32NumSurfaces = readLE32(b + 36);
    h.u32NumFaces = readLE32(b + 40);
    h.u32MIPMapCount = readLE32(b + 44);
    h.u32MetaDataSize = readLE32(b + 48);
    return h;
}

void writeHeaderV3(const MOXTextureHeaderV3& h, uint8_t b[MOX_HEADER_V3_SIZE])
{
    writeLE32(b + 0, h.u32Version);
    writeLE32(b + 4, h.u32Flags);
    writeLE64(b + 8, h.u64PixelFormat);
    writeLE32(b + 16, h.u32ColourSpace);
    writeLE32(b + 20, h.u32ChannelType);
    writeLE32(b + 24, h.u32Height);
    writeLE32(b + 28, h.u32Width);
    writeLE32(b + 32, h.u32Depth);
    writeLE32(b + 36, h.u32NumSurfaces);
    writeLE32(b + 40, h.u32NumFaces);
    writeLE32(b + 44, h.u32MIPMapCount);
    writeLE32(b + 48, h.u32MetaDataSize);
}

namespace
{

// Reads the 44 bytes that versions 1 and 2 have in common. A version 2 header binds to h as its
// base class, which leaves its two extra fields to the caller.
void readV1Fields(const uint8_t* b, MOXTextureHeaderV1& h)
{
    h.u32HeaderSize = readLE32(b + 0);
    h.u32Height = readLE32(b + 4);
    h.u32Width = readLE32(b + 8);
    h.u32MIPMapCount = readLE32(b + 12);
    h.u32Flags = readLE32(b + 16);
    h.u32DataSize = readLE32(b + 20);
    h.u32BitCount = readLE32(b + 24);
    h.u32RBitMask = readLE32(b + 28);
    h.u32GBitMask = readLE32(b + 32);
    h.u32BBitMask = readLE32(b + 36);
    h.u32AlphaBitMask = readLE32(b + 40);
}

} // namespace

MOXTextureHeaderV1 readHeaderV1(const uint8_t b[MOX_HEADER_V1_SIZE])
{
    MOXTextureHeaderV1 h;
    readV1Fields(b, h);
    return h;
}

MOXTextureHeaderV2 readHeaderV2(const uint8_t b[MOX_HEADER_V2_SIZE])
{
    MOXTextureHeaderV2 h;
    readV1Fields(b, h);
    h.u32MOXMagic = readLE32(b + 44);
    h.u32NumSurfaces = readLE32(b + 48);
    return h;
}

void writeHeaderV2(const MOXTextureHeaderV2& h, uint8_t b[MOX_HEADER_V2_SIZE])
{
    // The array order is the file layout: entry i lands at byte 4 * i, so u32NumSurfaces, entry
    // 12, fills bytes 48 to 51.
    const uint32_t fields[13] = {h.u32HeaderSize, h.u32Height,   h.u32Width,        h.u32MIPMapCount,
                                 h.u32Flags,      h.u32DataSize, h.u32BitCount,     h.u32RBitMask,
                                 h.u32GBitMask,   h.u32BBitMask, h.u32AlphaBitMask, h.u32MOXMagic,
                                 h.u32NumSurfaces};
    for (int i = 0; i < 13; ++i)
        writeLE32(b + 4 * i, fields[i]);
}

} // namespace moxtexture
