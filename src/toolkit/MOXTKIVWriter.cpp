/*
 * Writes a scene to a stdio stream as nested tagged items: a tag, a 32-bit length, the payload,
 * then an end marker made of the same tag with its end bit set and a zero length. CItemWriter
 * produces single items, and the functions below it combine them into blocks, whose heads carry
 * length 0 because their end marker closes them. Output is strictly sequential with no seeking
 * back, so the order of the calls is the order in the file. Results are chained with && or early
 * returns, so the first failed write stops everything and leaves what was already written in the
 * stream.
 */
#include "toolkit/MOXTKIVWriter.h"

#include "toolkit/MOXTKIVTags.h"
#include "toolkit/MOXTMeshDataCheck.h"

#include <cstring>
#include <vector>

namespace
{

// Item writer that turns values into little-endian bytes whatever the host order.
class CItemWriter
{
public:
    // The stream is borrowed: nothing here flushes or closes it. Since stdio buffers, a true
    // result only means the stream accepted the bytes, so the caller still has to check its flush
    // or close.
    explicit CItemWriter(FILE* file) : m_File(file) {}

    // A zero size succeeds without touching p, so an empty payload may come with a null pointer.
    bool Bytes(const void* p, size_t n) { return n == 0 || std::fwrite(p, 1, n, m_File) == n; }
    bool U32(uint32_t v)
    {
        // Shifting works on the value, not on its memory layout, so 0x01020304 becomes 04 03 02 01
        // on any host.
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return Bytes(b, 4);
    }
    bool F32(float f)
    {
        // The bit pattern is copied rather than converted, so 1.0f (0x3F800000) is written as 00
        // 00 80 3F.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    bool Head(uint32_t tag, uint64_t length)
    {
        // The length field has 32 bits. A longer payload is refused before its tag goes out, so no
        // item starts with a truncated length.
        return length <= 0xFFFFFFFFu && U32(tag) && U32(uint32_t(length));
    }
    bool End(uint32_t tag) { return U32(tag | MOXTKIVTag::EndBit) && U32(0); }

    bool ItemU32(uint32_t tag, uint32_t v) { return Head(tag, 4) && U32(v) && End(tag); }
    // The cast keeps the two's complement bits, so an index of -1 is stored as FF FF FF FF.
    bool ItemI32(uint32_t tag, int32_t v) { return ItemU32(tag, static_cast<uint32_t>(v)); }
    bool ItemFloats(uint32_t tag, const float* v, uint64_t n)
    {
        // n is 64 bits wide so that 4 * n doesn't wrap for 32-bit counts: 0x40000000 floats give
        // 0x100000000 bytes, which Head refuses, where 32-bit arithmetic would have given 0.
        if (!Head(tag, 4 * n))
            return false;
        for (uint64_t i = 0; i < n; ++i)
            if (!F32(v[i]))
                return false;
        return End(tag);
    }
    // Takes an untyped pointer so that signed and unsigned 32-bit arrays share one path; the
    // source must hold n whole words.
    bool ItemWords(uint32_t tag, const void* words, uint64_t n)
    {
        if (!Head(tag, 4 * n))
            return false;
        const uint8_t* p = static_cast<const uint8_t*>(words);
        for (uint64_t i = 0; i < n; ++i, p += 4)
        {
            uint32_t v;
            std::memcpy(&v, p, 4);
            if (!U32(v))
                return false;
        }
        return End(tag);
    }
    bool ItemBytes(uint32_t tag, const void* p, uint64_t n)
    {
        return Head(tag, n) && Bytes(p, n) && End(tag);
    }
    /// A null string is left out.
    bool ItemString(uint32_t tag, const char* s) { return !s || ItemBytes(tag, s, std::strlen(s) + 1); }

    /// Units of 1, 2 or 4 bytes from host order to little-endian.
    bool Units(const uint8_t* p, uint64_t count, uint32_t size)
    {
        // Single bytes have no byte order, so they go out in one call instead of one by one.
        if (size == 1)
            return Bytes(p, count);
        // Sizes other than 1 and 4 fall into the two-byte branch, so a new unit size needs a
        // branch of its own here.
        for (uint64_t i = 0; i < count; ++i, p += size)
        {
            if (size == 4)
            {
                uint32_t v;
                std::memcpy(&v, p, 4);
                if (!U32(v))
                    return false;
            }
            else
            {
                uint16_t v;
                std::memcpy(&v, p, 2);
                const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
                if (!Bytes(b, 2))
                    return false;
            }
        }
        return true;
    }

private:
    FILE* m_File;
};

// The fixed field of view is written even when an animation exists. A non-null fovAnimation must
// hold numFrames floats, since that many are read from it.
bool WriteCamera(CItemWriter& w, const SKIVCamera& c, uint32_t numFrames)
{
    using namespace MOXTKIVTag;
    return w.Head(Camera, 0) && w.ItemI32(CameraTarget, c.targetNodeIndex) && w.ItemFloats(Fov, &c.fov, 1) &&
           w.ItemFloats(FarPlane, &c.farPlane, 1) && w.ItemFloats(NearPlane, &c.nearPlane, 1) &&
           (!c.fovAnimation || w.ItemFloats(FovAnimation, c.fovAnimation, numFrames)) && w.End(Camera);
}

// The type decides which items follow: 1 writes only target, colour and type, 2 adds attenuation
// and falloff, and any other value adds attenuation alone.
bool WriteLight(CItemWriter& w, const SKIVLight& l)
{
    using namespace MOXTKIVTag;
    if (!(w.Head(Light, 0) && w.ItemI32(LightTarget, l.targetNodeIndex) &&
          w.ItemFloats(LightColour, l.colour, 3) && w.ItemU32(LightType, l.lightType)))
        return false;
    // A directional light has no attenuation, and only a spot light a falloff.
    if (l.lightType != 1 && !(w.ItemFloats(ConstantAttenuation, &l.constantAttenuation, 1) &&
                              w.ItemFloats(LinearAttenuation, &l.linearAttenuation, 1) &&
                              w.ItemFloats(QuadraticAttenuation, &l.quadraticAttenuation, 1)))
        return false;
    if (l.lightType == 2 && !(w.ItemFloats(FalloffAngle, &l.falloffAngle, 1) &&
                              w.ItemFloats(FalloffExponent, &l.falloffExponent, 1)))
        return false;
    return w.End(Light);
}

bool WriteMaterial(CItemWriter& w, const SKIVMaterial& m)
{
    using namespace MOXTKIVTag;
    // The position in this array is the distance of the item's tag from AmbientTexture, so the
    // order here must follow the tag values. Diffuse is not in the list because it is written on
    // its own first.
    const int32_t textures[] = {m.ambientTexture, m.specularColourTexture, m.specularLevelTexture,
                                m.bumpTexture,    m.emissiveTexture,       m.glossinessTexture,
                                m.opacityTexture, m.reflectionTexture,     m.refractionTexture};
    // Same scheme, counted from BlendSrcRGB: m.blendDstRGB at position 2 is written under
    // BlendSrcRGB + 2. Reordering the entries would store values under the wrong tags.
    const uint32_t blend[] = {m.blendSrcRGB,   m.blendSrcAlpha, m.blendDstRGB,
                              m.blendDstAlpha, m.blendOpRGB,    m.blendOpAlpha};
    if (!(w.Head(Material, 0) && w.ItemU32(MaterialFlags, m.flags) && w.ItemString(MaterialName, m.name) &&
          w.ItemI32(DiffuseTexture, m.diffuseTexture)))
        return false;
    for (uint32_t i = 0; i < 9; ++i)
        if (!w.ItemI32(AmbientTexture + i, textures[i]))
            return false;
    if (!(w.ItemFloats(Opacity, &m.opacity, 1) && w.ItemFloats(Ambient, m.ambient, 3) &&
          w.ItemFloats(Diffuse, m.diffuse, 3) && w.ItemFloats(Specular, m.specular, 3) &&
          w.ItemFloats(Shininess, &m.shininess, 1) && w.ItemString(EffectFile, m.effectFile) &&
          w.ItemString(EffectName, m.effectName)))
        return false;
    for (uint32_t i = 0; i < 6; ++i)
        if (!w.ItemU32(BlendSrcRGB + i, blend[i]))
            return false;
    // User data depends on the pointer alone: a non-null pointer with size 0 still gives an empty
    // item, while null gives none.
    return w.ItemFloats(BlendColour, m.blendColour, 4) && w.ItemFloats(BlendFactor, m.blendFactor, 4) &&
           (!m.userData || w.ItemBytes(MaterialUserData, m.userData, m.userDataSize)) && w.End(Material);
}

bool WriteNode(CItemWriter& w, const SKIVNode& n, uint32_t numFrames)
{
    using namespace MOXTKIVTag;
    if (!(w.Head(Node, 0) && w.ItemI32(ObjectIndex, n.objectIndex) && w.ItemString(NodeName, n.name) &&
          w.ItemI32(MaterialIndex, n.materialIndex) && w.ItemI32(ParentIndex, n.parentIndex) &&
          w.ItemU32(AnimationFlags, n.animationFlags)))
        return false;
    // One row per kind of animation channel, so that all four are written by the same loop: tags
    // for the index list and the keys, the flag bit that marks the channel as animated, and the
    // floats in one key.
    struct SChannel
    {
        uint32_t indexTag, keyTag, bit, size;
        const uint32_t* indices;
        const float* keys;
    };
    const SChannel channels[] = {
        {PositionIndices, Positions, MOXTKIVAnimPosition, MOXTKIVPositionKeySize, n.positionIndices,
         n.positions},
        {RotationIndices, Rotations, MOXTKIVAnimRotation, MOXTKIVRotationKeySize, n.rotationIndices,
         n.rotations},
        {ScaleIndices, Scales, MOXTKIVAnimScale, MOXTKIVScaleKeySize, n.scaleIndices, n.scales},
        {MatrixIndices, Matrices, MOXTKIVAnimMatrix, MOXTKIVMatrixKeySize, n.matrixIndices, n.matrices},
    };
    for (const SChannel& c : channels)
    {
        // Indices and keys are tested separately, so a channel may have keys without an index
        // list. When there is one, it holds one word per frame.
        if (c.indices && !w.ItemWords(c.indexTag, c.indices, numFrames))
            return false;
        // The number of key floats isn't stored in the node; it is worked out from the index list,
        // the frame count and the animated bit. The keys array must hold at least that many,
        // because ItemFloats reads them all.
        if (c.keys && !w.ItemFloats(c.keyTag, c.keys,
                                    MOXTModelKIVKeyFloatCount(c.indices, numFrames,
                                                              (n.animationFlags & c.bit) != 0, c.size)))
            return false;
    }
    return (!n.userData || w.ItemBytes(NodeUserData, n.userData, n.userDataSize)) && w.End(Node);
}

// The interleaved buffer, vertex by vertex: each present channel's components in
// little-endian units at its offset, zero bytes everywhere else, exactly the vertex
// stride per vertex so the item's length always matches what follows it.
bool WriteInterleaved(CItemWriter& w, const SKIVMesh& m)
{
    // Collects pointers to the channels that have components. They point into m and its uvws
    // array, so the list is valid only while the mesh is.
    std::vector<const CKIVData*> list;
    for (const CKIVData* c :
         {&m.vertex, &m.normals, &m.tangents, &m.binormals, &m.vertexColours, &m.boneIndices, &m.boneWeights})
        if (c->numComponents)
            list.push_back(c);
    for (uint32_t k = 0; m.uvws && k < m.numUVWChannels; ++k)
        if (m.uvws[k].numComponents)
            list.push_back(&m.uvws[k]);
    // In an interleaved mesh a channel's data field is no address but the byte offset of the
    // channel within one vertex, so it must not be dereferenced.
    auto offset = [](const CKIVData* c) { return reinterpret_cast<uintptr_t>(c->data); };
    // Stable bubble sort by offset: equal offsets keep the listed order.
    for (bool swapped = true; swapped;)
    {
        swapped = false;
        for (size_t i = 1; i < list.size(); ++i)
            if (offset(list[i - 1]) > offset(list[i]))
            {
                std::swap(list[i - 1], list[i]);
                swapped = true;
            }
    }

    // The vertex channel's stride stands for the whole buffer; the strides of the other channels
    // play no part here.
    const uint32_t stride = m.vertex.stride;
    // The product is taken in 64 bits so that Head can refuse a buffer too large for its length
    // field.
    if (!w.Head(MOXTKIVTag::Interleaved, static_cast<uint64_t>(stride) * m.numVertices))
        return false;
    // One vertex at a time; the buffer holds stride bytes per vertex, so with vertices
    // present the stride is bounded by what was allocated for it.
    std::vector<uint8_t> vertex(m.numVertices ? stride : 0);
    for (uint32_t v = 0; v < m.numVertices; ++v)
    {
        const uint8_t* base = m.interleaved + static_cast<size_t>(v) * stride;
        std::fill(vertex.begin(), vertex.end(), 0);
        // Channels are copied in rising offset order, so where two overlap the later one in the
        // list decides the shared bytes.
        for (const CKIVData* c : list)
        {
            const uint32_t size = MOXTModelKIVDataTypeSize(c->dataType);
            const uint64_t at = offset(c);
            const uint64_t bytes = static_cast<uint64_t>(size) * c->numComponents;
            // A channel of unknown size, or one that would run past the vertex, is skipped and
            // leaves its bytes zero. With stride 32, three floats at offset 24 would end at 36 and
            // are left out, while two end exactly at 32 and are kept.
            if (size == 0 || at + bytes > stride)
                continue;
            const uint8_t* src = base + at;
            uint8_t* dst = vertex.data() + at;
            for (uint32_t k = 0; k < c->numComponents; ++k, src += size, dst += size)
            {
                if (size == 4)
                {
                    uint32_t x;
                    std::memcpy(&x, src, 4);
                    const uint8_t b[4] = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
                    std::memcpy(dst, b, 4);
                }
                else if (size == 2)
                {
                    uint16_t x;
                    std::memcpy(&x, src, 2);
                    dst[0] = uint8_t(x);
                    dst[1] = uint8_t(x >> 8);
                }
                else
                    *dst = *src;
            }
        }
        // The full stride is written, gaps included, which keeps the payload equal to the length
        // announced in the head.
        if (!w.Bytes(vertex.data(), stride))
            return false;
    }
    return w.End(MOXTKIVTag::Interleaved);
}

// Writes a block with type, component count and stride, followed by a Data item that takes one of
// two forms under the same tag: the elements themselves when ownsData is set, or else a 32-bit
// offset into the interleaved buffer.
bool WriteChannel(CItemWriter& w, uint32_t tag, const CKIVData& c, uint32_t count, bool ownsData)
{
    using namespace MOXTKIVTag;
    if (!(w.Head(tag, 0) && w.ItemU32(DataType, c.dataType) && w.ItemU32(NumComponents, c.numComponents) &&
          w.ItemU32(Stride, c.stride)))
        return false;
    if (ownsData)
    {
        // A type without a size, or a null pointer, gives a block with no Data item; the three
        // describing items are still there.
        const uint32_t size = MOXTModelKIVDataTypeSize(c.dataType);
        if (c.data && size)
        {
            // Units are counted from the stride rather than from numComponents, so padding inside
            // an element is written too. Stride 12 with 4-byte units and 100 elements gives 3 *
            // 100 = 300 units, or 1200 bytes. The division drops a remainder, and the length is
            // built from the same unit count, so head and payload agree.
            const uint64_t units = static_cast<uint64_t>(c.stride / size) * count;
            if (!(w.Head(Data, units * size) && w.Units(static_cast<const uint8_t*>(c.data), units, size) &&
                  w.End(Data)))
                return false;
        }
    }
    else if (!w.ItemU32(Data, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.data))))
        return false;
    return w.End(tag);
}

