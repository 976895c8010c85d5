#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

#include <array>
#include <cstdint>
#include <memory>

struct SMeshExt;

/**
 * The default vertex layout of a mesh without a copy of what the file already holds.
 *
 * The layout has six channels: position (3 floats), normal (3 floats), one texture
 * coordinate (2 floats), colour (ARGB, 4 bytes), bone indices (4 unsigned bytes) and bone
 * weights (4 floats). Each channel of a mesh's layout reads from one of three places:
 * - the file's own array, when it stores exactly the values the layout holds (floats with
 *   at least the layout's components; colours and bone indices as four bytes taken as
 *   stored);
 * - the fill, when the mesh has no such channel: 200s for colours and bone indices, zeros
 *   for the others, one block shared by every mesh of the scene;
 * - an array of the mesh's own, converted once, for any other stored type.
 * Channels of the layout therefore hold absolute addresses and the layout has no
 * interleaved buffer; GL reads the same values per vertex whichever the place.
 */
namespace defaultlayout
{

/** The layout's channels, in the order above. */
enum EChannel : unsigned
{
    ePosition,
    eNormal,
    eTexCoord,
    eColour,
    eBoneIndices,
    eBoneWeights,
    eChannelCount
};

/** Where a channel of a mesh's layout reads its values from. */
enum class ESource
{
    eFile,
    eFill,
    eOwn
};

using Sources = std::array<ESource, eChannelCount>;

/** Where each channel of mesh's layout reads from. */
Sources SourcesOf(const SKIVMesh& mesh);

/** The vertices a fill must hold for mesh's layout: 0 when it reads nothing from one. */
uint32_t FillVertices(const SKIVMesh& mesh);

/** Bytes of the fill for meshes of up to vertices vertices. */
size_t FillBytes(uint32_t vertices);

/** A fill for meshes of up to vertices vertices; null when memory is short. */
std::shared_ptr<const uint8_t> MakeFill(uint32_t vertices);

/**
 * Lays mesh out into record.defaultLayoutMesh, taking absent channels from fill, which holds
 * at least mesh.numVertices vertices where the mesh needs it. A mesh without stored vertex
 * data, or whose arrays cannot be had, gets a layout without vertices or faces.
 */
void Build(const SKIVMesh& mesh, SMeshExt& record, const std::shared_ptr<const uint8_t>& fill,
           uint32_t fillVertices);

/** Frees what Build gave the record. */
void Release(SMeshExt& record);

} // namespace defaultlayout
