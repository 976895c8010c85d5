/*
 * Checks index arrays against a limit and finds their largest value, in portable, SSE2 and AVX2
 * forms that give the same results. The public functions at the end pick a form: the build decides
 * between portable and SSE2, and the processor is asked once about AVX2. Vector loops handle whole
 * blocks and leave the remainder to scalar code. The copying variants work in cache-sized pieces
 * and combine the maximum of each piece.
 */
#include "toolkit/MOXTIndexRange.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace
{

// Indices checked between two looks at the running result.
const uint64_t c_Chunk = 4096;

// Flags accumulated without branching; compilers turn this into vector code too.
template <typename T> bool BelowPortable(const T* p, uint64_t count, uint32_t limit)
{
    // A chunk is scanned to its end even after a bad index; the result is looked at only between
    // chunks, which keeps the inner loop free of exits and so open to vectorising.
    for (uint64_t start = 0; start < count; start += c_Chunk)
    {
        // Comparing the remaining count avoids computing start + c_Chunk where it could run past
        // count.
        const uint64_t end = count - start < c_Chunk ? count : start + c_Chunk;
        uint32_t bad = 0;
        for (uint64_t i = start; i < end; ++i)
            bad |= static_cast<uint32_t>(p[i] >= limit);
        if (bad)
            return false;
    }
    return true;
}

template <typename T> uint32_t LargestPortable(const T* p, uint64_t count)
{
    // Starting from 0, the smallest unsigned value, also makes 0 the answer for an empty array.
    T largest = 0;
    for (uint64_t i = 0; i < count; ++i)
        largest = p[i] > largest ? p[i] : largest;
    return largest;
}

template <typename T> uint32_t CopyLargestPortable(T* to, const void* from, uint64_t count)
{
    // Returns before memcpy, which may not be given null pointers even for zero bytes.
    if (count == 0)
        return 0;
    std::memcpy(to, from, count * sizeof(T));
    // Scans the copy and not the source, because only the destination is sure to be aligned for T.
    return LargestPortable(to, count);
}

#if defined(__SSE2__)

__m128i Load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// 16-bit: an index above limit - 1 leaves something after an unsigned
// saturating subtraction of limit - 1.
bool BelowSSE2(const uint16_t* p, uint64_t count, uint32_t limit)
{
    // Every 16-bit index is below such a limit. Without this exit the cast below would drop high
    // bits: 0x10001 - 1 would become 0.
    if (limit > 0xFFFF)
        return true;
    // Nothing is below 0, and limit - 1 would wrap round to the largest value and let every index
    // through.
    if (limit == 0)
        return count == 0;
    // With limit 100 the subtrahend is 99: index 99 leaves 0, while index 100 leaves 1 and marks
    // its lane.
    const __m128i top = _mm_set1_epi16(static_cast<short>(limit - 1));
    uint64_t i = 0;
    while (count - i >= 8)
    {
        // The end stays a multiple of 8 away from i, so the inner loop stops exactly on it. For
        // 4110 indices the passes take 4096 and then 8, leaving 6 for the scalar tail.
        const uint64_t end = i + (count - i < c_Chunk ? (count - i) & ~uint64_t{7} : c_Chunk);
        __m128i over = _mm_setzero_si128();
        for (; i < end; i += 8)
            over = _mm_or_si128(over, _mm_subs_epu16(Load(p + i), top));
        // The comparison sets both mask bits of a lane that is still zero, so 0xFFFF means that no
        // lane went over.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF)
            return false;
    }
    return BelowPortable(p + i, count - i, limit);
}

// 32-bit: unsigned comparison as signed after flipping the top bits.
bool BelowSSE2(const uint32_t* p, uint64_t count, uint32_t limit)
{
    // As in the 16-bit version, limit - 1 must not wrap.
    if (limit == 0)
        return count == 0;
    // SSE2 compares 32-bit lanes as signed only. Flipping the top bit maps 0 to the lowest signed
    // value and 0xFFFFFFFF to the highest, so the unsigned order is kept.
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i top = _mm_set1_epi32(static_cast<int>((limit - 1) ^ 0x80000000u));
    uint64_t i = 0;
    while (count - i >= 4)
    {
        const uint64_t end = i + (count - i < c_Chunk ? (count - i) & ~uint64_t{3} : c_Chunk);
        __m128i over = _mm_setzero_si128();
        for (; i < end; i += 4)
            over = _mm_or_si128(over, _mm_cmpgt_epi32(_mm_xor_si128(Load(p + i), flip), top));
        if (_mm_movemask_epi8(over) != 0)
            return false;
    }
    // At most three indices are left here.
    return BelowPortable(p + i, count - i, limit);
}

// Unsigned 16-bit maximum from saturating arithmetic: (a - b)+ + b. Four
// running maxima keep the dependency chains short.
__m128i Max16(__m128i a, __m128i b)
{
    // For a = 7, b = 3 this is 4 + 3 = 7; for a = 3, b = 7 it is 0 + 7 = 7. The sum is one of the
    // inputs, so the addition itself does not saturate.
    return _mm_adds_epu16(_mm_subs_epu16(a, b), b);
}

// Unsigned 32-bit maximum: signed comparison after flipping the top bits.
__m128i Max32Flipped(__m128i a, __m128i b)
{
    // Both arguments must already have their top bits flipped, and the result is still flipped.
    // The mask then picks a or b lane by lane, as SSE2 has no 32-bit maximum.
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

// The largest of count indices at bytes of any alignment.
template <typename T> uint32_t LargestUnaligned(const uint8_t* bytes, uint64_t count)
{
    uint32_t result = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        T v;
        // Copying the bytes out avoids reading a T through a misaligned pointer.
        std::memcpy(&v, bytes + i * sizeof(T), sizeof(T));
        result = v > result ? v : result;
    }
    return result;
}

// The unnamed pointer only selects the overload for the index type and is not read, so callers may
// pass null. The data itself comes through bytes, at any alignment.
uint32_t LargestOfBytesSSE2(const uint16_t*, const uint8_t* bytes, uint64_t count)
{
    __m128i m0 = _mm_setzero_si128();
    __m128i m1 = m0;
    __m128i m2 = m0;
    __m128i m3 = m0;
    uint64_t i = 0;
    // Each step takes 32 indices, that is 64 bytes in four registers.
    for (; i + 32 <= count; i += 32)
    {
        m0 = Max16(Load(bytes + 2 * i), m0);
        m1 = Max16(Load(bytes + 2 * i + 16), m1);
        m2 = Max16(Load(bytes + 2 * i + 32), m2);
        m3 = Max16(Load(bytes + 2 * i + 48), m3);
    }
    uint16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), Max16(Max16(m0, m1), Max16(m2, m3)));
    // Covers the last 0 to 31 indices, and the whole array when it is shorter than one step.
    uint32_t result = LargestUnaligned<uint16_t>(bytes + 2 * i, count - i);
    for (uint16_t l : lanes)
        result = l > result ? l : result;
    return result;
}

