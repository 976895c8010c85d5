#pragma once

// Bookkeeping of one scene parse: what each array item held, which channels own
// their data and which declared counts were seen. The scene records have no room
// for these, but the consistency checks and the clean-up of a failed read need them.

#include "toolkit/MOXTKIVSource.h"
#include "toolkit/MOXTKIVTags.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kivread
{

struct SChannelInfo
{
    uint64_t bytes = 0; ///< bytes of owned data
    bool owns = false;  ///< data is an owned block (read before any interleaved buffer)
    /// Face indices: the largest of the indexUnits units of indexSize bytes
    /// (2 or 4; 0 when not taken), taken as they were read.
    uint32_t largestIndex = 0;
    uint32_t indexSize = 0;
    uint64_t indexUnits = 0;
};

struct SMeshInfo
{
    uint64_t stripCount = 0;
    uint64_t batchBonesCount = 0;
    uint64_t batchBoneCountsCount = 0;
    uint64_t batchOffsetsCount = 0;
    uint64_t interleavedBytes = 0;
    uint32_t declaredUVWs = 0;
    uint32_t uvwsRead = 0;
    bool seenCount[6020 - 6000 + 1] = {};
    SChannelInfo faces, vertex, normals, tangents, binormals, vertexColours, boneIndices, boneWeights;

    /// Bookkeeping of UVW channel k, for k below UvwsHeld().
    SChannelInfo& Uvw(uint32_t k) { return k < c_UvwsInPlace ? uvwsInPlace[k] : uvwsMore[k - c_UvwsInPlace]; }
    const SChannelInfo& Uvw(uint32_t k) const
    {
        return k < c_UvwsInPlace ? uvwsInPlace[k] : uvwsMore[k - c_UvwsInPlace];
    }
    size_t UvwsHeld() const { return c_UvwsInPlace + uvwsMore.size(); }
    /// Makes room for the bookkeeping of count UVW channels.
    void HoldUvws(uint32_t count)
    {
        if (count > c_UvwsInPlace)
            uvwsMore.resize(count - c_UvwsInPlace);
    }

private:
    // Meshes mostly have a few UVW channels: their bookkeeping needs no allocation
    // of its own between the mesh's arrays.
    static constexpr uint32_t c_UvwsInPlace = 4;
    SChannelInfo uvwsInPlace[c_UvwsInPlace];
    std::vector<SChannelInfo> uvwsMore;
};

struct SNodeInfo
{
    uint64_t keyFloats[4] = {}; ///< position, rotation, scale, matrix
    uint64_t indexCount[4] = {};
};

struct SSceneInfo
{
    uint32_t declared[6] = {}; ///< cameras, lights, meshes, nodes, textures, materials
    uint32_t read[6] = {};
    bool seenCount[2009 - 2002 + 1] = {};
    std::vector<uint64_t> fovCounts;
    std::vector<SMeshInfo> meshes;
    std::vector<SNodeInfo> nodes;
};

/// One of the seven single vertex channels of a mesh (all but the faces and the UVW
/// array): its block tag, where it goes and where its bookkeeping goes.
struct SVertexChannel
{
    uint32_t tag;
    CKIVData SKIVMesh::*data;
    SChannelInfo SMeshInfo::*info;
};
extern const SVertexChannel c_VertexChannels[7];

/// The sub-block kinds, in the order of their tags 2010 .. 2015.
enum EKind
{
    KindCamera,
    KindLight,
    KindMesh,
    KindNode,
    KindTexture,
    KindMaterial
};

// ---- Low-level reads (all bounded by the source) ---------------------------------

inline bool ReadU32(CSource& src, uint32_t& v)
{
    return src.ReadWord(v);
}
inline bool ReadFixedU32(CSource& src, uint32_t length, uint32_t& v)
{
    if (length < 4 || !ReadU32(src, v))
        return false;
    return src.Step(length - 4);
}
bool ReadFixedFloats(CSource& src, uint32_t length, float* out, uint32_t count);
/// Sees the bytes of a block as they are read, while they are still in cache.
/// A source that keeps the payload in place hands it to Copy whole; any other
/// is read in pieces that follow one another, each at most c_BlockPieceSize
/// bytes, starting at multiples of it, and each is shown to Piece once in place.
class CBlockVisitor
{
public:
    virtual ~CBlockVisitor() = default;
    virtual void Piece(const uint8_t* bytes, size_t size) = 0;
    /// Copies size bytes to their final place and sees them; by default a plain
    /// copy and then Piece.
    virtual void Copy(uint8_t* to, const uint8_t* from, size_t size)
    {
        std::memcpy(to, from, size);
        Piece(to, size);
    }
};
constexpr size_t c_BlockPieceSize = 16384;

/// Reads length bytes into a new block with extra zero bytes after them; never
/// allocates much more than the source really holds. A visitor sees the bytes
/// as they are read.
bool ReadBlock(CSource& src, uint32_t length, uint32_t extra, uint8_t*& out,
               CBlockVisitor* visitor = nullptr);
/// A NUL-terminated copy of the payload (null for length 0); replaces *field.
bool ReadString(CSource& src, uint32_t length, char*& field);
/// Raw bytes (null for length 0); replaces *field.
bool ReadUserData(CSource& src, uint32_t length, uint8_t*& field, uint32_t& size);
/// length / 4 little-endian 32-bit words (null for none); the remainder is skipped.
bool ReadWords(CSource& src, uint32_t length, void*& field, uint64_t& count);

/// A count item, which may appear once per block: a second one would leave arrays
/// sized by the first count.
bool ReadCountOnce(CSource& src, uint32_t length, bool& seen, uint32_t& count);

template <typename T> bool ReadWordArray(CSource& src, uint32_t length, T*& field, uint64_t& count)
{
    static_assert(sizeof(T) == 4, "32-bit words only");
    void* p = field;
    const bool ok = ReadWords(src, length, p, count);
    field = static_cast<T*>(p);
    return ok;
}

/// Reads the items of a block up to its end marker `end`. item(tag, length) reads or
/// skips the payload of each other item and returns false on an error, which ends
/// the block; a block without its end marker fails too.
template <typename F> bool ReadItems(CSource& src, uint32_t end, F&& item)
{
    for (;;)
    {
        uint32_t tag, length;
        if (!src.ReadMarker(tag, length))
            return false;
        if (tag == end)
            return true;
        // No item a block knows has the end bit: the end markers that close leaf
        // items, half of all items, are stepped over without asking the block.
        if (tag & MOXTKIVTag::EndBit)
        {
            if (!src.Step(length))
                return false;
            continue;
        }
        if (!item(tag, length))
            return false;
    }
}

/// Makes room for item `index` of an array. Arrays grow with the items actually
/// present, never beyond the declared count, so the memory a file can claim is
/// bounded by its size; `allocated` stays the number of records allocated.
template <typename T> bool GrowFor(T*& array, uint32_t& allocated, uint32_t index, uint32_t declared)
{
    if (index < allocated)
        return true;
    uint32_t grown = allocated ? allocated * 2 : 4;
    if (grown > declared || grown < allocated)
        grown = declared;
    T* p = static_cast<T*>(std::realloc(array, static_cast<size_t>(grown) * sizeof(T)));
    if (!p)
        return false;
    std::memset(static_cast<void*>(p + allocated), 0, static_cast<size_t>(grown - allocated) * sizeof(T));
    array = p;
    allocated = grown;
    return true;
}

// ---- Parsers -------------------------------------------------------------------

bool ReadChannel(CKIVData& channel, CSource& src, uint32_t tag, bool ownsData, SChannelInfo& info);
bool ReadCamera(SKIVCamera& camera, CSource& src, uint64_t& fovCount);
bool ReadLight(SKIVLight& light, CSource& src);
bool ReadTexture(SKIVTexture& texture, CSource& src);
bool ReadMaterial(SKIVMaterial& material, CSource& src);
bool ReadNode(SKIVNode& node, CSource& src, SNodeInfo& info);
bool ReadMesh(SKIVMesh& mesh, CSource& src, SMeshInfo& info);

/// Consistency of a whole scene, checked before the runtime sees it.
bool ValidateScene(const SKIVScene& scene, const SSceneInfo& info);

/// Frees what a partly read scene holds, including channels that own data inside a
/// mesh that also has an interleaved buffer, and clears the record.
void FreePartialScene(SKIVScene& scene, const SSceneInfo& info);

} // namespace kivread
