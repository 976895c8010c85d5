#pragma once

#include "toolkit/MOXTDataType.h"

#include <cstdint>
#include <string>

struct CKIVData;
struct SKIVMesh;
struct SKIVNode;

/** Width of one value cell of the object data viewer, in characters. */
const std::size_t c_objectDataCellWidth = 14;

/**
 * One cell: text of 14 or more characters is cut to its first 13 and ends in "-"; shorter text
 * is padded with blanks to 14 (at least one blank).
 */
std::string PadString(const std::string& text);

/**
 * The cells of one component of vertex vertexIndex: 4 for the packed colour types, none for
 * DEC3N or a type outside 1..18, otherwise 1. The component starts at
 * data + vertexIndex x stride + component x (the type's unit size). Floats print in %g form
 * in the C locale.
 */
std::string GetValueAsString(const uint8_t* data, EMOXTDataType type, uint64_t vertexIndex, uint32_t stride,
                             uint32_t component);

/** count lines, one per vertex, each with the cells of every component of the channel. Null
 *  data is not read: every line stays empty. */
std::string GetDataValuesAsString(const uint8_t* data, uint64_t count, const CKIVData& channel);

/** "<name>: none" for a count of 0, else "<name>: <count>[ x <components>][ <type name>]"
 *  (the parts in brackets only when components or type is not 0). */
std::string GetDataTitle(const std::string& name, uint64_t count, uint32_t components, EMOXTDataType type);

/** The label and the text of one pane of the object data viewer. */
struct SObjectDataPane
{
    std::string title;
    std::string text;
};

/**
 * Fills one vertex-channel pane (or the face-index pane): the title from GetDataTitle with the
 * channel's component count and type, and count lines of its values read at
 * interleavedBuffer + channelData (channelData is the channel's own data, or in an interleaved
 * mesh its offset into interleavedBuffer). Without channelData the channel is absent and the
 * count 0, except for the name "Vertices" with an interleaved buffer, whose positions may sit
 * at offset 0.
 */
void CreateDataSet(SObjectDataPane& pane, const std::string& name, uint64_t count, const CKIVData& channel,
                   const uint8_t* interleavedBuffer, const void* channelData);

/**
 * Fills one pane from a plain list: the title GetDataTitle(name, count, 0, 0) and one cell
 * with "\n" per value, in decimal. Null values list nothing and title the pane with ": none".
 */
void CreateSingleDataSet(SObjectDataPane& pane, const std::string& name, uint64_t count,
                         const int32_t* values);
/** As above, for unsigned values (triangle offsets, strip lengths). */
void CreateSingleDataSet(SObjectDataPane& pane, const std::string& name, uint64_t count,
                         const uint32_t* values);

/** Everything the object data viewer shows of one mesh object, built without a window. */
struct SObjectDataTexts
{
    std::string windowTitle;
    SObjectDataPane vertices, normals, vertexColours, tangents, binormals, boneIndices, boneWeights;
    /** The stored face indices: 3 per triangle of a list, numFaces + 2 x numStrips of strips. */
    SObjectDataPane indices;
    SObjectDataPane boneBatchIndices, boneBatchNumIndices, triangleOffsets;
    SObjectDataPane stripLengths;
    /** Every texture-coordinate channel with a header line and a closing empty line. */
    SObjectDataPane uvs;
    /** "Data length: <n>" and the bytes in upper-case hexadecimal, each followed by a blank. */
    SObjectDataPane userData;
};

/**
 * The viewer's texts for a mesh and its node (either may be null: its panes show nothing).
 * Reads only what the mesh holds: a vertex channel whose data is missing, a strip mesh's
 * index list past its stored indices and bone batches without their bone table are not read.
 */
SObjectDataTexts BuildObjectDataTexts(const std::string& objectName, const SKIVMesh* mesh,
                                      const SKIVNode* node);
