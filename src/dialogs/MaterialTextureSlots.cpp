/*
 * Builds one fixed table that ties each texture key to the names of its two widgets, the
 * SKIVMaterial index member behind it and the CScene setter that changes it. Code that walks the
 * table can handle all slots in one loop, reading through field and writing through setIndex. The
 * table is shared and read-only, and callers get a plain pointer without a length.
 */
#include "dialogs/MaterialTextureSlots.h"

#include "engine/CScene.h"
#include "toolkit/MOXTModelKIVRecords.h"
#include "toolkit/MOXTStringHash.h"

namespace
{
// Derives the hash from the same key that the entry stores, so the two cannot drift apart when a
// key is edited.
STextureSlot Slot(const char* key, const char* edit, const char* button, int32_t SKIVMaterial::*field,
                  void (CScene::*setIndex)(int, int))
{
    return {key, edit, button, field, setIndex, CMOXTStringHash(key).Hash()};
}
} // namespace

const STextureSlot* MaterialTextureSlots()
{
    // Filled on the first call and kept until the program ends, so the returned pointer stays
    // valid. A new entry needs a larger kMaterialTextureSlotCount to compile; a count raised alone
    // would leave trailing entries with null pointers.
    static const STextureSlot c_textureFileProps[kMaterialTextureSlotCount] = {
        Slot("Diffuse", "diffuseTexPath", "diffuseTexPathBtn", &SKIVMaterial::diffuseTexture,
             &CScene::SetMaterialDiffuseTexIndex),
        Slot("Ambient", "ambientTexPath", "ambientTexPathBtn", &SKIVMaterial::ambientTexture,
             &CScene::SetMaterialAmbientTexIndex),
        Slot("SpecularCol", "specularColTexPath", "specularColTexPathBtn",
             &SKIVMaterial::specularColourTexture, &CScene::SetMaterialSpecularColourTexIndex),
        Slot("SpecularLevel", "specularLevelTexPath", "specularLevelTexPathBtn",
             &SKIVMaterial::specularLevelTexture, &CScene::SetMaterialSpecularLevelTexIndex),
        Slot("Bump", "bumpTexPath", "bumpTexPathBtn", &SKIVMaterial::bumpTexture,
             &CScene::SetMaterialBumpTexIndex),
        Slot("Emissive", "emissiveTexPath", "emissiveTexPathBtn", &SKIVMaterial::emissiveTexture,
             &CScene::SetMaterialEmissiveTexIndex),
        Slot("Glossiness", "glossinessTexPath", "glossinessTexPathBtn", &SKIVMaterial::glossinessTexture,
             &CScene::SetMaterialGlossinessTexIndex),
        Slot("Opacity", "opacityTexPath", "opacityTexPathBtn", &SKIVMaterial::opacityTexture,
             &CScene::SetMaterialOpacityTexIndex),
        Slot("Reflection", "reflectionTexPath", "reflectionTexPathBtn", &SKIVMaterial::reflectionTexture,
             &CScene::SetMaterialReflectionTexIndex),
        Slot("Refraction", "refractionTexPath", "refractionTexPathBtn", &SKIVMaterial::refractionTexture,
             &CScene::SetMaterialRefractionTexIndex),
    };
    return c_textureFileProps;
}
