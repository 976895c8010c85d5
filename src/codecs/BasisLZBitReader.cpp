/*
 * Serves bits from a byte buffer, lowest bit of each byte first. All reads end up in bit(), which
 * past the end returns zero and sets a flag that stays set, so vlc() stops there too: a zero chunk
 * has no continuation bit.
 */
#include "codecs/BasisLZBitReader.h"

namespace moxtexture
{

uint32_t BasisLZBitReader::bit()
{
    if (m_pos >= m_bits)
    {
        m_failed = true;
        return 0;
    }
    const uint32_t b = (m_data[m_pos >> 3] >> (m_pos & 7)) & 1;
    ++m_pos;
    return b;
}

uint32_t BasisLZBitReader::get(unsigned n)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= bit() << i;
    return v;
}

uint32_t BasisLZBitReader::vlc(unsigned chunk)
{
    const uint32_t more = 1u << (chunk - 1);
    uint32_t v = 0;
    for (unsigned shift = 0;; shift += chunk - 1)
    {
        // With chunk 5, reads of 0x13 and 0x02 give 3 | 2 << 4 = 35.
        const uint32_t s = get(chunk);
        if (shift < 32)
            v |= (s & (more - 1)) << shift;
        if (!(s & more))
            break;
        if (shift + chunk - 1 >= 32)
        {
            // More than 32 bits of count: no valid stream sends that.
            m_failed = true;
            break;
        }
    }
    return v;
}

uint32_t BasisLZBitReader::vlc4()
{
    return vlc(5);
}

uint32_t BasisLZBitReader::vlc7()
{
    return vlc(8);
}

} // namespace moxtexture
