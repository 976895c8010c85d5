// Reading speed of the KIV scene reader over a large generated scene: 100 meshes of
// 10000 triangles each (1 million triangles), half of them interleaved, half with
// separate channels, 16-bit indices.
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{

const uint32_t c_Meshes = 100;
const uint32_t c_Columns = 101; // vertices per grid row
const uint32_t c_Rows = 51;     // 100 x 50 quads = 10000 triangles per mesh

template <typename T> T* Alloc(size_t count)
{
    return static_cast<T*>(std::calloc(count, sizeof(T)));
}

void FillMesh(SKIVMesh& m, uint32_t index)
{
    const uint32_t nv = c_Columns * c_Rows;
    m.numVertices = nv;
    m.numFaces = (c_Columns - 1) * (c_Rows - 1) * 2;
    for (int i = 0; i < 16; ++i)
        m.unpackMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;

    uint16_t* idx = Alloc<uint16_t>(3 * static_cast<size_t>(m.numFaces));
    size_t k = 0;
    for (uint32_t r = 0; r + 1 < c_Rows; ++r)
        for (uint32_t c = 0; c + 1 < c_Columns; ++c)
        {
            const uint16_t a = static_cast<uint16_t>(r * c_Columns + c), b = static_cast<uint16_t>(a + 1),
                           d = static_cast<uint16_t>(a + c_Columns), e = static_cast<uint16_t>(d + 1);
            const uint16_t tri[6] = {a, d, b, b, d, e};
            std::memcpy(idx + k, tri, sizeof(tri));
            k += 6;
        }
    m.faces = {EMOXTDataTypeUnsignedShort, 1, 2, idx};

    // position (3 floats), normal (3 floats), uv (2 floats)
    std::vector<float> v(static_cast<size_t>(nv) * 8);
    for (uint32_t i = 0; i < nv; ++i)
    {
        const float x = static_cast<float>(i % c_Columns), y = static_cast<float>(i / c_Columns);
        const float values[8] = {x, y, 0.01f * static_cast<float>(index), 0, 0, 1, x / c_Columns, y / c_Rows};
        std::memcpy(&v[8 * static_cast<size_t>(i)], values, sizeof(values));
    }
    m.numUVWChannels = 1;
    m.uvws = Alloc<CKIVData>(1);
    if (index % 2 == 0)
    {
        m.interleaved = Alloc<uint8_t>(static_cast<size_t>(nv) * 32);
        std::memcpy(m.interleaved, v.data(), static_cast<size_t>(nv) * 32);
        m.vertex = {EMOXTDataTypeFloat, 3, 32, nullptr};
        m.normals = {EMOXTDataTypeFloat, 3, 32, reinterpret_cast<void*>(uintptr_t{12})};
        m.uvws[0] = {EMOXTDataTypeFloat, 2, 32, reinterpret_cast<void*>(uintptr_t{24})};
        return;
    }
    float* pos = Alloc<float>(static_cast<size_t>(nv) * 3);
    float* nrm = Alloc<float>(static_cast<size_t>(nv) * 3);
    float* uv = Alloc<float>(static_cast<size_t>(nv) * 2);
    for (uint32_t i = 0; i < nv; ++i)
    {
        std::memcpy(pos + 3 * i, &v[8 * i], 12);
        std::memcpy(nrm + 3 * i, &v[8 * i + 3], 12);
        std::memcpy(uv + 2 * i, &v[8 * i + 6], 8);
    }
    m.vertex = {EMOXTDataTypeFloat, 3, 12, pos};
    m.normals = {EMOXTDataTypeFloat, 3, 12, nrm};
    m.uvws[0] = {EMOXTDataTypeFloat, 2, 8, uv};
}

// The scene file, generated once.
const std::vector<char>& SceneFile()
{
    static std::vector<char> file;
    if (!file.empty())
        return file;
    SKIVScene s;
    std::memset(&s, 0, sizeof(s));
    s.fps = 30;
    s.numMeshes = c_Meshes;
    s.meshes = Alloc<SKIVMesh>(c_Meshes);
    s.numNodes = s.numMeshNodes = c_Meshes;
    s.nodes = Alloc<SKIVNode>(c_Meshes);
    for (uint32_t i = 0; i < c_Meshes; ++i)
    {
        FillMesh(s.meshes[i], i);
        SKIVNode& n = s.nodes[i];
        n.objectIndex = static_cast<int32_t>(i);
        n.parentIndex = -1;
        n.materialIndex = -1;
        n.positions = Alloc<float>(3);
        n.positions[0] = static_cast<float>(i);
    }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (!f || !WriteKIV(f, "options", "history", s))
        std::abort();
    std::fclose(f);
    file.assign(buffer, buffer + size);
    std::free(buffer);
    MOXTModelKIVFreeScene(s);
    return file;
}

void BM_ReadKIVScene(benchmark::State& state)
{
    const std::vector<char>& file = SceneFile();
    for (auto _ : state)
    {
        CMOXTModelKIV model;
        if (model.ReadFromMemory(file.data(), file.size()) != 0)
        {
            state.SkipWithError("the generated scene did not read");
            break;
        }
        benchmark::DoNotOptimize(model.meshes);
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

// The bound of the in-memory read: a plain copy of the file's bytes into memory
// allocated for them, timed (thread CPU time) in the same iterations as the
// read. The iteration time is the read's; "x_copy" is read time over copy time.
void BM_ReadKIVSceneVersusCopy(benchmark::State& state)
{
    const std::vector<char>& file = SceneFile();
    double read = 0;
    double copy = 0;
    for (auto _ : state)
    {
        const double t0 = ThreadSeconds();
        char* bytes = static_cast<char*>(std::malloc(file.size()));
        if (bytes == nullptr)
        {
            state.SkipWithError("no memory for the copy");
            break;
        }
        std::memcpy(bytes, file.data(), file.size());
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
        std::free(bytes);
        const double t1 = ThreadSeconds();
        {
            CMOXTModelKIV model;
            if (model.ReadFromMemory(file.data(), file.size()) != 0)
            {
                state.SkipWithError("the generated scene did not read");
                break;
            }
            benchmark::DoNotOptimize(model.meshes);
        }
        const double t2 = ThreadSeconds();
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

// The same through the disk: the whole-file read of the resource layer included.
void BM_ReadKIVSceneFromFile(benchmark::State& state)
{
    const std::vector<char>& file = SceneFile();
    char path[] = "/tmp/bench_kiv_readerXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
    {
        state.SkipWithError("no temporary file");
        return;
    }
    FILE* f = fdopen(fd, "wb");
    const bool written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f)
        std::fclose(f);
    uint64_t triangles = 0;
    for (auto _ : state)
    {
        CMOXTModelKIV model;
        if (!written || model.ReadFromFile(path) != 0)
        {
            state.SkipWithError("the generated scene did not read");
            break;
        }
        triangles = 0;
        for (uint32_t i = 0; i < model.numMeshes; ++i)
            triangles += model.meshes[i].numFaces;
    }
    std::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_ReadKIVSceneFromFile)->Unit(benchmark::kMillisecond);

void BM_ReadKIVTextsOnly(benchmark::State& state)
{
    const std::vector<char>& file = SceneFile();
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
