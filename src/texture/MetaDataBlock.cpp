/*
 * Gives metadata blocks value semantics: each block owns its byte array, and copying duplicates
 * it.
 */
#include "texture/MetaDataBlock.h"

#include <cstring>

namespace moxtexture
{

MetaDataBlock::MetaDataBlock(uint32_t fourcc, uint32_t key, uint32_t dataSize, const void* data)
    : u32Fourcc(fourcc), u32Key(key), u32DataSize(dataSize)
{
    if (dataSize == 0)
        return;
    Data.reset(new uint8_t[dataSize]());
    if (data)
        std::memcpy(Data.get(), data, dataSize);
}

MetaDataBlock::MetaDataBlock(const MetaDataBlock& other)
    : u32Fourcc(other.u32Fourcc), u32Key(other.u32Key), u32DataSize(other.u32DataSize)
{
    // A block with a size but no data copies as such: the size is kept and Data stays null.
    if (other.Data && u32DataSize)
    {
        Data.reset(new uint8_t[u32DataSize]);
        std::memcpy(Data.get(), other.Data.get(), u32DataSize);
    }
}

MetaDataBlock& MetaDataBlock::operator=(const MetaDataBlock& other)
{
    if (this != &other)
    {
        // Copying first means a failed allocation leaves this block unchanged.
        MetaDataBlock copy(other);
        *this = std::move(copy);
    }
    return *this;
}

} // namespace moxtexture
