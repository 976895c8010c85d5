#pragma once

#include <cstdint>

namespace moxtexture
{

/// The CRC-16 of .basis files: polynomial 0x1021, register started at the
/// complement of seed (0xFFFF for seed 0), no reflection, result complemented.
/// "123456789" gives 0xD64E.
uint16_t BasisCRC16(const uint8_t* data, uint64_t size, uint16_t seed = 0);

} // namespace moxtexture
