// Feeds arbitrary bytes to the KIV scene reader and, for every scene that reads, builds the
// object data viewer's texts and the scene information table's row of each mesh node: the
// viewer reads every vertex channel, the stored indices, strips, bone batches and user data
// of a mesh as the reader left it, and must never read past what the mesh holds.
#include "dialogs/KivInfoText.h"
#include "dialogs/ObjectDataText.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMOXTModelKIV model;
    if (model.ReadFromMemory(reinterpret_cast<const char*>(data), size) != 0)
        return 0;
    for (uint32_t n = 0; n < model.numMeshNodes && n < 16; ++n)
    {
        const SKIVNode& node = model.nodes[n];
        const SKIVMesh* mesh = node.objectIndex >= 0 && uint32_t(node.objectIndex) < model.numMeshes
                                   ? &model.meshes[node.objectIndex]
                                   : nullptr;
        // The texts grow with the vertex count; a large mesh adds time, not coverage.
        if (mesh && mesh->numVertices > 4096)
            continue;
        const SObjectDataTexts texts = BuildObjectDataTexts(node.name ? node.name : "", mesh, &node);
        (void)texts;
        (void)KivInfoRow(node.name ? node.name : "", mesh);
    }
    return 0;
}
