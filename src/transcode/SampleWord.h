#pragma once

#include <cstdint>

namespace moxtexture
{

/// Reads a little-endian sample word of 8, 16, 24, 32 or 64 bits; false (word 0)
/// for any other width.
bool readSampleWord(const uint8_t* sample, unsigned int sampleBits, uint64_t& word);
/// Writes a little-endian sample word of 8, 16, 24, 32 or 64 bits; false, writing
/// nothing, for any other width.
bool writeSampleWord(uint8_t* sample, unsigned int sampleBits, uint64_t word);

/// Little-endian element index of bytes bytes (1, 2 or 4) in an array of such elements.
uint32_t readElement(const uint8_t* sample, uint64_t index, unsigned int bytes);
void writeElement(uint8_t* sample, uint64_t index, unsigned int bytes, uint32_t value);

} // namespace moxtexture
