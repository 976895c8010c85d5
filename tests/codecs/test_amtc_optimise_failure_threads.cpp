#include "support/AmtcOptimise.h"

#include "codecs/AMTCOptimisePhase.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

// The optimise threads take their working space with nothrow new; a thread
// that sets this flag sees every such allocation fail.
static thread_local bool tFailNothrowNew = false;

// Otherwise they allocate as the plain forms do, which the plain deletes free.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    if (tFailNothrowNew)
        return nullptr;
    try
    {
        return ::operator new(n);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    if (tFailNothrowNew)
        return nullptr;
    try
    {
        return ::operator new[](n);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

using codectest::AmtcRegions;
using codectest::OptimiseSetup;

namespace
{

void Noisy(uint32_t x, uint32_t y, uint8_t* px)
{
    px[0] = uint8_t(x * 11 + y * 3);
    px[1] = uint8_t(x * y);
    px[2] = uint8_t(90 + x - y);
    px[3] = 255;
}

void* FailingBand(void* band)
{
    tFailNothrowNew = true;
    void* result = RunAnOptimisePhaseThread(band);
    tFailNothrowNew = false;
    return result;
}

} // namespace

// A band without working space refines nothing but still hands over every
// pass, so its neighbours finish; the driver learns of the failure.
TEST(AmtcOptimiseFailure, BandWithoutWorkingSpaceStillHandsOver)
{
    for (size_t failing : {size_t(0), size_t(1)})
    {
        AmtcRegions regions(4, 1, 16, 32, Noisy);
        OptimiseSetup setup(regions, 3);
        const size_t n = 2;
        const uint32_t bounds[3] = {0, 4, 8};
        std::unique_ptr<SWMSI[]> ints(new SWMSI[2 * n]);
        for (size_t k = 0; k < 2 * n; ++k)
            SWMSIInit(&ints[k], 0);
        std::vector<ThreadBand> bands(n);
        for (size_t k = 0; k < n; ++k)
            bands[k] = ThreadBand{&setup.job, bounds[k], bounds[k + 1], &ints[2 * k], &ints[2 * k + 1],
                                  &ints[2 * ((k + n - 1) % n) + 1], &ints[2 * ((k + 1) % n)], 0};
        AMTCThreadHandle handle;
        ASSERT_EQ(LaunchThread(failing == 0 ? FailingBand : RunAnOptimisePhaseThread, &bands[0], &handle), 1);
        if (failing == 1)
            FailingBand(&bands[1]);
        else
            RunAnOptimisePhaseThread(&bands[1]);
        WaitForThreads(&handle, 1);

        for (size_t k = 0; k < n; ++k)
        {
            EXPECT_EQ(bands[k].Failed, k == failing ? 1 : 0) << failing;
            EXPECT_EQ(ints[2 * k].Value.load(), 3) << failing;
            EXPECT_EQ(ints[2 * k + 1].Value.load(), 3) << failing;
            for (uint32_t r = bounds[k]; r < bounds[k + 1]; ++r)
                for (uint32_t c = 0; c < regions.params.BlocksWide; ++c)
                {
                    if (k == failing)
                    {
                        EXPECT_EQ(regions.at(r, c).LastOptimisedPass, 0u) << r << "," << c;
                    }
                    else
                    {
                        EXPECT_GT(regions.at(r, c).LastOptimisedPass, 0u) << r << "," << c;
                    }
                }
        }
    }
}
