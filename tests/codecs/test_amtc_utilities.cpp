/*
 * Checks the small helpers under the codec: the merge sort with a caller-supplied scratch buffer,
 * colour distance, flushing print functions, core count, and the monotonic integers that threads
 * wait on. The sort is compared with std::stable_sort, and the integers are examined through their
 * own counters. Failures that end the process are run as death tests.
 */
#include "codecs/AMTCThreadSupport.h"
#include "codecs/AMTCUtilities.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// order is the element's original position and is not seen by the comparison, so it reveals
// whether equal keys changed places.
struct Keyed
{
    int key;
    int order;
};

int compareKeys(const void* a, const void* b)
{
    const int ka = static_cast<const Keyed*>(a)->key;
    const int kb = static_cast<const Keyed*>(b)->key;
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

int compareCalls = 0;

int countingCompare(const void* a, const void* b)
{
    ++compareCalls;
    return compareKeys(a, b);
}

} // namespace

TEST(AmtcMergeSort, FewerThanTwoElementsAreLeftAlone)
{
    Keyed one[1] = {{7, 0}};
    // The -1 values show that the scratch buffer is not written either.
    Keyed scratch[1] = {{-1, -1}};
    compareCalls = 0;
    moxmergesort(one, scratch, 0, sizeof(Keyed), countingCompare);
    moxmergesort(one, scratch, 1, sizeof(Keyed), countingCompare);
    EXPECT_EQ(compareCalls, 0);
    EXPECT_EQ(one[0].key, 7);
    EXPECT_EQ(scratch[0].key, -1);
}

TEST(AmtcMergeSort, IsStableAndEndsInTheBaseArray)
{
    // 5 equal elements take three passes, the last into the scratch buffer.
    std::vector<Keyed> equal = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}};
    std::vector<Keyed> scratch(equal.size(), Keyed{-1, -1});
    moxmergesort(equal.data(), scratch.data(), equal.size(), sizeof(Keyed), compareKeys);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(equal[size_t(i)].order, i);

    std::mt19937 rng(7);
    // The counts lie on and around powers of two, so that runs of uneven length occur and the
    // number of merge passes is sometimes odd and sometimes even. Keys are limited to 0 to 9,
    // which guarantees duplicates from 11 elements up.
    for (size_t count : {2u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 31u, 100u, 1000u})
    {
        std::vector<Keyed> items(count);
        for (size_t i = 0; i < count; ++i)
            items[i] = Keyed{int(rng() % 10), int(i)};
        std::vector<Keyed> expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        std::vector<Keyed> buffer(count);
        moxmergesort(items.data(), buffer.data(), count, sizeof(Keyed), compareKeys);
        for (size_t i = 0; i < count; ++i)
        {
            ASSERT_EQ(items[i].key, expected[i].key) << "count " << count << " at " << i;
            ASSERT_EQ(items[i].order, expected[i].order) << "count " << count << " at " << i;
        }
    }
}

TEST(AmtcUtilities, SquaredColourDistance)
{
    struct Case
    {
        unsigned char a[4], b[4];
        uint32_t expected;
    };
    // Alpha counts like the other channels. The largest distance is 4 * 255 * 255 = 260100, too
    // big for 16 bits; the last case has 55 * 55 = 3025 for blue.
    const Case cases[] = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 4u * 255u * 255u},
        {{12, 34, 56, 78}, {12, 34, 56, 78}, 0},
        {{0, 0, 0, 10}, {0, 0, 0, 0}, 100},
        {{10, 0, 200, 0}, {0, 3, 255, 0}, 100 + 9 + 3025},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SQColDist(c.a, c.b), c.expected);
        EXPECT_EQ(SQColDist(c.b, c.a), c.expected);
    }
}

