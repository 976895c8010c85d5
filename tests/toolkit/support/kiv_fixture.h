#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

#include <cstdint>
#include <initializer_list>

// Helpers that build KIV scene records in memory the way the reader leaves them:
// every block from the C allocator, exactly as long as its content, so the
// sanitizers catch any read past a key array.
namespace kivfixture
{

float* Floats(std::initializer_list<float> values);
uint32_t* UInts(std::initializer_list<uint32_t> values);
uint16_t* Shorts(std::initializer_list<uint16_t> values);
int32_t* Ints(std::initializer_list<int32_t> values);
char* String(const char* s);
uint8_t* Bytes(std::initializer_list<uint8_t> values);

template <typename T> T* Records(uint32_t count);

/// A node with no keys, no parent and no material.
SKIVNode Node(int32_t objectIndex, int32_t parentIndex = -1);
/// One static key of each kind that is given (pass nullptr to leave a channel out).
void StaticPosition(SKIVNode& node, float x, float y, float z);
void StaticRotation(SKIVNode& node, float x, float y, float z, float w);
void StaticScale(SKIVNode& node, float x, float y, float z);

/// A mesh record with identity unpack matrix and nothing else.
SKIVMesh Mesh();
/// A material with the reader's defaults (texture indices -1, blend ONE/ZERO/ADD).
SKIVMaterial Material();

/// A scene record owning one mesh (from Mesh()), released with the scene.
struct SMeshHolder
{
    SKIVScene scene;
    SKIVMesh& mesh;
    SMeshHolder();
    ~SMeshHolder();
    SMeshHolder(const SMeshHolder&) = delete;
    SMeshHolder& operator=(const SMeshHolder&) = delete;
};

} // namespace kivfixture
