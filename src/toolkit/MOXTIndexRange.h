#pragma once

#include <cstdint>

/// Whether each of the count indices at indices lies below limit. Runs without
/// a branch per index (vectorised where the build has SSE2), checking a few
/// thousand indices at a time, so a bad index early in a large array is still
/// found without reading the rest.
bool MOXTIndicesBelow(const uint16_t* indices, uint64_t count, uint32_t limit);
bool MOXTIndicesBelow(const uint32_t* indices, uint64_t count, uint32_t limit);

/// The same in portable code only, for comparing the two paths.
bool MOXTIndicesBelowPortable(const uint16_t* indices, uint64_t count, uint32_t limit);
bool MOXTIndicesBelowPortable(const uint32_t* indices, uint64_t count, uint32_t limit);

/// The largest of count indices (0 for none), vectorised where the build has
/// SSE2 (AVX2 where the processor has it); the reader takes it while freshly
/// read face indices are still in cache.
uint32_t MOXTLargestIndex(const uint16_t* indices, uint64_t count);
uint32_t MOXTLargestIndex(const uint32_t* indices, uint64_t count);

/// The same in portable code only, for comparing the two paths.
uint32_t MOXTLargestIndexPortable(const uint16_t* indices, uint64_t count);
uint32_t MOXTLargestIndexPortable(const uint32_t* indices, uint64_t count);
/// The same with SSE2 alone, as a processor without AVX2 runs it, for comparing
/// the paths on one that has both (portable code where the build has no SSE2).
uint32_t MOXTLargestIndexSSE2(const uint16_t* indices, uint64_t count);
uint32_t MOXTLargestIndexSSE2(const uint32_t* indices, uint64_t count);

/// Copies count indices from `from` (any alignment) to `to` and returns the
/// largest of them (0 for none), taken piece by piece while each piece is still in
/// cache, so the check of freshly read indices costs no second walk over memory.
/// Vectorised where the build has SSE2 (AVX2 where the processor has it).
uint32_t MOXTCopyIndicesLargest(uint16_t* to, const void* from, uint64_t count);
uint32_t MOXTCopyIndicesLargest(uint32_t* to, const void* from, uint64_t count);

/// The same in portable code only, for comparing the two paths.
uint32_t MOXTCopyIndicesLargestPortable(uint16_t* to, const void* from, uint64_t count);
uint32_t MOXTCopyIndicesLargestPortable(uint32_t* to, const void* from, uint64_t count);
