/*
 * Builds a synthetic scene in memory, serialises it once through WriteKIV into a memory stream and
 * keeps the bytes in a static vector, which WriteLargeScene copies to disk. Each mesh is the same
 * flat grid, shifted in depth by its index, and the index's parity picks the vertex layout, so a
 * reader meets both interleaved and separate channels. The scene structures live just until the
 * bytes are taken.
 */
#include "LargeScene.h"

#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchscene
{
namespace
{

const uint32_t c_Columns = 101; // vertices per grid row
const uint32_t c_Rows = 51;     // 100 x 50 quads = 10000 triangles per mesh

// Zeroed memory, so the fields and elements the builders leave unset read as 0 or null.
template <typename T> T* Alloc(size_t count)
{
    return static_cast<T*>(std::calloc(count, sizeof(T)));
}

void FillMesh(SKIVMesh& m, uint32_t index)
{
    // 101 * 51 = 5151 vertices, which fits the 16-bit indices; a grid of more than 65536 would
    // wrap in the casts below.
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
            // The quad's corners: a and b on this row, d and e below them. The first quad has 0,
            // 1, 101, 102 and gives triangles 0, 101, 1 and 1, 101, 102.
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
        // With interleaved data the channels' pointers hold byte offsets into each 32-byte vertex,
        // not addresses: position 0, normal 12, uv 24.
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

} // namespace

const std::vector<char>& LargeSceneFile()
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
        // -1 stands for no parent and no material; a zeroed field would name index 0.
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
    // The stream's buffer and size are sure to be current only after a flush or close, so this
    // precedes the copy; the buffer is then ours to free.
    std::fclose(f);
    file.assign(buffer, buffer + size);
    std::free(buffer);
    MOXTModelKIVFreeScene(s);
    return file;
}


bool WriteLargeScene(const std::string& path)
{
    const std::vector<char>& file = LargeSceneFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing comes first so that the file is closed even after a short write, and a failed final
    // flush also gives false.
    return std::fclose(f) == 0 && written;
}

} // namespace benchscene
