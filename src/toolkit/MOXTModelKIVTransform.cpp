/*
 * Evaluates node transforms at the model's current frame. The frame state in m_pImpl picks keys
 * through KeyPair, the channel getters turn them into matrices, LocalMatrix combines these, and
 * GetWorldMatrixNoCache multiplies them along the parent chain. GetWorldMatrix puts a per-node
 * cache in front of that, and GetBoneWorldMatrix moves the frame state to 0 and back. These calls
 * therefore write to shared state although they look like plain reads.
 */
#include "toolkit/MOXTModelKIV.h"

#include "toolkit/MOXTModelKIVImpl.h"

#include <vector>

namespace
{

// Float offsets of the two keys to mix at the current time, plus the blend.
struct SKeyPair
{
    uint32_t a;
    uint32_t b;
    float blend;
};

// Keys for a channel at frame index i. A frame beyond the data uses the last key,
// and the key after the last frame is the last frame's own (its blend is 0).
SKeyPair KeyPair(const SMOXTModelKIVImpl* impl, uint32_t numFrames, bool animated, const uint32_t* indices,
                 uint32_t elementSize)
{
    // Offset 0 for both keys with no blend selects the first key, which is also where a static key
    // lies.
    if (!animated || numFrames == 0 || !impl)
        return {0, 0, 0.0f};
    // Capped so the signed conversion cannot turn a huge frame count negative.
    const int32_t last = static_cast<int32_t>(numFrames - 1 > 0x7FFFFFFFu ? 0x7FFFFFFFu : numFrames - 1);
    int32_t i = impl->frameIndex;
    float blend = impl->blend;
    // With 10 frames last is 9, so frameIndex 12 becomes 9 with blend 0.
    if (i < 0 || i > last)
    {
        // Outside the data: hold the nearest end key.
        i = i < 0 ? 0 : last;
        blend = 0.0f;
    }
    // On the last frame both offsets name the same key, which keeps the second read inside the
    // array.
    const int32_t j = i < last ? i + 1 : last;
    if (indices)
        return {indices[i], indices[j], blend};
    // Without indices, frame 4 of a rotation channel (4 floats per key) gives offsets 16 and 20.
    return {elementSize * static_cast<uint32_t>(i), elementSize * static_cast<uint32_t>(j), blend};
}

// A 3-float key (position or scale) blended between the two keys of the pair.
MOXTVECTOR3f BlendVec3Keys(const float* keys, const SKeyPair& k)
{
    // Reads just the first three floats of a key, so 7-float scale keys work as well as positions;
    // the stride is already in the offsets.
    const MOXTVECTOR3f a = {keys[k.a], keys[k.a + 1], keys[k.a + 2]};
    const MOXTVECTOR3f b = {keys[k.b], keys[k.b + 1], keys[k.b + 2]};
    MOXTVECTOR3f out;
    MOXTMatrixVec3LerpF(out, a, b, k.blend);
    return out;
}

} // namespace

// The position comes from the address, so a copy of a node held outside the array gives -1, and
// GetWorldMatrix then evaluates it without the cache.
int CMOXTModelKIV::NodeIndex(const SKIVNode& node) const
{
    if (!nodes || numNodes == 0)
        return -1;
    const SKIVNode* p = &node;
    if (p < nodes || p >= nodes + numNodes)
        return -1;
    return static_cast<int>(p - nodes);
}

// A node without positions leaves out as it was; GetTranslationMatrix checks for that case itself
// and gives the identity.
void CMOXTModelKIV::GetTranslation(MOXTVECTOR3f& out, const SKIVNode& node)
{
    if (!node.positions)
        return;
    const float* p = node.positions;
    if (!(node.animationFlags & MOXTKIVAnimPosition))
    {
        out = {p[0], p[1], p[2]};
        return;
    }
    out = BlendVec3Keys(p, KeyPair(m_pImpl, numFrames, true, node.positionIndices, MOXTKIVPositionKeySize));
}

MOXTVec3 CMOXTModelKIV::GetTranslation(const SKIVNode& node)
{
    MOXTVec3 v;
    GetTranslation(v, node);
    return v;
}

void CMOXTModelKIV::GetTranslationMatrix(MOXTMATRIXf& out, const SKIVNode& node)
{
    if (!node.positions)
    {
        MOXTMatrixIdentityF(out);
        return;
    }
    MOXTVECTOR3f t;
    GetTranslation(t, node);
    MOXTMatrixTranslationF(out, t.x, t.y, t.z);
}

MOXTMat4 CMOXTModelKIV::GetTranslationMatrix(const SKIVNode& node)
{
    MOXTMat4 m;
    GetTranslationMatrix(m, node);
    return m;
}

