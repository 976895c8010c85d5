/*
 * Reads and writes little-endian numbers one byte at a time, so neither the host's byte order nor
 * the pointer's alignment matters. Sample words pass a width check first; element access has none
 * and relies on the caller for a valid index and size.
 */
#include "transcode/SampleWord.h"

namespace moxtexture
{

namespace
{

uint64_t readLE(const uint8_t* p, unsigned int bytes)
{
    uint64_t v = 0;
    // Starts at the last byte, the most significant one: bytes 34 12 give 0x12, then 0x1234.
    for (unsigned int i = bytes; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

void writeLE(uint8_t* p, unsigned int bytes, uint64_t v)
{
    for (unsigned int i = 0; i < bytes; ++i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

bool isWordWidth(unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
}

} // namespace

bool readSampleWord(const uint8_t* sample, unsigned int sampleBits, uint64_t& word)
{
    word = 0;
    if (!isWordWidth(sampleBits))
        return false;
    word = readLE(sample, sampleBits / 8);
    return true;
}

bool writeSampleWord(uint8_t* sample, unsigned int sampleBits, uint64_t word)
{
    if (!isWordWidth(sampleBits))
        return false;
    writeLE(sample, sampleBits / 8, word);
    return true;
}

uint32_t readElement(const uint8_t* sample, uint64_t index, unsigned int bytes)
{
    // The cast keeps the low 32 bits, enough for elements of up to four bytes.
    return static_cast<uint32_t>(readLE(sample + index * bytes, bytes));
}

void writeElement(uint8_t* sample, uint64_t index, unsigned int bytes, uint32_t value)
{
    writeLE(sample + index * bytes, bytes, value);
}

} // namespace moxtexture
