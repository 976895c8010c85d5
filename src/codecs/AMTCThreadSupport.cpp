/*
 * Starts and joins the engine's pthreads, counts processors and passes progress between threads
 * through a shared integer that only grows. The owner publishes with a release store in
 * SWMSISetInt and a neighbour spins in SWMSIWaitUntilIntIs with acquire loads, so data written
 * before the publication can be read after the wait without a lock. SWMSIInit must run before
 * either thread uses the object. A failed join or a value that does not grow ends the process
 * instead of returning an error.
 */
#include "codecs/AMTCThreadSupport.h"

#include "codecs/AMTCUtilities.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

const char kSourcePath[] = "Library/Source/Codecs/RUVEV/amtc/threadsupport";

} // namespace

int LaunchThread(void* (*routine)(void*), void* argument, AMTCThreadHandle* handle)
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, routine, argument) != 0)
        return 0;
    *handle = thread;
    return 1;
}

void WaitForThreads(const AMTCThreadHandle* handles, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const int rc = pthread_join(handles[i], nullptr);
        if (rc != 0)
        {
            fprintf_flush(stderr, "%s at \"%s\":%d: %s\n", "Join thread", kSourcePath, 309,
                          std::strerror(rc));
            std::abort();
        }
    }
}

uint32_t DetermineNumberOfCores()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n <= 0)
        n = sysconf(_SC_NPROCESSORS_CONF);
    if (n <= 0)
        return 1;
    return n > 0x7FFFFFFFL ? 0x7FFFFFFFu : uint32_t(n);
}

void SWMSIInit(SWMSI* s, int32_t initialValue)
{
    s->Value.store(initialValue, std::memory_order_release);
    s->NumWaits.store(0, std::memory_order_relaxed);
    s->NumYields.store(0, std::memory_order_relaxed);
    // The largest value stands for no wait that had to yield yet, so the first such wait replaces
    // it.
    s->MinYields.store(0xFFFFFFFFu, std::memory_order_relaxed);
    s->NumImmediate.store(0, std::memory_order_relaxed);
}

void SWMSISetInt(SWMSI* s, int32_t newValue)
{
    // Only the owner writes Value, so its own relaxed read is current.
    if (s->Value.load(std::memory_order_relaxed) < newValue)
    {
        s->Value.store(newValue, std::memory_order_release);
        return;
    }
    // Equal values end up here too: with Value at 5, setting 5 or 4 exits and 6 is stored.
    std::fprintf(stderr, "PANIC: Non monotonic update at %s:%d\n", kSourcePath, 683);
    std::fflush(stderr);
    std::exit(1);
}

namespace
{

// The counters have a single writer (the waiting thread); relaxed increments
// keep them free of data races without ordering anything.
void bump(std::atomic<uint32_t>& counter)
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

} // namespace

// The match is exact, so a wait for 3 that first looks after Value has gone from 2 to 4 never
// returns; the owner must not pass target before the waiter has seen it.
void SWMSIWaitUntilIntIs(SWMSI* s, int32_t target)
{
    bump(s->NumWaits);
    if (s->Value.load(std::memory_order_acquire) == target)
    {
        bump(s->NumImmediate);
        return;
    }
    uint32_t turns = 0;
    do
    {
        bump(s->NumYields);
        sched_yield();
        ++turns;
    } while (s->Value.load(std::memory_order_acquire) != target);
    if (turns < s->MinYields.load(std::memory_order_relaxed))
        s->MinYields.store(turns, std::memory_order_relaxed);
}

void SWMSIFree(SWMSI*) {}
