#pragma once

#include <cstdint>

namespace moxtexture
{

/// Reads a BasisLZ section bit by bit, least significant bit of each byte
/// first, never past the section's end: a read beyond it gives zero bits and
/// marks the reader failed, which every caller checks before trusting a value.
class BasisLZBitReader
{
public:
    BasisLZBitReader(const uint8_t* data, uint64_t size) : m_data(data), m_bits(size * 8) {}

    /// The next n bits (n up to 32), the first read as the value's bit 0.
    uint32_t get(unsigned n);
    /// One bit.
    uint32_t bit();
    /// The variable-length counts of slice decoding: chunks of 5 (vlc4) or 8
    /// (vlc7) bits whose top bit says another chunk follows.
    uint32_t vlc4();
    uint32_t vlc7();

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

private:
    uint32_t vlc(unsigned chunk);

    const uint8_t* m_data;
    uint64_t m_bits;
    uint64_t m_pos = 0;
    bool m_failed = false;
};

} // namespace moxtexture
