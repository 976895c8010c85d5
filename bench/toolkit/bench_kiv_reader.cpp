// Reading speed of the KIV scene reader over a large generated scene: 100 meshes of
// 10000 triangles each (1 million triangles), half of them interleaved, half with
// separate channels, 16-bit indices.
//
// A program reads a scene once, into memory it has just been given, and the first touch
// of new pages costs about as much as the copy. Every timed read here is such a read: the
// reader's freed arrays go back to the system between iterations (untimed), and the
// anchors copy into pages mapped for each iteration.
#include "LargeScene.h"

#include "toolkit/MOXTModelKIV.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{

using benchscene::LargeSceneFile;

// Pages mapped for one use and unmapped after it, so each use touches them first.
class CFreshBuffer
{
public:
    explicit CFreshBuffer(size_t size) : m_size(size)
    {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_bytes = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    ~CFreshBuffer()
    {
        if (m_bytes)
            munmap(m_bytes, m_size);
    }
    CFreshBuffer(const CFreshBuffer&) = delete;
    CFreshBuffer& operator=(const CFreshBuffer&) = delete;
    char* Bytes() const { return m_bytes; }

private:
    size_t m_size;
    char* m_bytes;
};

// Gives the heap's free pages back, so the next read allocates fresh ones as a program's does.
void ReturnFreedMemory()
{
    malloc_trim(0);
}

void BM_ReadKIVScene(benchmark::State& state)
{
    const std::vector<char>& file = LargeSceneFile();
    for (auto _ : state)
    {
        auto model = std::make_unique<CMOXTModelKIV>();
        if (model->ReadFromMemory(file.data(), file.size()) != 0)
        {
            state.SkipWithError("the generated scene did not read");
            break;
        }
        benchmark::DoNotOptimize(model->meshes);
        state.PauseTiming();
        model.reset();
        ReturnFreedMemory();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadKIVScene)->Unit(benchmark::kMillisecond);

// CPU time of the calling thread: on a shared machine the wall clock also
// counts the time other processes hold the core.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The bound of the in-memory read: a plain copy of the file's bytes into pages mapped for
// it, timed (thread CPU time) in the same iterations as the read. The iteration time is the
// read's; "x_copy" is read time over copy time.
void BM_ReadKIVSceneVersusCopy(benchmark::State& state)
{
    const std::vector<char>& file = LargeSceneFile();
    double read = 0;
    double copy = 0;
    for (auto _ : state)
    {
        const double t0 = ThreadSeconds();
        auto bytes = std::make_unique<CFreshBuffer>(file.size());
        if (bytes->Bytes() == nullptr)
        {
            state.SkipWithError("no memory for the copy");
            break;
        }
        std::memcpy(bytes->Bytes(), file.data(), file.size());
        benchmark::DoNotOptimize(bytes->Bytes());
        benchmark::ClobberMemory();
        const double t1 = ThreadSeconds();
        auto model = std::make_unique<CMOXTModelKIV>();
        if (model->ReadFromMemory(file.data(), file.size()) != 0)
        {
            state.SkipWithError("the generated scene did not read");
            break;
        }
        benchmark::DoNotOptimize(model->meshes);
        const double t2 = ThreadSeconds();
        // Giving memory back is no part of a read, nor of the copy.
        bytes.reset();
        model.reset();
        ReturnFreedMemory();
        copy += t1 - t0;
        const double r = t2 - t1;
        read += r;
        state.SetIterationTime(r);
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["read_ms"] = 1e3 * read / it;
    state.counters["copy_ms"] = 1e3 * copy / it;
    state.counters["x_copy"] = read / copy;
}
BENCHMARK(BM_ReadKIVSceneVersusCopy)->UseManualTime()->Unit(benchmark::kMillisecond);

// A temporary copy of the scene file, removed when the benchmark ends.
class CSceneOnDisk
{
public:
    CSceneOnDisk()
    {
        const std::vector<char>& file = LargeSceneFile();
        char path[] = "/tmp/bench_kiv_readerXXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return;
        m_path = path;
        FILE* f = fdopen(fd, "wb");
        m_written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
        if (f)
            m_written = std::fclose(f) == 0 && m_written;
    }
    ~CSceneOnDisk()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    bool Written() const { return m_written; }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_path;
    bool m_written = false;
};

// The bound of the read from a file: the whole file read with fread into pages mapped for
// it, as a program that only loads the bytes would; null when it cannot.
std::unique_ptr<CFreshBuffer> FreadWholeFile(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && std::fseek(f, 0, SEEK_SET) == 0;
    std::unique_ptr<CFreshBuffer> bytes;
    if (ok)
    {
        bytes = std::make_unique<CFreshBuffer>(static_cast<size_t>(size));
        ok = bytes->Bytes() &&
             std::fread(bytes->Bytes(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
        benchmark::DoNotOptimize(bytes->Bytes());
        benchmark::ClobberMemory();
    }
    std::fclose(f);
    return ok ? std::move(bytes) : nullptr;
}

// The same through the disk, beside an fread of the same file timed (thread CPU time,
// which counts the kernel's copy) in the same iterations. The file is read whole twice
// before timing, so both find it in the page cache. The iteration time is the read's;
// "x_fread" is read time over fread time.
void BM_ReadKIVSceneFromFile(benchmark::State& state)
{
    const CSceneOnDisk scene;
    if (!scene.Written() || !FreadWholeFile(scene.Path()) || !FreadWholeFile(scene.Path()))
    {
        state.SkipWithError("no temporary scene file");
        return;
    }
    uint64_t triangles = 0;
    double read = 0;
    double fread = 0;
    for (auto _ : state)
    {
        const double t0 = ThreadSeconds();
        std::unique_ptr<CFreshBuffer> bytes = FreadWholeFile(scene.Path());
        if (!bytes)
        {
            state.SkipWithError("the scene file did not read");
            break;
        }
        const double t1 = ThreadSeconds();
        auto model = std::make_unique<CMOXTModelKIV>();
        if (model->ReadFromFile(scene.Path()) != 0)
        {
            state.SkipWithError("the generated scene did not read");
            break;
        }
        triangles = 0;
        for (uint32_t i = 0; i < model->numMeshes; ++i)
            triangles += model->meshes[i].numFaces;
        const double t2 = ThreadSeconds();
        bytes.reset();
        model.reset();
        ReturnFreedMemory();
        fread += t1 - t0;
        read += t2 - t1;
        state.SetIterationTime(t2 - t1);
    }
    const double it = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(LargeSceneFile().size()));
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["read_ms"] = 1e3 * read / it;
    state.counters["fread_ms"] = 1e3 * fread / it;
    state.counters["x_fread"] = read / fread;
}
BENCHMARK(BM_ReadKIVSceneFromFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadKIVTextsOnly(benchmark::State& state)
{
    const std::vector<char>& file = LargeSceneFile();
    char options[10240], history[10240];
    for (auto _ : state)
    {
        CMOXTModelKIV model;
        benchmark::DoNotOptimize(model.ReadFromMemory(file.data(), file.size(), options, sizeof(options),
                                                      history, sizeof(history)));
    }
}
BENCHMARK(BM_ReadKIVTextsOnly)->Unit(benchmark::kMicrosecond);

} // namespace
