/*
 * Moves a mesh's vertex data between one block per channel and a single shared buffer, choosing
 * the direction by whether mesh.interleaved is set. While it is set, a channel's data pointer
 * holds a byte offset into the buffer and must not be freed or dereferenced. Both directions check
 * the channels and allocate before they change the mesh, so an early return leaves it as it was.
 */
#include "toolkit/MOXTMeshDataInterleave.h"

#include "toolkit/MOXTMeshDataCheck.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace moxtmesh;

namespace
{

uint64_t Slot(uint64_t size, unsigned int alignment)
{
    if (alignment == 0)
        return size;
    // The outer remainder adds nothing to a size that is already a multiple: with alignment 4,
    // size 6 gives 8 and size 8 stays 8.
    return size + (alignment - size % alignment) % alignment;
}

// In an interleaved mesh every channel steps by the buffer's stride, whatever its own.
bool Present(const CKIVData& c)
{
    return c.numComponents != 0;
}

void Separate(SKIVMesh& mesh, std::vector<CKIVData*>& channels, unsigned int alignment)
{
    const uint32_t stride = mesh.vertex.stride;
    if (stride == 0)
        return;
    for (CKIVData* c : channels)
        if (Present(*c) && !InterleavedChannelUsable(*c, stride))
            return;

    // Every block is in hand before the mesh changes, so a failed allocation leaves it whole.
    std::vector<void*> blocks(channels.size(), nullptr);
    bool failed = false;
    for (size_t k = 0; k < channels.size() && !failed; ++k)
    {
        const CKIVData& c = *channels[k];
        if (!Present(c))
            continue;
        const uint64_t size = ElementBytes(c);
        const uint64_t slot = Slot(size, alignment);
        // The zero fill gives padding bytes a fixed value, and the slot must fit the 32-bit stride
        // stored later.
        if (slot > 0xFFFFFFFFull || (blocks[k] = std::calloc(mesh.numVertices, slot)) == nullptr)
        {
            failed = true;
            break;
        }
        // In this state the pointer value is the channel's offset within a vertex.
        const size_t offset = reinterpret_cast<uintptr_t>(c.data);
        for (size_t v = 0; v < mesh.numVertices; ++v)
            std::memcpy(static_cast<uint8_t*>(blocks[k]) + v * slot, mesh.interleaved + v * stride + offset,
                        size);
    }
    if (failed)
    {
        // Channels that were skipped or not reached still hold null here, which free accepts.
        for (void* p : blocks)
            std::free(p);
        return;
    }
    for (size_t k = 0; k < channels.size(); ++k)
    {
        CKIVData& c = *channels[k];
        c.data = blocks[k];
        c.stride = blocks[k] ? static_cast<uint32_t>(Slot(ElementBytes(c), alignment)) : 0;
    }
    std::free(mesh.interleaved);
    mesh.interleaved = nullptr;
}

void Interleave(SKIVMesh& mesh, std::vector<CKIVData*>& channels, unsigned int alignment)
{
    if (mesh.vertex.numComponents == 0)
        return;
    uint64_t total = 0;
    for (CKIVData* c : channels)
    {
        if (c->numComponents == 0)
            continue;
        const uint64_t size = ElementBytes(*c);
        // Checked for every channel with components before the first block is released, because
        // the loop below frees sources as it goes and could not back out.
        if (size == 0 || c->stride < size || !c->data)
            return;
        total += Slot(size, alignment);
    }
    if (total == 0 || total > 0xFFFFFFFFull)
        return;
    uint8_t* buffer = static_cast<uint8_t*>(std::calloc(mesh.numVertices, static_cast<size_t>(total)));
    if (!buffer)
        return;

    uint64_t offset = 0;
    // One pass for each type size, largest first. With alignment 0, a 12-byte channel of 4-byte
    // values gets offset 0 and a 4-byte channel of 1-byte values gets offset 12, for a stride of
    // 16.
    for (uint32_t unit : {4u, 2u, 1u})
        for (CKIVData* c : channels)
        {
            if (c->numComponents == 0 || MOXTModelKIVDataTypeSize(c->dataType) != unit)
                continue;
            const uint64_t size = ElementBytes(*c);
            const uint8_t* src = static_cast<const uint8_t*>(c->data);
            for (size_t v = 0; v < mesh.numVertices; ++v)
                std::memcpy(buffer + v * total + offset, src + v * c->stride, size);
            // The block is freed only after its last element is copied; from here on the pointer
            // field carries the offset.
            std::free(c->data);
            c->data = reinterpret_cast<void*>(static_cast<uintptr_t>(offset));
            c->stride = static_cast<uint32_t>(total);
            offset += Slot(size, alignment);
        }
    // Channels without components own nothing in an interleaved mesh.
    for (CKIVData* c : channels)
        if (c->numComponents == 0)
        {
            std::free(c->data);
            c->data = nullptr;
            c->stride = 0;
        }
    mesh.interleaved = buffer;
}

} // namespace

void MOXTModelKIVToggleInterleaved(SKIVMesh& mesh, unsigned int alignment)
{
    if (mesh.numVertices == 0)
        return;
    std::vector<CKIVData*> channels = VertexChannels(mesh);
    if (mesh.interleaved)
        Separate(mesh, channels, alignment);
    else
        Interleave(mesh, channels, alignment);
}