uint32_t LargestOfBytesSSE2(const uint32_t*, const uint8_t* bytes, uint64_t count)
{
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128i m0 = flip; // 0, flipped
    __m128i m1 = flip;
    __m128i m2 = flip;
    __m128i m3 = flip;
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        m0 = Max32Flipped(_mm_xor_si128(Load(bytes + 4 * i), flip), m0);
        m1 = Max32Flipped(_mm_xor_si128(Load(bytes + 4 * i + 16), flip), m1);
        m2 = Max32Flipped(_mm_xor_si128(Load(bytes + 4 * i + 32), flip), m2);
        m3 = Max32Flipped(_mm_xor_si128(Load(bytes + 4 * i + 48), flip), m3);
    }
    uint32_t lanes[4];
    // The flip is undone before storing, so the lanes can be compared with the plain values of the
    // tail.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes),
                     _mm_xor_si128(Max32Flipped(Max32Flipped(m0, m1), Max32Flipped(m2, m3)), flip));
    uint32_t result = LargestUnaligned<uint32_t>(bytes + 4 * i, count - i);
    for (uint32_t l : lanes)
        result = l > result ? l : result;
    return result;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The target attribute and the processor query used below are GNU extensions. Only the functions
// marked with the attribute are compiled for AVX2, so the rest of the code still runs on
// processors without it.
#define MOX_INDEX_RANGE_AVX2 1

