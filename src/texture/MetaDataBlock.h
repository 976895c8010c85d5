#pragma once

#include <cstdint>
#include <memory>

namespace moxtexture
{

/// One metadata record of a texture: FOURCC, key, data size and the owned data
/// bytes. The data pointer may be null whatever the data size says; copies are deep.
class MetaDataBlock
{
public:
    MetaDataBlock() = default;
    /// A block of dataSize bytes, copied from data, or zero-filled when data is null.
    MetaDataBlock(uint32_t fourcc, uint32_t key, uint32_t dataSize, const void* data = nullptr);
    MetaDataBlock(const MetaDataBlock& other);
    MetaDataBlock(MetaDataBlock&& other) noexcept = default;
    MetaDataBlock& operator=(const MetaDataBlock& other);
    MetaDataBlock& operator=(MetaDataBlock&& other) noexcept = default;
    ~MetaDataBlock() = default;

    /// The block's length in a file: data size plus FOURCC, key and size fields.
    uint64_t SizeOfBlock() const { return uint64_t(u32DataSize) + 12; }

    uint32_t u32Fourcc = 0;
    uint32_t u32Key = 0;
    uint32_t u32DataSize = 0;
    std::unique_ptr<uint8_t[]> Data;
};

} // namespace moxtexture
