#pragma once

#include <cstdint>
#include <vector>

namespace moxtexture
{

constexpr uint32_t kBasisHeaderSize = 77;
constexpr uint32_t kBasisSliceSize = 23;
constexpr uint16_t kBasisSignature = 0x4273;
constexpr uint16_t kBasisVersion = 0x13;
constexpr uint16_t kBasisFlagETC1S = 1;
constexpr uint16_t kBasisFlagHasAlpha = 4;
constexpr uint8_t kBasisSliceAlpha = 1;
constexpr uint8_t kBasisFormatETC1S = 0;
constexpr uint8_t kBasisFormatUASTC = 1;
constexpr uint8_t kBasisLastTextureType = 4;
constexpr uint8_t kBasisTypeCubeArray = 2;

/// The 77-byte header of a .basis file (little-endian, packed).
struct SBasisHeader
{
    uint16_t signature = kBasisSignature;
    uint16_t version = kBasisVersion;
    uint16_t headerSize = kBasisHeaderSize;
    uint16_t headerCRC = 0;
    uint32_t dataSize = 0;
    uint16_t dataCRC = 0;
    uint32_t totalSlices = 0; ///< 24 bits
    uint32_t totalImages = 0; ///< 24 bits
    uint8_t format = kBasisFormatUASTC;
    uint16_t flags = 0;
    uint8_t textureType = 0;
    uint32_t usPerFrame = 0; ///< 24 bits
    uint32_t reserved = 0;
    uint32_t userData0 = 0;
    uint32_t userData1 = 0;
    uint16_t endpointCount = 0;
    uint32_t endpointOffset = 0;
    uint32_t endpointSize = 0; ///< 24 bits
    uint16_t selectorCount = 0;
    uint32_t selectorOffset = 0;
    uint32_t selectorSize = 0; ///< 24 bits
    uint32_t tablesOffset = 0;
    uint32_t tablesSize = 0;
    uint32_t sliceOffset = 0;
    uint32_t extendedOffset = 0;
    uint32_t extendedSize = 0;
};

/// One 23-byte slice descriptor.
struct SBasisSlice
{
    uint32_t imageIndex = 0; ///< 24 bits
    uint8_t level = 0;
    uint8_t flags = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t blocksX = 0;
    uint16_t blocksY = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint16_t crc = 0;
};

/// Reads the header from 77 bytes.
SBasisHeader ReadBasisHeader(const uint8_t* bytes);
/// Writes the header as it stands (its CRC fields included) into 77 bytes.
void WriteBasisHeader(const SBasisHeader& header, uint8_t* bytes);
/// Reads descriptor index of a file whose header says where the array starts;
/// the caller has checked that it lies inside the file.
SBasisSlice ReadBasisSlice(const uint8_t* file, const SBasisHeader& header, uint32_t index);
void WriteBasisSlice(const SBasisSlice& slice, uint8_t* bytes);

/// What a checked .basis file holds: the header and the shape of its images.
struct SBasisFileInfo
{
    SBasisHeader header;
    uint32_t levels = 0; ///< MIP levels of every image
    uint32_t width = 0;  ///< level 0 of every image
    uint32_t height = 0;
};

/// Checks a whole .basis file of length bytes: signature, version, header
/// size, data size, the header and data CRCs, format and texture type,
/// codebooks and slice descriptors inside the file, every slice inside the
/// file with block counts that match its size, alpha slices paired with their
/// RGB slices, and every image holding levels 0 to L - 1 once, with the same L
/// and the same level-0 size for all. Slice CRCs are not checked (writers
/// differ on what an ETC1S slice's CRC covers). False at the first failure.
bool CheckBasisFile(const uint8_t* data, uint64_t length, SBasisFileInfo& info);

/// A slice to write: its descriptor (offset and CRC are filled in) and bytes.
struct SBasisSliceSource
{
    SBasisSlice desc;
    const uint8_t* data = nullptr;
};

/// Lays out a .basis file: header, the ETC1S codebooks (endpointSize +
/// selectorSize + tablesSize bytes of codebooks, placed first), the slices in
/// order and the descriptor array, with every offset, size and CRC set. The
/// header's format, flags, type, image count and codebook counts and sizes are
/// the caller's. False (file untouched) for more than 0xFFFFFF slices or a
/// file of 2^32 bytes or more.
bool BuildBasisFile(SBasisHeader header, const uint8_t* codebooks, const std::vector<SBasisSliceSource>& slices,
                    std::vector<uint8_t>& file);

} // namespace moxtexture
