// The whole save of a file the user keeps, through MOXTSaveTemp::CSave: the written bytes in 1 MiB
// pieces, the flush, the close and the commit. A file of one name is renamed into place (the
// peer); a file with a second name is written in place, its old bytes copied beside it first.
// Sizes 1 MiB and 64 MiB; MOX_BENCH_SAVE_BYTES measures another (2 GiB is the largest a buffer
// of the editor's or a picture's holds).
#include "toolkit/MOXTSaveTemp.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::string Folder()
{
    const char* home = std::getenv("HOME");
    std::string pattern =
        std::string(home && *home ? home : std::filesystem::temp_directory_path().c_str()) + "/saveroadsXXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

bool Save(const std::string& path, const std::string& prefix, const std::vector<char>& piece, int64_t bytes)
{
    MOXTSaveTemp::CSave save;
    const int fd = save.Begin(path, prefix);
    if (fd < 0)
        return false;
    bool ok = true;
    for (int64_t left = bytes; ok && left > 0;)
    {
        const size_t n = size_t(std::min<int64_t>(left, int64_t(piece.size())));
        ok = write(fd, piece.data(), n) == ssize_t(n);
        left -= int64_t(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    return ok && save.Commit();
}

void BM_Save(benchmark::State& state, bool secondName)
{
    const int64_t bytes = state.range(0);
    const std::string folder = Folder();
    const std::string path = folder + "/big.fsh";
    const std::string prefix = folder + "/.big.fsh.";
    std::vector<char> piece(size_t(1) << 20, 'x');
    if (folder.empty() || !Save(path, prefix, piece, bytes))
    {
        state.SkipWithError("cannot write the file");
        return;
    }
    if (secondName)
        std::filesystem::create_hard_link(path, folder + "/shared.fsh");
    for (auto _ : state)
        if (!Save(path, prefix, piece, bytes))
        {
            state.SkipWithError("the save failed");
            break;
        }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::filesystem::remove_all(folder);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(int64_t(1) << 20)->Arg(int64_t(64) << 20);
    if (const char* extra = std::getenv("MOX_BENCH_SAVE_BYTES"))
        b->Arg(std::atoll(extra));
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Save, RenamedOneName, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, InPlaceSecondName, true)->Apply(Sizes);

} // namespace