// Writes the counts first, then the strips, the interleaved buffer, the bone batches and the
// channel blocks. Optional arrays are left out when null, but their counts are written either way.
bool WriteMesh(CItemWriter& w, const SKIVMesh& m)
{
    using namespace MOXTKIVTag;
    if (!(w.Head(Mesh, 0) && w.ItemU32(NumVertices, m.numVertices) && w.ItemU32(NumFaces, m.numFaces) &&
          w.ItemU32(NumUVWChannels, m.numUVWChannels)))
        return false;
    if (m.stripLengths && !w.ItemWords(StripLengths, m.stripLengths, m.numStrips))
        return false;
    if (!w.ItemU32(NumStrips, m.numStrips))
        return false;
    if (m.interleaved && !WriteInterleaved(w, m))
        return false;
    if (!(w.ItemU32(BatchBoneMax, m.batchBoneMax) && w.ItemU32(BatchCount, m.batchCount)))
        return false;
    // The bone table has a fixed width of batchBoneMax entries per batch, whatever the batch uses:
    // 8 bones at most and 3 batches make 24 words.
    if (m.batchBones &&
        !w.ItemWords(BatchBones, m.batchBones, static_cast<uint64_t>(m.batchBoneMax) * m.batchCount))
        return false;
    if (m.batchBoneCounts && !w.ItemWords(BatchBoneCounts, m.batchBoneCounts, m.batchCount))
        return false;
    if (m.batchOffsets && !w.ItemWords(BatchOffsets, m.batchOffsets, m.batchCount))
        return false;
    if (!w.ItemFloats(UnpackMatrix, m.unpackMatrix, 16))
        return false;

    const uint64_t indices = moxtmesh::IndexCount(m);
    // The count only matters when there is index data to write.
    if (indices > 0xFFFFFFFFu && m.faces.data)
        return false;
    // Without face data WriteChannel never uses the count, so the clamp only keeps the conversion
    // to 32 bits from wrapping.
    const uint32_t indexCount = indices > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(indices);
    // Faces carry their own data even in an interleaved mesh, because the interleaved buffer holds
    // only per-vertex channels.
    if (!WriteChannel(w, Faces, m.faces, indexCount, true))
        return false;

    // Once an interleaved buffer exists, the vertex channels below store offsets into it instead
    // of a second copy of the data.
    const bool owns = m.interleaved == nullptr;
    const uint32_t nv = m.numVertices;
    if (!(WriteChannel(w, Vertex, m.vertex, nv, owns) && WriteChannel(w, Normals, m.normals, nv, owns) &&
          WriteChannel(w, Tangents, m.tangents, nv, owns) &&
          WriteChannel(w, Binormals, m.binormals, nv, owns)))
        return false;
    // NumUVWChannels has already been written, so a missing uvws array is filled in with empty
    // blocks to keep the number of UVW blocks equal to that count.
    const CKIVData none = {EMOXTDataTypeNone, 0, 0, nullptr};
    for (uint32_t k = 0; k < m.numUVWChannels; ++k)
        if (!WriteChannel(w, UVW, m.uvws ? m.uvws[k] : none, nv, owns))
            return false;
    return WriteChannel(w, VertexColours, m.vertexColours, nv, owns) &&
           WriteChannel(w, BoneIndices, m.boneIndices, nv, owns) &&
           WriteChannel(w, BoneWeights, m.boneWeights, nv, owns) && w.End(Mesh);
}

} // namespace

