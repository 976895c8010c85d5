#pragma once

#include <cstddef>
#include <functional>

namespace moxtexture
{

/// Calls body(i) for every i below n, spread over at most `threads` threads:
/// threads - 1 JobPool jobs and the caller, each taking every threads-th index.
/// When the pool cannot take a job the caller runs its share itself, so every
/// index is done exactly once. Returns when all are done.
void parallelFor(size_t n, unsigned threads, const std::function<void(size_t)>& body);

} // namespace moxtexture