// Unsigned maxima of 16- and 32-bit lanes, chosen by the index type.
__attribute__((target("avx2"))) inline __m256i MaxLanes(__m256i a, __m256i b, const uint16_t*)
{
    return _mm256_max_epu16(a, b);
}

__attribute__((target("avx2"))) inline __m256i MaxLanes(__m256i a, __m256i b, const uint32_t*)
{
    return _mm256_max_epu32(a, b);
}

// Same scheme as the SSE2 version with registers twice as wide: a step takes 64 indices of 16 bits
// or 32 of 32 bits, 128 bytes either way. The type pointer only selects the MaxLanes overload.
// Call it only after HasAVX2 returned true, as the instructions fault on other processors.
template <typename T>
__attribute__((target("avx2"))) uint32_t LargestOfBytesAVX2(const T* type, const uint8_t* bytes, uint64_t count)
{
    // Four registers of indices per step.
    constexpr uint64_t c_Lanes = 32 / sizeof(T);
    __m256i m0 = _mm256_setzero_si256();
    __m256i m1 = m0;
    __m256i m2 = m0;
    __m256i m3 = m0;
    uint64_t i = 0;
    for (; i + 4 * c_Lanes <= count; i += 4 * c_Lanes)
    {
        const __m256i* p = reinterpret_cast<const __m256i*>(bytes + sizeof(T) * i);
        m0 = MaxLanes(_mm256_loadu_si256(p), m0, type);
        m1 = MaxLanes(_mm256_loadu_si256(p + 1), m1, type);
        m2 = MaxLanes(_mm256_loadu_si256(p + 2), m2, type);
        m3 = MaxLanes(_mm256_loadu_si256(p + 3), m3, type);
    }
    const __m256i m = MaxLanes(MaxLanes(m0, m1, type), MaxLanes(m2, m3, type), type);
    T lanes[c_Lanes];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), m);
    uint32_t result = LargestUnaligned<T>(bytes + sizeof(T) * i, count - i);
    for (T l : lanes)
        result = l > result ? l : result;
    return result;
}

bool HasAVX2()
{
    // The static keeps the answer, so the processor is queried on the first call only.
    static const bool s_Has = __builtin_cpu_supports("avx2");
    return s_Has;
}
#endif

template <typename T> uint32_t LargestOfBytes(const uint8_t* bytes, uint64_t count)
{
#if defined(MOX_INDEX_RANGE_AVX2)
    if (HasAVX2())
        return LargestOfBytesAVX2(static_cast<const T*>(nullptr), bytes, count);
#endif
    return LargestOfBytesSSE2(static_cast<const T*>(nullptr), bytes, count);
}

// The library's copy moves blocks with string instructions that write whole cache
// lines without reading them first, which no loop of vector stores matches, but
// leave the copy out of cache. So each piece is copied first and its maximum is
// taken from the source, which the copy has just brought into the first level cache.
constexpr uint64_t c_CopyPieceBytes = 16384;

// A piece is 8192 indices of 16 bits or 4096 of 32 bits; 10000 short indices go as 8192 and then
// 1808. The source and destination must not overlap, both for memcpy and because the source is
// read again after the copy. A count of 0 skips the loop and returns 0.
template <typename T> uint32_t CopyLargestPieces(T* to, const void* from, uint64_t count)
{
    const uint8_t* src = static_cast<const uint8_t*>(from);
    const uint64_t piece = c_CopyPieceBytes / sizeof(T);
    uint32_t result = 0;
    for (uint64_t i = 0; i < count; i += piece)
    {
        const uint64_t n = count - i < piece ? count - i : piece;
        std::memcpy(to + i, src + i * sizeof(T), n * sizeof(T));
        // The source may have any alignment, which is why the maximum is taken through byte
        // pointers.
        const uint32_t largest = LargestOfBytes<T>(src + i * sizeof(T), n);
        result = largest > result ? largest : result;
    }
    return result;
}

