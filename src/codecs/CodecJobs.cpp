/*
 * Runs a loop body over an index range in interleaved shares, all but the last queued on the
 * shared pool and the last run by the calling thread.
 */
#include "codecs/CodecJobs.h"

#include "texture/JobPool.h"

#include <algorithm>
#include <new>

namespace moxtexture
{

void parallelFor(size_t n, unsigned threads, const std::function<void(size_t)>& body)
{
    const unsigned t = std::max(1u, std::min<unsigned>(threads, unsigned(std::max<size_t>(n, 1))));
    auto share = [&body, n, t](unsigned index)
    {
        for (size_t i = index; i < n; i += t)
            body(i);
    };
    JobPool& pool = JobPool::GetInstance();
    unsigned queued = 0;
    try
    {
        for (; queued + 1 < t; ++queued)
            pool.QueueJob([share, queued]() { share(queued); });
    }
    catch (const std::bad_alloc&)
    {
        // The caller takes the shares that found no job.
        for (unsigned index = queued; index + 1 < t; ++index)
            share(index);
    }
    share(t - 1);
    // The queued shares hold body by reference, so they must finish before this function returns.
    if (queued > 0)
        pool.WaitForTidBlock();
}

} // namespace moxtexture
