/*
 * Computes the CRC-16 a byte at a time, through a 256-entry table that is built on the first call.
 */
#include "codecs/BasisCRC16.h"

namespace moxtexture
{

namespace
{

struct CRCTable
{
    uint16_t entry[256];
    CRCTable()
    {
        for (unsigned i = 0; i < 256; ++i)
        {
            uint16_t crc = uint16_t(i << 8);
            for (unsigned bit = 0; bit < 8; ++bit)
                crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            entry[i] = crc;
        }
    }
};

} // namespace

uint16_t BasisCRC16(const uint8_t* data, uint64_t size, uint16_t seed)
{
    static const CRCTable table;
    // Because the result is complemented too, passing it as the next seed continues the CRC over
    // following bytes.
    uint16_t crc = uint16_t(~seed);
    for (uint64_t i = 0; i < size; ++i)
        crc = uint16_t((crc << 8) ^ table.entry[((crc >> 8) ^ data[i]) & 0xFF]);
    return uint16_t(~crc);
}

} // namespace moxtexture
