#pragma once

// Bounded reading of texture files for the readers of CMOXTexture: every read
// says whether it got all it asked for, and no seek leaves the file.

#include <cstdint>
#include <cstdio>
#include <iosfwd>

namespace moxtexture
{
namespace fileinput
{

/// Supercompressed BasisLZ images are far smaller than the ETC1S data they
/// expand to, so their buffer is bounded by this multiple of the bytes left.
constexpr uint64_t kMaxBasisLZExpansion = 4096;

/// True when all n bytes were read (n = 0 always succeeds); a short read leaves
/// what it got in place.
bool read(std::FILE* f, void* to, uint64_t n);
bool read(std::istream& in, void* to, uint64_t n);

/// The current offset (0 when unknown).
uint64_t tell(std::FILE* f);
uint64_t tell(std::istream& in);

/// Moves to offset; false, without moving, when offset lies past size.
bool seek(std::FILE* f, uint64_t offset, uint64_t size);
bool seek(std::istream& in, uint64_t offset, uint64_t size);

/// The file's length, leaving the position at the start; 0 when it cannot be found.
uint64_t sizeOf(std::FILE* f);
uint64_t sizeOf(std::istream& in);
/// The file's length, leaving the position where it was; 0 for a stream that is not good.
uint64_t sizeFromHere(std::istream& in);

/// The bytes from offset to the end of a file of size bytes.
inline uint64_t bytesAfter(uint64_t offset, uint64_t size)
{
    return size > offset ? size - offset : 0;
}

} // namespace fileinput
} // namespace moxtexture
