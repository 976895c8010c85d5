#pragma once

#include <cstdint>

namespace moxtexture
{

namespace detail
{

inline uint64_t readLE(const uint8_t* p, unsigned int bytes)
{
    uint64_t v = 0;
    for (unsigned int i = bytes; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

inline void writeLE(uint8_t* p, unsigned int bytes, uint64_t v)
{
    for (unsigned int i = 0; i < bytes; ++i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

inline bool isWordWidth(unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
}

} // namespace detail

/// Reads a little-endian sample word of 8, 16, 24, 32 or 64 bits; false (word 0)
/// for any other width.
inline bool readSampleWord(const uint8_t* sample, unsigned int sampleBits, uint64_t& word)
{
    word = 0;
    if (!detail::isWordWidth(sampleBits))
        return false;
    word = detail::readLE(sample, sampleBits / 8);
    return true;
}
/// Writes a little-endian sample word of 8, 16, 24, 32 or 64 bits; false, writing
/// nothing, for any other width.
inline bool writeSampleWord(uint8_t* sample, unsigned int sampleBits, uint64_t word)
{
    if (!detail::isWordWidth(sampleBits))
        return false;
    detail::writeLE(sample, sampleBits / 8, word);
    return true;
}

/// Little-endian element index of bytes bytes (1, 2 or 4) in an array of such elements.
inline uint32_t readElement(const uint8_t* sample, uint64_t index, unsigned int bytes)
{
    const uint8_t* p = sample + index * bytes;
    switch (bytes)
    {
    case 1:
        return p[0];
    case 2:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 4:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    default:
        return static_cast<uint32_t>(detail::readLE(p, bytes));
    }
}

inline void writeElement(uint8_t* sample, uint64_t index, unsigned int bytes, uint32_t value)
{
    detail::writeLE(sample + index * bytes, bytes, value);
}

} // namespace moxtexture
