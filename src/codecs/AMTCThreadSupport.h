#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

/// A shared monotonic integer: one owner thread raises Value, neighbouring
/// threads wait for it to reach an exact value. Value and the wait statistics
/// sit in cache lines of their own, so an array of these keeps each thread's
/// integer away from the others'. The statistics are written by the waiting
/// thread only and read by nobody in the engine.
struct SWMSI
{
    char LeadingGap[64];
    std::atomic<int32_t> Value;
    std::atomic<uint32_t> NumWaits;
    std::atomic<uint32_t> NumYields;
    std::atomic<uint32_t> MinYields;
    std::atomic<uint32_t> NumImmediate;
    char TrailingGap[64];
};

/// The platform thread handle of the engine's threads.
typedef pthread_t AMTCThreadHandle;

/// Starts a joinable thread running routine(argument). Returns 1 and stores the
/// handle, or 0 leaving the handle untouched when the thread cannot be created.
int LaunchThread(void* (*routine)(void*), void* argument, AMTCThreadHandle* handle);

/// Joins the handles in index order. A failing join prints the error and aborts.
void WaitForThreads(const AMTCThreadHandle* handles, int count);

/// Online processors, else configured processors, else 1.
uint32_t DetermineNumberOfCores();

/// Sets Value to initialValue and resets the statistics.
void SWMSIInit(SWMSI* s, int32_t initialValue);

/// Publishes newValue (a release store). A value not larger than the current one
/// breaks the hand-over protocol: prints a PANIC line and exits with status 1.
void SWMSISetInt(SWMSI* s, int32_t newValue);

/// Spins, yielding the processor each turn, until Value equals target exactly.
/// Everything the owner wrote before publishing target is visible afterwards.
void SWMSIWaitUntilIntIs(SWMSI* s, int32_t target);

/// Releases nothing; kept for symmetry with SWMSIInit.
void SWMSIFree(SWMSI* s);
