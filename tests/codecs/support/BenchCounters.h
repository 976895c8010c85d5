#pragma once

#include <benchmark/benchmark.h>

namespace codectest
{

/// A Google Benchmark counter reporting megapixels per second for a fixed pixel
/// count handled in every iteration.
inline benchmark::Counter megapixelCounter(double pixels)
{
    return benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace codectest
