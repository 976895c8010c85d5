#pragma once

#include "toolkit/MOXTDataType.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
 * The two forms of a KIV mesh the renderer draws from, made once per load.
 *
 * preparedMesh: the KIV mesh itself (arrays shared with the file data), except that a
 * mesh with fixed-point data gets every channel re-assembled tightly into arrays of its
 * own, fixed point turned into floats, and no interleaved buffer.
 *
 * defaultLayoutMesh: the KIV mesh in the default vertex layout: position (3 floats),
 * normal (3 floats), one texture coordinate (2 floats), colour (4 bytes ARGB), bone indices
 * (4 bytes), bone weights (4 floats), c_defaultVertexSize bytes per vertex in all. Each
 * channel points at the file's own array where that already holds the layout's values, at
 * the fill shared by the scene's meshes where the file has no such channel, and at an array
 * converted once into defaultLayoutData otherwise (DefaultVertexLayout.h); the layout has no
 * interleaved buffer. Index, strip and batch data are shared.
 */
struct SMeshExt
{
    SKIVMesh preparedMesh;
    SKIVMesh defaultLayoutMesh;
    uint8_t* defaultLayoutData = nullptr;             ///< converted channels, owned; null without any
    std::shared_ptr<const uint8_t> defaultLayoutFill; ///< values of absent channels, shared
};

/** Bytes of one vertex in the default vertex layout. */
constexpr uint32_t c_defaultVertexSize = 56;

/** Whether any of the vertex channels (first texture coordinate included) holds Fixed16_16 data. */
bool NeedsConversionFromFixedPoint(const SKIVMesh* mesh);

/**
 * Copies a channel of mesh into a tight array of numVertices elements that the channel
 * then owns (stride = element size); Fixed16_16 becomes Float. An absent channel is left.
 */
void AssembleDataForItem(SKIVMesh* mesh, CKIVData* channel);

/**
 * Converts units 0 .. min(count, numComponents) - 1 of vertex v of the channel to floats.
 * base is the mesh's interleaved buffer (the channel's data is an offset into it), or null
 * when the channel's data is its own array. Packed colour types write nothing.
 */
void ConvertDataToFloat(float* out, unsigned count, const CKIVData* channel, const uint8_t* base, unsigned v);

/**
 * The same to bytes: integers keep their low 8 bits, floats are scaled by 255, normalised
 * types give their normalised value truncated; RGBA is re-ordered to ARGB, ARGB, D3DCOLOR,
 * UBYTE4 and ABGR are taken as stored. An absent channel gives count bytes of 200.
 */
void ConvertDataToUByte(uint8_t* out, unsigned count, const CKIVData* channel, const uint8_t* base, unsigned v);

/** Element index of a typed array, with the rules of ConvertDataToFloat; 0 for a type without a rule. */
float AsFloat(const uint8_t* array, unsigned index, EMOXTDataType type);
/** With the rules of ConvertDataToUByte, except that Float is not scaled. */
int8_t AsByte(const uint8_t* array, unsigned index, EMOXTDataType type);
uint8_t AsUnsignedByte(const uint8_t* array, unsigned index, EMOXTDataType type);

/** Builds one SMeshExt per mesh of the scene (previous contents of out are not released). */
void PrepareMeshes(const SKIVScene& scene, std::vector<SMeshExt>& out);
/** Frees what PrepareMeshes allocated for the scene's meshes and empties records. */
void DestroyPreparedMeshes(const SKIVScene& scene, std::vector<SMeshExt>& records);
