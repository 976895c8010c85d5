#include "codecs/AMTCThreadSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Job
{
    int input;
    int output;
};

void* doubleIt(void* argument)
{
    Job* job = static_cast<Job*>(argument);
    job->output = job->input * 2;
    return nullptr;
}

// A leader and a follower hand plain (non-atomic) data to each other through
// their own monotonic integers. Waits are for exact values, so each side moves
// its integer on only after seeing that the other has taken the last one.
struct PingPong
{
    static constexpr int kRounds = 2000;
    SWMSI leader;
    SWMSI follower;
    int question[kRounds];
    int answer[kRounds];
    int mismatches;
};

void* follow(void* argument)
{
    PingPong* g = static_cast<PingPong*>(argument);
    for (int round = 1; round <= PingPong::kRounds; ++round)
    {
        SWMSIWaitUntilIntIs(&g->leader, round);
        g->answer[round - 1] = g->question[round - 1] + 1;
        SWMSISetInt(&g->follower, round);
    }
    return nullptr;
}

void lead(PingPong* g)
{
    for (int round = 1; round <= PingPong::kRounds; ++round)
    {
        g->question[round - 1] = round * 7;
        SWMSISetInt(&g->leader, round);
        SWMSIWaitUntilIntIs(&g->follower, round);
        if (g->answer[round - 1] != round * 7 + 1)
            ++g->mismatches;
    }
}

} // namespace

TEST(AmtcThreads, LaunchedThreadsRunAndAreJoinedInOrder)
{
    std::vector<Job> jobs(6);
    std::vector<AMTCThreadHandle> handles(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        jobs[i].input = int(i) + 1;
        jobs[i].output = 0;
        ASSERT_EQ(LaunchThread(doubleIt, &jobs[i], &handles[i]), 1);
    }
    WaitForThreads(handles.data(), int(handles.size()));
    for (size_t i = 0; i < jobs.size(); ++i)
        EXPECT_EQ(jobs[i].output, 2 * (int(i) + 1));
}

TEST(AmtcThreads, MonotonicIntegersPublishWhatWasWrittenBefore)
{
    PingPong game{};
    SWMSIInit(&game.leader, 0);
    SWMSIInit(&game.follower, 0);
    AMTCThreadHandle handle;
    ASSERT_EQ(LaunchThread(follow, &game, &handle), 1);
    lead(&game);
    WaitForThreads(&handle, 1);
    EXPECT_EQ(game.mismatches, 0);
    EXPECT_EQ(game.follower.Value.load(), PingPong::kRounds);
    // Every wait either found its value at once or yielded at least once.
    const unsigned waits = game.follower.NumWaits.load();
    const unsigned immediate = game.follower.NumImmediate.load();
    EXPECT_EQ(waits, unsigned(PingPong::kRounds));
    EXPECT_LE(immediate, waits);
    EXPECT_GE(game.follower.NumYields.load(), waits - immediate);
    if (immediate < waits)
    {
        EXPECT_GE(game.follower.MinYields.load(), 1u);
    }
}
