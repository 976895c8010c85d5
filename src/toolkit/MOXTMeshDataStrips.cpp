/*
 * Converts a mesh's index data from strips to a triangle list or back, depending on whether
 * numStrips is zero. The helpers read mesh.faces and write into a separate block through a copy of
 * the channel record, so index type and stride carry over. The old indices are released only once
 * the conversion has finished reading them.
 */
#include "toolkit/MOXTMeshDataStrips.h"

#include "toolkit/MOXTMeshDataCheck.h"

#include <cstdlib>

using namespace moxtmesh;

namespace
{

// Walks the strips with in at the first index of the current one. The strip 10, 11, 12, 13 has
// length 2 and yields (10, 11, 12) and then (12, 11, 13); swapping the first two corners of odd
// triangles keeps the facing the same.
void StripsToList(SKIVMesh& mesh, CKIVData& list)
{
    uint64_t in = 0;
    uint64_t out = 0;
    const CKIVData& strips = mesh.faces;
    for (uint32_t k = 0; k < mesh.numStrips; ++k)
    {
        const uint32_t length = mesh.stripLengths[k];
        // A strip of L triangles holds L + 2 indices, an empty one its two as well.
        for (uint32_t j = 0; j < length; ++j)
        {
            const uint64_t e = in + j + 2;
            const uint64_t first = (j & 1) ? e - 1 : e - 2;
            const uint64_t second = (j & 1) ? e - 2 : e - 1;
            SetIndexAt(list, out++, IndexAt(strips, first));
            SetIndexAt(list, out++, IndexAt(strips, second));
            SetIndexAt(list, out++, IndexAt(strips, e));
        }
        in += static_cast<uint64_t>(length) + 2;
    }
    std::free(mesh.stripLengths);
    mesh.stripLengths = nullptr;
    mesh.numStrips = 0;
}

// Returns the number of indices written.
uint64_t ListToStrips(const SKIVMesh& mesh, CKIVData& strips, uint32_t* lengths, uint32_t& numStrips)
{
    const CKIVData& list = mesh.faces;
    uint64_t out = 0;
    uint32_t current = 0; // triangles in the strip being built
    uint32_t p[3] = {0, 0, 0};
    uint32_t batch = 0;
    numStrips = 0;
    for (uint32_t t = 0; t < mesh.numFaces; ++t)
    {
        // A batch is drawn with its own bones, so its first triangle always opens a strip.
        bool batchStart = false;
        // The loop consumes every offset up to t, so several batches with the same offset are
        // passed at one triangle.
        while (batch < mesh.batchCount && mesh.batchOffsets[batch] <= t)
        {
            batchStart = batchStart || mesh.batchOffsets[batch] == t;
            ++batch;
        }
        const uint32_t i[3] = {IndexAt(list, 3ull * t), IndexAt(list, 3ull * t + 1),
                               IndexAt(list, 3ull * t + 2)};
        bool follows = false;
        // Accepts a triangle only if its first two corners are the ones the strip decoder would
        // produce at this position. After (10, 11, 12), current is 1 and (12, 11, 13) fits; then
        // current is 2 and (12, 13, 14) fits. A rotated triangle such as (11, 13, 12) opens a new
        // strip, since joining it would change its corner order.
        if (current > 0 && !batchStart)
            follows = (current & 1) ? (i[1] == p[1] && i[0] == p[2]) : (i[1] == p[2] && i[0] == p[0]);
        if (follows)
        {
            SetIndexAt(strips, out++, i[2]);
        }
        else
        {
            if (current > 0)
                lengths[numStrips++] = current;
            current = 0;
            for (uint32_t k = 0; k < 3; ++k)
                SetIndexAt(strips, out++, i[k]);
        }
        ++current;
        p[0] = i[0];
        p[1] = i[1];
        p[2] = i[2];
    }
    if (current > 0)
        lengths[numStrips++] = current;
    return out;
}

} // namespace

void MOXTModelKIVToggleStrips(SKIVMesh& mesh)
{
    if (mesh.numFaces == 0 || !FacesUsable(mesh, false) || !BatchOffsetsConsistent(mesh))
        return;
    const uint32_t unit = mesh.faces.stride;
    // Enough for both directions: a list takes exactly 3 indices per triangle, and a strip of L
    // triangles takes L + 2, which is at most 3L.
    const size_t listIndices = 3 * static_cast<size_t>(mesh.numFaces);
    CKIVData converted = mesh.faces;
    converted.data = std::calloc(listIndices, unit);
    if (!converted.data)
        return;

    if (mesh.numStrips != 0)
    {
        StripsToList(mesh, converted);
    }
    else
    {
        // Every strip holds at least one triangle, so numFaces entries suffice for the lengths.
        uint32_t* lengths = static_cast<uint32_t*>(std::calloc(mesh.numFaces, sizeof(uint32_t)));
        if (!lengths)
        {
            std::free(converted.data);
            return;
        }
        uint32_t numStrips = 0;
        const uint64_t written = ListToStrips(mesh, converted, lengths, numStrips);
        // Shrinking cannot lose data; a refused shrink keeps the larger block.
        if (void* p = std::realloc(converted.data, static_cast<size_t>(written) * unit))
            converted.data = p;
        if (void* p = std::realloc(lengths, numStrips * sizeof(uint32_t)))
            lengths = static_cast<uint32_t*>(p);
        std::free(mesh.stripLengths);
        mesh.stripLengths = lengths;
        mesh.numStrips = numStrips;
    }
    std::free(mesh.faces.data);
    mesh.faces.data = converted.data;
}
