// What the tidy of a path the user gives costs at its worst: a name of nearly PATH_MAX bytes that
// goes down a folder hundreds of levels deep and then, round after round, through a link there
// and back up with "..", so that every ".." is one after a link. Beside it, the kernel's own
// resolution of the same name (stat), the peer. The depth is the bench's argument.
#include "toolkit/MOXTKernelPath.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// <TMPDIR>/kernelpath-bench/dd/dd/…/dd (depth levels), with a link "L" to "." at the bottom; the
// name from the top down to the bottom and then through "L/../dd/" as often as PATH_MAX lets.
std::string DeepName(int depth)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path top = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "kernelpath-bench";
    std::string name = top.string();
    for (int i = 0; i < depth; ++i)
        name += "/dd";
    std::filesystem::create_directories(name);
    std::error_code exists;
    std::filesystem::create_directory_symlink(".", name + "/L", exists);
    while (name.size() + 16 < PATH_MAX)
        name += "/L/../dd";
    return name + "/x";
}

void BM_TidyThroughDeepLinks(benchmark::State& state)
{
    const std::string name = DeepName(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MOXTKernelPath(name));
}
BENCHMARK(BM_TidyThroughDeepLinks)->Arg(200)->Arg(900)->Unit(benchmark::kMillisecond);

void BM_KernelResolvesTheSameName(benchmark::State& state)
{
    const std::string name = DeepName(static_cast<int>(state.range(0)));
    struct stat st;
    for (auto _ : state)
        benchmark::DoNotOptimize(::stat(name.c_str(), &st));
}
BENCHMARK(BM_KernelResolvesTheSameName)->Arg(200)->Arg(900)->Unit(benchmark::kMillisecond);
} // namespace