TEST(AmtcUtilities, PrintFunctionsReturnTheCountAndFlushOnlyStandardStreams)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(printf_flush("%d-%s", 42, "ab"), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "42-ab");
    testing::internal::CaptureStderr();
    EXPECT_EQ(fprintf_flush(stderr, "x%cy\n", 'z'), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "xzy\n");

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    static char buffer[4096];
    // This has to come before the first write to the stream. With full buffering and 4096 bytes,
    // the 8 written stay in memory until someone flushes, so the size reported by fstat tells
    // whether fprintf_flush did.
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    EXPECT_EQ(fprintf_flush(file, "%s", "buffered"), 8);
    struct stat st;
    ASSERT_EQ(fstat(fileno(file), &st), 0);
    EXPECT_EQ(st.st_size, 0) << "a file stream must not be flushed";
    std::fflush(file);
    ASSERT_EQ(fstat(fileno(file), &st), 0);
    EXPECT_EQ(st.st_size, 8);
    std::fclose(file);
}

TEST(AmtcUtilities, ProcessorCountIsPositive)
{
    EXPECT_GE(DetermineNumberOfCores(), 1u);
}

TEST(AmtcSwmsi, ImmediateWaitCountsWithoutYielding)
{
    SWMSI s;
    SWMSIInit(&s, 3);
    EXPECT_EQ(s.Value.load(), 3);
    // The minimum starts at the largest value so that any real yield count replaces it; a wait
    // that succeeds at once must leave it there.
    EXPECT_EQ(s.MinYields.load(), 0xFFFFFFFFu);
    SWMSIWaitUntilIntIs(&s, 3);
    EXPECT_EQ(s.NumWaits.load(), 1u);
    EXPECT_EQ(s.NumImmediate.load(), 1u);
    EXPECT_EQ(s.NumYields.load(), 0u);
    EXPECT_EQ(s.MinYields.load(), 0xFFFFFFFFu);
    SWMSISetInt(&s, 4);
    EXPECT_EQ(s.Value.load(), 4);
    SWMSIFree(&s);
}

TEST(AmtcSwmsi, IntegersOfAnArrayKeepACacheLineApart)
{
    SWMSI pair[2];
    const auto* first = reinterpret_cast<const char*>(&pair[0]);
    const auto* valueOf0 = reinterpret_cast<const char*>(&pair[0].Value);
    // NumImmediate is taken as the last member. The 64 bytes in front of Value and between the two
    // elements keep threads that use neighbouring integers off each other's cache lines.
    const auto* lastCounterEnd = reinterpret_cast<const char*>(&pair[0].NumImmediate) + sizeof(uint32_t);
    const auto* valueOf1 = reinterpret_cast<const char*>(&pair[1].Value);
    EXPECT_GE(valueOf0 - first, 64);
    EXPECT_GE(valueOf1 - lastCounterEnd, 64);
}

using AmtcSwmsiDeathTest = testing::Test;

// Setting the value it already has is refused just like going back from 5 to 2: each update must
// be strictly larger. EXPECT_EXIT runs the block in a child process, so the exit does not end the
// test program.
TEST_F(AmtcSwmsiDeathTest, NonMonotonicUpdateEndsTheProcessWithStatusOne)
{
    const char* message = "PANIC: Non monotonic update at Library/Source/Codecs/RUVEV/amtc/threadsupport:683";
    EXPECT_EXIT(
        {
            SWMSI s;
            SWMSIInit(&s, 5);
            SWMSISetInt(&s, 5);
        },
        testing::ExitedWithCode(1), message);
    EXPECT_EXIT(
        {
            SWMSI s;
            SWMSIInit(&s, 5);
            SWMSISetInt(&s, 2);
        },
        testing::ExitedWithCode(1), message);
}

TEST_F(AmtcSwmsiDeathTest, FailedJoinAborts)
{
    // Joining the calling thread fails with a deadlock error.
    EXPECT_DEATH(
        {
            AMTCThreadHandle self = pthread_self();
            WaitForThreads(&self, 1);
        },
        "Join thread at \"Library/Source/Codecs/RUVEV/amtc/threadsupport\":309: ");
}