void CMOXTModelKIV::GetRotationMatrix(MOXTMATRIXf& out, const SKIVNode& node)
{
    if (!node.rotations)
    {
        MOXTMatrixIdentityF(out);
        return;
    }
    const bool animated = (node.animationFlags & MOXTKIVAnimRotation) != 0;
    const float* r = node.rotations;
    MOXTQUATERNIONf q;
    if (!animated)
    {
        // A static key skips the slerp and is used as stored, so it needs unit length to give a
        // pure rotation.
        q = {r[0], r[1], r[2], r[3]};
    }
    else
    {
        const SKeyPair k = KeyPair(m_pImpl, numFrames, true, node.rotationIndices, MOXTKIVRotationKeySize);
        const MOXTQUATERNIONf a = {r[k.a], r[k.a + 1], r[k.a + 2], r[k.a + 3]};
        const MOXTQUATERNIONf b = {r[k.b], r[k.b + 1], r[k.b + 2], r[k.b + 3]};
        MOXTMatrixQuaternionSlerpF(q, a, b, k.blend);
    }
    MOXTMatrixRotationQuaternionF(out, q);
}

MOXTMat4 CMOXTModelKIV::GetRotationMatrix(const SKIVNode& node)
{
    MOXTMat4 m;
    GetRotationMatrix(m, node);
    return m;
}

void CMOXTModelKIV::GetScalingMatrix(MOXTMATRIXf& out, const SKIVNode& node)
{
    if (!node.scales)
    {
        MOXTMatrixIdentityF(out);
        return;
    }
    const bool animated = (node.animationFlags & MOXTKIVAnimScale) != 0;
    const float* s = node.scales;
    MOXTVECTOR3f v = {s[0], s[1], s[2]};
    if (animated)
        v = BlendVec3Keys(s, KeyPair(m_pImpl, numFrames, true, node.scaleIndices, MOXTKIVScaleKeySize));
    MOXTMatrixScalingF(out, v.x, v.y, v.z);
}

MOXTMat4 CMOXTModelKIV::GetScalingMatrix(const SKIVNode& node)
{
    MOXTMat4 m;
    GetScalingMatrix(m, node);
    return m;
}

void CMOXTModelKIV::GetTransformationMatrix(MOXTMATRIXf& out, const SKIVNode& node)
{
    if (!node.matrices)
    {
        MOXTMatrixIdentityF(out);
        return;
    }
    // Matrix keys are never interpolated.
    const bool animated = (node.animationFlags & MOXTKIVAnimMatrix) != 0;
    // Only k.a is used: frameIndex 2 with blend 0.75 and no indices still copies the 16 floats
    // from offset 32. A static matrix gets offset 0.
    const SKeyPair k = KeyPair(m_pImpl, numFrames, animated, node.matrixIndices, MOXTKIVMatrixKeySize);
    for (int i = 0; i < 16; ++i)
        out.f[i] = node.matrices[k.a + i];
}

void CMOXTModelKIV::LocalMatrix(MOXTMATRIXf& out, const SKIVNode& node)
{
    // Matrix keys replace the other three channels entirely; nothing is combined with them.
    if (node.matrices)
    {
        GetTransformationMatrix(out, node);
        return;
    }
    // Scale first, then rotation, then translation.
    MOXTMATRIXf s, r, t;
    GetScalingMatrix(s, node);
    GetRotationMatrix(r, node);
    GetTranslationMatrix(t, node);
    MOXTMatrixMultiplyF(out, s, r);
    // out is both an operand and the result here, so MOXTMatrixMultiplyF has to accept that
    // overlap.
    MOXTMatrixMultiplyF(out, out, t);
}

