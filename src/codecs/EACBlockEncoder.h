#pragma once

#include <cstdint>

namespace moxtexture
{
namespace etc
{

/// The value range an EAC block encodes.
enum class EACKind
{
    Alpha8,     ///< 8-bit alpha of ETC2 RGBA: values 0 to 255
    Unsigned11, ///< EAC R11 channel: values 0 to 2047
    Signed11,   ///< signed EAC R11 channel: values -1023 to 1023
};

/// Encodes 16 values (row-major, in the kind's range) into an EAC block word as
/// etc::ReadBlockWord reads it, with the least plain squared error the search of
/// the effort (0, 40 or 100, as for colour blocks) finds.
uint64_t EncodeEACBlock(const int values[16], EACKind kind, int effort);

} // namespace etc
} // namespace moxtexture
