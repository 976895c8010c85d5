#pragma once

#include <cstdint>

// Little-endian access to the bytes of compressed blocks and RGBA pixels, so
// that neither alignment nor the host's byte order matters.
namespace moxtexture
{
namespace dxt
{

inline uint32_t readLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t readLE64(const unsigned char* p)
{
    return uint64_t(readLE32(p)) | uint64_t(readLE32(p + 4)) << 32;
}

inline void writeLE32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void writeLE64(unsigned char* p, uint64_t v)
{
    writeLE32(p, uint32_t(v));
    writeLE32(p + 4, uint32_t(v >> 32));
}

} // namespace dxt
} // namespace moxtexture
