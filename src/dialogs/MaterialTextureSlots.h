#pragma once

#include <cstdint>

class CScene;
struct SKIVMaterial;

/** One texture slot of a material: its key, its widgets on the Textures tab and its setter. */
struct STextureSlot
{
    const char* key;
    const char* pathEdit;
    const char* browseButton;
    int32_t SKIVMaterial::*field;
    void (CScene::*setIndex)(int material, int index);
    /** FNV-1 hash of key, carried by the slot's widgets as "TEX_KEY". */
    uint32_t hash;
};

/** The ten slots in the order of the Textures tab (Diffuse first). */
const STextureSlot* MaterialTextureSlots();
constexpr int kMaterialTextureSlotCount = 10;
