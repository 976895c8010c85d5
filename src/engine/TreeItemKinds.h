#pragma once

#include <cstdint>

namespace TreePanel
{
/**
 * Kinds of the explorer trees' items (an item's type). The values double as the update codes
 * the controller sends to the trees to rebuild one category.
 */
enum ETreeItem : int32_t
{
    eLight = 1000,
    eCamera = 1001,
    eMaterial = 1002,
    ePostProcess = 1003,
    eLightData = 1004,
    eCameraData = 1005,
    eJexFile = 1006,
    eMsfxFile = 1007,
    eTexture = 1008,
    eFragmentShaderFile = 1009,
    eVertexShaderFile = 1010,
    eMaterialData = 1011,
    eUniformData = 1012,
    eMesh = 1013,
    eMeshData = 1014,
    eActivePostprocess = 1015,
    eCategory = 1016,
    eNode = 1017
};
} // namespace TreePanel

/** A reference to a scene object as a tree item names it: its kind and its number. */
struct KIVObject
{
    int32_t itemKind;  ///< a TreePanel::ETreeItem value
    int32_t itemIndex; ///< the item's number
};
