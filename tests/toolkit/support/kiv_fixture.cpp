/*
 * Allocates and fills KIV scene records for tests. Arrays, strings and record blocks come from
 * malloc or calloc and belong to the caller, which is why the static key setters can free an old
 * array before storing a new one. Node, Mesh and Material return records by value, zeroed first
 * and then given the defaults that are not zero. SMeshHolder ties one such mesh to a scene and
 * hands the scene to MOXTModelKIVFreeScene when it is destroyed.
 */
#include "support/kiv_fixture.h"

#include "toolkit/MOXTModelKIV.h"

#include <cstdlib>
#include <cstring>

namespace kivfixture
{

namespace
{

// No constructors run on the malloc block, so T has to be a plain type that can simply be assigned
// into it.
template <typename T> T* Array(std::initializer_list<T> values)
{
    T* p = static_cast<T*>(std::malloc(values.size() * sizeof(T)));
    size_t i = 0;
    for (T v : values)
        p[i++] = v;
    return p;
}

} // namespace

float* Floats(std::initializer_list<float> values)
{
    return Array(values);
}

uint32_t* UInts(std::initializer_list<uint32_t> values)
{
    return Array(values);
}

uint16_t* Shorts(std::initializer_list<uint16_t> values)
{
    return Array(values);
}

int32_t* Ints(std::initializer_list<int32_t> values)
{
    return Array(values);
}

uint8_t* Bytes(std::initializer_list<uint8_t> values)
{
    return Array(values);
}

char* String(const char* s)
{
    const size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    std::memcpy(p, s, n);
    return p;
}

// calloc zeroes the records, so their pointers start out null and their counts at 0.
template <typename T> T* Records(uint32_t count)
{
    return static_cast<T*>(std::calloc(count, sizeof(T)));
}

// The template body is visible only in this source file, so a record type used by a test needs a
// line here or the link fails.
template SKIVNode* Records<SKIVNode>(uint32_t);
template SKIVMesh* Records<SKIVMesh>(uint32_t);
template SKIVCamera* Records<SKIVCamera>(uint32_t);
template SKIVLight* Records<SKIVLight>(uint32_t);
template SKIVMaterial* Records<SKIVMaterial>(uint32_t);
template SKIVTexture* Records<SKIVTexture>(uint32_t);
template CKIVData* Records<CKIVData>(uint32_t);

SKIVNode Node(int32_t objectIndex, int32_t parentIndex)
{
    SKIVNode n;
    std::memset(&n, 0, sizeof(n));
    n.objectIndex = objectIndex;
    // Index 0 would mean the first material, so "none" has to be set after the memset.
    n.materialIndex = -1;
    n.parentIndex = parentIndex;
    return n;
}

void StaticPosition(SKIVNode& node, float x, float y, float z)
{
    // free accepts null, so this works on a fresh node as well as on one that already has a key.
    std::free(node.positions);
    node.positions = Floats({x, y, z});
}

void StaticRotation(SKIVNode& node, float x, float y, float z, float w)
{
    std::free(node.rotations);
    node.rotations = Floats({x, y, z, w});
}

void StaticScale(SKIVNode& node, float x, float y, float z)
{
    std::free(node.scales);
    // The key is seven floats long: the three factors, then four zeros.
    node.scales = Floats({x, y, z, 0, 0, 0, 0});
}

SKIVMesh Mesh()
{
    SKIVMesh m;
    std::memset(static_cast<void*>(&m), 0, sizeof(m));
    // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix.
    for (int i = 0; i < 16; ++i)
        m.unpackMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return m;
}

SKIVMaterial Material()
{
    SKIVMaterial m;
    std::memset(static_cast<void*>(&m), 0, sizeof(m));
    for (int32_t* t : {&m.diffuseTexture, &m.ambientTexture, &m.specularColourTexture,
                       &m.specularLevelTexture, &m.bumpTexture, &m.emissiveTexture, &m.glossinessTexture,
                       &m.opacityTexture, &m.reflectionTexture, &m.refractionTexture})
        *t = -1;
    m.blendSrcRGB = m.blendSrcAlpha = 1;
    m.blendOpRGB = m.blendOpAlpha = 0x8006;
    return m;
}

// The mesh reference and scene.meshes name the same heap record, so a change made through either
// is seen through the other.
SMeshHolder::SMeshHolder() : scene(), mesh(*Records<SKIVMesh>(1))
{
    scene.meshes = &mesh;
    scene.numMeshes = 1;
    mesh = Mesh();
}

SMeshHolder::~SMeshHolder()
{
    MOXTModelKIVFreeScene(scene);
}

} // namespace kivfixture