void CMOXTModelKIV::GetWorldMatrixNoCache(MOXTMATRIXf& out, const SKIVNode& node)
{
    // world = local x parent's world. The chain is walked iteratively and evaluated
    // from the root down, which keeps the association of the recursive definition;
    // a chain longer than the node count is a cycle and ends there.
    const SKIVNode* chainStore[32];
    // Stays empty, with no allocation, for chains of up to 32 nodes.
    std::vector<const SKIVNode*> chainHeap;
    const SKIVNode** chain = chainStore;
    size_t length = 0;
    size_t capacity = 32;

    const SKIVNode* current = &node;
    // One more than the node count, because the starting node may lie outside the array and still
    // have all of the array's nodes above it.
    const size_t limit = static_cast<size_t>(numNodes) + 1;
    while (current)
    {
        if (length == capacity)
        {
            // The first overflow copies the stack entries across; later ones find them in the
            // vector already. chain is fetched again after the resize because the storage may have
            // moved.
            if (chainHeap.empty())
                chainHeap.assign(chain, chain + length);
            chainHeap.resize(capacity * 2);
            capacity *= 2;
            chain = chainHeap.data();
        }
        chain[length++] = current;
        if (length >= limit)
            break;
        const int32_t parent = current->parentIndex;
        // A parent index out of range ends the chain as if the node were a root.
        if (parent < 0 || !nodes || static_cast<uint32_t>(parent) >= numNodes)
            break;
        current = &nodes[parent];
    }

    MOXTMATRIXf world, local;
    // The starting node is stored before any exit from the loop, so length is at least 1.
    LocalMatrix(world, *chain[length - 1]);
    // For a chain of 3, world starts as chain[2]'s local matrix, then chain[1] and chain[0] are
    // multiplied in on the left.
    for (size_t k = length - 1; k-- > 0;)
    {
        LocalMatrix(local, *chain[k]);
        MOXTMatrixMultiplyF(world, local, world);
    }
    out = world;
}

MOXTMat4 CMOXTModelKIV::GetWorldMatrixNoCache(const SKIVNode& node)
{
    MOXTMat4 m;
    GetWorldMatrixNoCache(m, node);
    return m;
}

void CMOXTModelKIV::GetWorldMatrix(MOXTMATRIXf& out, const SKIVNode& node)
{
    SMOXTModelKIVImpl* impl = m_pImpl;
    const int k = NodeIndex(node);
    // The cache arrays have their own size in impl->numNodes, so the index is checked against that
    // and not just against the scene.
    if (!impl || k < 0 || static_cast<uint32_t>(k) >= impl->numNodes)
    {
        GetWorldMatrixNoCache(out, node);
        return;
    }
    // Frame 0 is read without any check or evaluation, so worldCacheFrame0 must be filled
    // beforehand.
    if (impl->currentFrame == 0.0f)
    {
        out = impl->worldCacheFrame0[k];
        return;
    }
    // Exact comparison works because the stamp is a copy of currentFrame. Only the frame is
    // compared: keys or parents edited at an unchanged frame do not refresh the entry.
    if (impl->cachedFrame[k] == impl->currentFrame)
    {
        out = impl->worldCache[k];
        return;
    }
    GetWorldMatrixNoCache(impl->worldCache[k], node);
    // Stamped after the matrix is stored, so an evaluation that throws does not mark the entry as
    // current.
    impl->cachedFrame[k] = impl->currentFrame;
    out = impl->worldCache[k];
}

MOXTMat4 CMOXTModelKIV::GetWorldMatrix(const SKIVNode& node)
{
    MOXTMat4 m;
    GetWorldMatrix(m, node);
    return m;
}

// Gives mesh world at frame 0 x inverse of bone world at frame 0 x bone world now, so a vertex
// goes from mesh space through the bone's rest space into its present pose. With pure translations
// along x, mesh 1, bone at rest 5 and bone now 8 give 1 - 5 + 8 = 4.
void CMOXTModelKIV::GetBoneWorldMatrix(MOXTMATRIXf& out, const SKIVNode& meshNode, const SKIVNode& boneNode)
{
    SMOXTModelKIVImpl* impl = m_pImpl;
    if (!impl)
    {
        MOXTMatrixIdentityF(out);
        return;
    }
    const float remembered = impl->currentFrame;
    impl->currentFrame = 0.0f;
    // currentFrame alone steers the cache, but a node evaluated without it picks keys by
    // frameIndex and blend, so all three must describe frame 0.
    impl->blend = 0.0f;
    impl->frameIndex = 0;

    MOXTMATRIXf result, bone0, inv;
    GetWorldMatrix(result, meshNode);
    GetWorldMatrix(bone0, boneNode);
    MOXTMatrixIdentityF(inv); // kept when the rest pose cannot be inverted
    MOXTMatrixInverseF(inv, bone0);
    MOXTMatrixMultiplyF(result, result, inv);

    // Must precede the last lookup, or boneNow would be the rest pose again.
    SetFrame(remembered);

    MOXTMATRIXf boneNow;
    GetWorldMatrix(boneNow, boneNode);
    MOXTMatrixMultiplyF(out, result, boneNow);
}

MOXTMat4 CMOXTModelKIV::GetBoneWorldMatrix(const SKIVNode& meshNode, const SKIVNode& boneNode)
{
    MOXTMat4 m;
    GetBoneWorldMatrix(m, meshNode, boneNode);
    return m;
}
