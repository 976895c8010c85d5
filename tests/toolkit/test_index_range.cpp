// The index range check and the largest index the KIV reader takes of every
// face index array, alone and while copying the indices: the vector paths
// (SSE2 alone, as a processor without AVX2 runs it, as well) and the portable
// paths against plain loops, at every position of a bad index,
// at the limits, on unaligned arrays and on lengths around the vector widths.
#include "toolkit/MOXTIndexRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{

template <typename T> bool Plain(const T* p, uint64_t count, uint32_t limit)
{
    for (uint64_t i = 0; i < count; ++i)
        if (p[i] >= limit)
            return false;
    return true;
}

template <typename T> uint32_t PlainLargest(const T* p, uint64_t count)
{
    uint32_t largest = 0;
    for (uint64_t i = 0; i < count; ++i)
        largest = p[i] > largest ? p[i] : largest;
    return largest;
}

template <typename T> void CheckBothPaths(const T* p, uint64_t count, uint32_t limit, const char* what)
{
    const bool want = Plain(p, count, limit);
    EXPECT_EQ(MOXTIndicesBelow(p, count, limit), want) << what << " count " << count << " limit " << limit;
    EXPECT_EQ(MOXTIndicesBelowPortable(p, count, limit), want)
        << what << " portable, count " << count << " limit " << limit;
    const uint32_t largest = PlainLargest(p, count);
    EXPECT_EQ(MOXTLargestIndex(p, count), largest) << what << " count " << count;
    EXPECT_EQ(MOXTLargestIndexPortable(p, count), largest) << what << " portable, count " << count;
    EXPECT_EQ(MOXTLargestIndexSSE2(p, count), largest) << what << " SSE2 alone, count " << count;
    // The copying form, into an unaligned destination as well: the same largest
    // index, every index copied, and nothing written past the end.
    for (size_t offset : {0u, 1u})
    {
        std::vector<T> to(count + offset + 1, T(0x5A5A5A5Au));
        EXPECT_EQ(MOXTCopyIndicesLargest(to.data() + offset, p, count), largest) << what << " copy";
        EXPECT_TRUE(std::equal(p, p + count, to.begin() + long(offset))) << what << " copy, count " << count;
        EXPECT_EQ(to.back(), T(0x5A5A5A5Au)) << what << " copy, count " << count;
        // A source at an odd address, as a payload inside a file in memory may lie.
        std::vector<uint8_t> odd(count * sizeof(T) + 1);
        if (count)
            std::memcpy(odd.data() + 1, p, count * sizeof(T));
        std::vector<T> fromOdd(count + 1, T(0x5A5A5A5Au));
        EXPECT_EQ(MOXTCopyIndicesLargest(fromOdd.data(), odd.data() + 1, count), largest) << what << " odd copy";
        EXPECT_TRUE(std::equal(p, p + count, fromOdd.begin())) << what << " odd copy, count " << count;
        std::vector<T> portable(count + 1, T(0x5A5A5A5Au));
        EXPECT_EQ(MOXTCopyIndicesLargestPortable(portable.data(), p, count), largest) << what << " copy";
        EXPECT_TRUE(std::equal(p, p + count, portable.begin())) << what << " portable copy";
        EXPECT_EQ(portable.back(), T(0x5A5A5A5Au)) << what << " portable copy, count " << count;
    }
}

template <typename T> void EveryPositionOfOneBadIndex(uint32_t limit, T bad)
{
    std::mt19937 rng(5);
    // Lengths around the vector widths and the chunk size, from an unaligned start.
    for (uint64_t count :
         {0u, 1u, 3u, 4u, 7u, 8u, 9u, 15u, 17u, 33u, 63u, 64u, 65u, 129u, 4095u, 4096u, 4097u, 8200u, 16385u})
    {
        std::vector<T> storage(count + 1);
        T* p = storage.data() + 1;
        for (uint64_t i = 0; i < count; ++i)
            p[i] = static_cast<T>(rng() % limit);
        CheckBothPaths(p, count, limit, "all valid");
        if (count)
            p[count - 1] = static_cast<T>(limit - 1);
        CheckBothPaths(p, count, limit, "largest valid last");
        const uint64_t step = count > 64 ? 61 : 1;
        for (uint64_t at = 0; at < count; at += step)
        {
            const T keep = p[at];
            p[at] = bad;
            CheckBothPaths(p, count, limit, "one bad");
            p[at] = keep;
        }
        if (count)
        {
            p[count - 1] = bad;
            CheckBothPaths(p, count, limit, "bad last");
        }
    }
}

} // namespace

TEST(IndexRange, OneIndexAtOrPastTheLimitIsFoundWherever)
{
    EveryPositionOfOneBadIndex<uint16_t>(5151, 5151);
    EveryPositionOfOneBadIndex<uint16_t>(5151, 0xFFFF);
    EveryPositionOfOneBadIndex<uint16_t>(1, 1);
    EveryPositionOfOneBadIndex<uint16_t>(0xFFFF, 0xFFFF);
    EveryPositionOfOneBadIndex<uint32_t>(100000, 100000);
    EveryPositionOfOneBadIndex<uint32_t>(100000, 0xFFFFFFFFu);
    EveryPositionOfOneBadIndex<uint32_t>(0x80000001u, 0x80000001u);
    EveryPositionOfOneBadIndex<uint32_t>(0xFFFFFFFFu, 0xFFFFFFFFu);
    EveryPositionOfOneBadIndex<uint32_t>(1, 0x80000000u);
}

TEST(IndexRange, LimitsOfTheVertexCount)
{
    const std::vector<uint16_t> small = {0, 1, 65535, 2, 3, 4, 5, 6, 7};
    const std::vector<uint32_t> wide = {0, 1, 0xFFFFFFFEu, 2, 3, 4, 5, 6, 7};
    struct Case
    {
        uint32_t limit;
        bool small, wide;
    };
    const Case cases[] = {
        {0, false, false},          // no vertices: any index is out of range
        {65535, false, false},      // 65535 is one past the last vertex
        {65536, true, false},       // every 16-bit index fits
        {0xFFFFFFFFu, true, true},  // the largest count
        {0xFFFFFFFEu, true, false}, // one below the largest index
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MOXTIndicesBelow(small.data(), small.size(), c.limit), c.small) << c.limit;
        EXPECT_EQ(MOXTIndicesBelowPortable(small.data(), small.size(), c.limit), c.small) << c.limit;
        EXPECT_EQ(MOXTIndicesBelow(wide.data(), wide.size(), c.limit), c.wide) << c.limit;
        EXPECT_EQ(MOXTIndicesBelowPortable(wide.data(), wide.size(), c.limit), c.wide) << c.limit;
    }
    // An empty array is valid whatever the count, even 0.
    EXPECT_TRUE(MOXTIndicesBelow(small.data(), 0, 0));
    EXPECT_TRUE(MOXTIndicesBelow(wide.data(), 0, 0));
}