bool WriteCKIVData(FILE* file, uint32_t tag, const CKIVData& channel, uint32_t count, bool ownsData)
{
    // The writer keeps no state besides the stream, so a temporary one can add a block in the
    // middle of a file that the caller is writing.
    CItemWriter w(file);
    return WriteChannel(w, tag, channel, count, ownsData);
}

// Version, options and history stand before the scene block as items of their own; everything else
// is nested inside Scene.
bool WriteKIV(FILE* file, const char* optionsText, const char* historyText, const SKIVScene& s)
{
    using namespace MOXTKIVTag;
    CItemWriter w(file);
    if (!w.ItemBytes(Version, c_MOXTKIVVersion, sizeof(c_MOXTKIVVersion)))
        return false;
    // ItemString alone would skip only a null pointer; the extra test leaves out empty text as
    // well.
    if (optionsText && *optionsText && !w.ItemString(Options, optionsText))
        return false;
    if (historyText && *historyText && !w.ItemString(History, historyText))
        return false;

    // Written under consecutive tags starting at NumCameras, so the order must match the tag
    // values. numFrames is last and goes out before FPS and before the animation data whose length
    // depends on it.
    const uint32_t counts[] = {s.numCameras,   s.numLights,   s.numMeshes,    s.numNodes,
                               s.numMeshNodes, s.numTextures, s.numMaterials, s.numFrames};
    if (!(w.Head(Scene, 0) && w.ItemFloats(BackgroundColour, s.backgroundColour, 3) &&
          w.ItemFloats(AmbientColour, s.ambientColour, 3)))
        return false;
    for (uint32_t i = 0; i < 8; ++i)
        if (!w.ItemU32(NumCameras + i, counts[i]))
            return false;
    if (s.numFrames != 0 && !w.ItemU32(FPS, s.fps))
        return false;
    if (!w.ItemU32(Flags, s.flags))
        return false;
    if (s.userData && !w.ItemBytes(SceneUserData, s.userData, s.userDataSize))
        return false;

    // This and the loops below skip a null array as a whole, while the count written above stays
    // as the scene gives it.
    for (uint32_t i = 0; s.cameras && i < s.numCameras; ++i)
        if (!WriteCamera(w, s.cameras[i], s.numFrames))
            return false;
    for (uint32_t i = 0; s.lights && i < s.numLights; ++i)
        if (!WriteLight(w, s.lights[i]))
            return false;
    for (uint32_t i = 0; s.materials && i < s.numMaterials; ++i)
        if (!WriteMaterial(w, s.materials[i]))
            return false;
    for (uint32_t i = 0; s.meshes && i < s.numMeshes; ++i)
        if (!WriteMesh(w, s.meshes[i]))
            return false;
    for (uint32_t i = 0; s.nodes && i < s.numNodes; ++i)
        if (!WriteNode(w, s.nodes[i], s.numFrames))
            return false;
    for (uint32_t i = 0; s.textures && i < s.numTextures; ++i)
    {
        // A texture without a name still gets an empty block, so later textures keep their
        // position, by which indices refer to them.
        if (!(w.Head(Texture, 0) && w.ItemString(TextureName, s.textures[i].name) && w.End(Texture)))
            return false;
    }
    return w.End(Scene);
}
