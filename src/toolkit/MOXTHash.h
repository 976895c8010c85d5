#pragma once

#include <cstddef>
#include <cstdint>

class CMOXTString;

/**
 * A 32-bit FNV-1 hash value (multiply, then exclusive-or, per byte; offset basis 2166136261,
 * prime 16777619). The empty input hashes to 0, not to the offset basis.
 */
class CMOXTHash
{
public:
    CMOXTHash() : m_ui32Hash(0) {}
    /** FNV-1 of the text's bytes. */
    CMOXTHash(const CMOXTString& text);
    /** FNV-1 of the bytes up to the NUL; a null text hashes to 0. */
    CMOXTHash(const char* text);
    /** FNV-1 over every byte of the block. */
    CMOXTHash(const void* data, size_t size);

    bool operator==(const CMOXTHash& other) const { return m_ui32Hash == other.m_ui32Hash; }
    bool operator!=(const CMOXTHash& other) const { return m_ui32Hash != other.m_ui32Hash; }

    uint32_t GetHash() const { return m_ui32Hash; }

    /** The FNV-1 value of a block of bytes; 0 for an empty block. */
    static uint32_t Compute(const void* data, size_t size);

private:
    uint32_t m_ui32Hash;
};
