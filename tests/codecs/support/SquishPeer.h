#pragma once

#include <cstdint>
#include <vector>

namespace codectest
{

/// libsquish as the DXT encoder's peer in tests and benchmarks. Both functions
/// work one block at a time on the calling thread: the library's own image loop
/// spreads over OpenMP threads and would not compare like with like.
/// flags are libsquish's (kDxt1, kDxt5, kBc4, kBc5 with kColourRangeFit or
/// kColourClusterFit). Partial blocks at the right and bottom edges are masked.
std::vector<uint8_t> squishCompress(const uint8_t* rgba, unsigned width, unsigned height, int flags);

/// Decodes libsquish's BC1-BC3 blocks with libsquish to RGBA. (Its decoder does
/// not know BC4 and BC5; decode those with the codec, which matches GL.)
std::vector<uint8_t> squishDecompress(const uint8_t* blocks, unsigned width, unsigned height, int flags);

} // namespace codectest