uint32_t CopyLargestSSE2(uint16_t* to, const void* from, uint64_t count)
{
    return CopyLargestPieces(to, from, count);
}

uint32_t CopyLargestSSE2(uint32_t* to, const void* from, uint64_t count)
{
    return CopyLargestPieces(to, from, count);
}

#endif

} // namespace

bool MOXTIndicesBelow(const uint16_t* indices, uint64_t count, uint32_t limit)
{
#if defined(__SSE2__)
    return BelowSSE2(indices, count, limit);
#else
    return BelowPortable(indices, count, limit);
#endif
}

bool MOXTIndicesBelow(const uint32_t* indices, uint64_t count, uint32_t limit)
{
#if defined(__SSE2__)
    return BelowSSE2(indices, count, limit);
#else
    return BelowPortable(indices, count, limit);
#endif
}

bool MOXTIndicesBelowPortable(const uint16_t* indices, uint64_t count, uint32_t limit)
{
    return BelowPortable(indices, count, limit);
}

bool MOXTIndicesBelowPortable(const uint32_t* indices, uint64_t count, uint32_t limit)
{
    return BelowPortable(indices, count, limit);
}

uint32_t MOXTLargestIndex(const uint16_t* indices, uint64_t count)
{
#if defined(__SSE2__)
    // The shared routine works on bytes, so one implementation serves both typed arrays and
    // unaligned file data.
    return LargestOfBytes<uint16_t>(reinterpret_cast<const uint8_t*>(indices), count);
#else
    return LargestPortable(indices, count);
#endif
}

uint32_t MOXTLargestIndex(const uint32_t* indices, uint64_t count)
{
#if defined(__SSE2__)
    return LargestOfBytes<uint32_t>(reinterpret_cast<const uint8_t*>(indices), count);
#else
    return LargestPortable(indices, count);
#endif
}

uint32_t MOXTLargestIndexPortable(const uint16_t* indices, uint64_t count)
{
    return LargestPortable(indices, count);
}

uint32_t MOXTLargestIndexPortable(const uint32_t* indices, uint64_t count)
{
    return LargestPortable(indices, count);
}

namespace
{

// Calls the SSE2 overload directly and so bypasses the AVX2 check in LargestOfBytes. The array is
// passed twice: once to select the overload, once as the bytes to read.
template <typename T> uint32_t LargestSSE2Only(const T* indices, uint64_t count)
{
#if defined(__SSE2__)
    return LargestOfBytesSSE2(indices, reinterpret_cast<const uint8_t*>(indices), count);
#else
    return LargestPortable(indices, count);
#endif
}

} // namespace

uint32_t MOXTLargestIndexSSE2(const uint16_t* indices, uint64_t count)
{
    return LargestSSE2Only(indices, count);
}

uint32_t MOXTLargestIndexSSE2(const uint32_t* indices, uint64_t count)
{
    return LargestSSE2Only(indices, count);
}

uint32_t MOXTCopyIndicesLargest(uint16_t* to, const void* from, uint64_t count)
{
#if defined(__SSE2__)
    // Despite the helper's name, the maximum of each piece may still be taken with AVX2, since
    // LargestOfBytes makes that choice.
    return CopyLargestSSE2(to, from, count);
#else
    return CopyLargestPortable(to, from, count);
#endif
}

uint32_t MOXTCopyIndicesLargest(uint32_t* to, const void* from, uint64_t count)
{
#if defined(__SSE2__)
    return CopyLargestSSE2(to, from, count);
#else
    return CopyLargestPortable(to, from, count);
#endif
}

uint32_t MOXTCopyIndicesLargestPortable(uint16_t* to, const void* from, uint64_t count)
{
    return CopyLargestPortable(to, from, count);
}

uint32_t MOXTCopyIndicesLargestPortable(uint32_t* to, const void* from, uint64_t count)
{
    return CopyLargestPortable(to, from, count);
}
