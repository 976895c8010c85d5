/*
 * Edits the model's material and texture lists: which effect or texture a material uses, its
 * colours and blending, and adding or deleting entries. Each material has a record in the model
 * and an entry at the same index in materialExts, and both must grow, shrink and change together.
 * Nodes, texture slots and the client data maps refer to entries by position, so a deletion has to
 * renumber them. Changes to the assignment, and deletions, send Changed(7) and then have the host
 * update; edits of single values send Changed(0). Apart from DeleteMaterial, the methods use the
 * material index unchecked.
 */
#include "engine/CScene.h"

#include "engine/IEngineHost.h"
#include "engine/SceneFileNames.h"
#include "engine/SceneSettings.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace
{

// Allocates with malloc because the model's texts are released with free. The result is null when
// the allocation fails.
char* CopyText(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// An empty text is stored as "", not as null, so clearing a field to null is done by the caller.
void ReplaceText(char*& field, const std::string& text)
{
    std::free(field);
    field = CopyText(text);
}

// Every texture slot of a material.
int32_t SKIVMaterial::*const c_textureSlots[] = {
    &SKIVMaterial::diffuseTexture,       &SKIVMaterial::ambientTexture, &SKIVMaterial::specularColourTexture,
    &SKIVMaterial::specularLevelTexture, &SKIVMaterial::bumpTexture,    &SKIVMaterial::emissiveTexture,
    &SKIVMaterial::glossinessTexture,    &SKIVMaterial::opacityTexture, &SKIVMaterial::reflectionTexture,
    &SKIVMaterial::refractionTexture};

MOXTVec3 Colour(const float c[3])
{
    return MOXTVec3(c[0], c[1], c[2]);
}

void SetColour(float c[3], const MOXTVec3& v)
{
    c[0] = v.x;
    c[1] = v.y;
    c[2] = v.z;
}

MOXTVec4 Colour4(const float c[4])
{
    return MOXTVec4(c[0], c[1], c[2], c[3]);
}

void SetColour4(float c[4], const MOXTVec4& v)
{
    c[0] = v.x;
    c[1] = v.y;
    c[2] = v.z;
    c[3] = v.w;
}

// The user's uniform values, and their names, are keyed by material index: those of the
// deleted material go, and those of every later material move down with it, or the renderer
// would hand them to the wrong material.
template <class Value> void RenumberAfterMaterial(std::map<unsigned, Value>& keyed, unsigned deleted)
{
    // With material 2 deleted, key 0x10003 stays, 0x20001 is dropped and 0x30004 becomes 0x20004.
    // The keys still come out in ascending order, so the end is the right hint for each insertion.
    std::map<unsigned, Value> renumbered;
    for (auto& entry : keyed)
    {
        const unsigned material = entry.first >> 16;
        if (material < deleted)
            renumbered.emplace_hint(renumbered.end(), entry.first, std::move(entry.second));
        else if (material > deleted)
            renumbered.emplace_hint(renumbered.end(), entry.first - (1u << 16), std::move(entry.second));
    }
    keyed.swap(renumbered);
}

} // namespace

// ---- Effect assignment -------------------------------------------------------------------

bool CScene::IsMaterialEffectFileEffect(unsigned i) const
{
    // Under OGLES1 no material counts as having an effect, even when its record names a file.
    if (scenesettings::APIType() == OGLES1)
        return false;
    const char* file = kivModel->materials[i].effectFile;
    return file && *file;
}

std::string CScene::StoredFileName(const std::string& file) const
{
    const std::string folder = KivDirectory();
    // Without a folder to start from, a name stays as it was given.
    if (folder.empty())
        return file;
    return scenefilenames::NameFor(folder, file).name;
}

void CScene::SetMaterialToUseEffectFile(unsigned i, std::string file, const std::string& effect)
{
    // Named from the scene's folder; a name the material has for that very file (another effect
    // of it chosen) stays as it is. The names inside the effect lead from the effect's own folder
    // when it loads, whatever folder is current.
    SKIVMaterial& m = kivModel->materials[i];
    const std::string folder = KivDirectory();
    std::string stored = StoredFileName(file);
    if (m.effectFile && *m.effectFile && !folder.empty() &&
        scenefilenames::LeadsTo(folder, m.effectFile, scenefilenames::Resolve(folder, stored)))
        stored = m.effectFile;
    // An effect and a plain diffuse texture exclude each other here, so the texture's path and
    // index go as the effect comes in. The texture's entry stays in the list, since other slots
    // may refer to it.
    SMaterialExt& ext = materialExts[i];
    ext.diffuseTexturePath.clear();
    ext.effectFilePath = file;
    m.diffuseTexture = -1;
    ReplaceText(m.effectFile, stored);
    ReplaceText(m.effectName, effect);
    Changed(7);
    IEngineHost::Get().HandleUpdate(0);
    emit SceneHasEffects(true);
}

void CScene::SetMaterialToUseNoEffectFileEffect(unsigned i, std::string texture)
{
    // A relative name means the file from the scene's folder as it is now; the material keeps
    // that file, since the scene's folder moves with a Save As elsewhere.
    const std::string folder = KivDirectory();
    // The full path replaces the given name only if the file is there; otherwise the name goes on
    // as it was given.
    if (!texture.empty() && !scenefilenames::IsAbsolute(texture) && !folder.empty())
    {
        const std::string file = scenefilenames::Resolve(folder, texture);
        if (scenefilenames::OnDisk(file))
            texture = file;
    }
    SMaterialExt& ext = materialExts[i];
    ext.diffuseTexturePath = texture;
    ext.effectFilePath.clear();
    SKIVMaterial& m = kivModel->materials[i];
    // free accepts null, so a material without an effect needs no test. Null in effectFile is also
    // what makes IsMaterialEffectFileEffect answer false.
    std::free(m.effectFile);
    m.effectFile = nullptr;
    std::free(m.effectName);
    m.effectName = nullptr;

    // An entry of the texture list that leads to the file already, in whatever form the file
    // has it, is the material's; otherwise the file gets one.
    const std::string name = texture.empty() ? texture : StoredFileName(texture);
    // Without a scene folder names cannot be resolved, so the target stays empty and the search
    // below compares the spelling alone.
    const std::string target =
        folder.empty() || texture.empty() ? std::string() : scenefilenames::Resolve(folder, name);
    // The first matching entry wins, as the loop ends once found is set. Searching before adding
    // keeps a texture shared by several materials down to one entry.
    int found = -1;
    for (uint32_t k = 0; k < kivModel->numTextures && found < 0; ++k)
    {
        const char* entry = kivModel->textures[k].name;
        if (entry && (name == entry || (!target.empty() && scenefilenames::LeadsTo(folder, entry, target))))
            found = static_cast<int>(k);
    }
    // AddTexture returns -1 when the list cannot grow, and the slot then simply holds no texture.
    if (found >= 0)
        m.diffuseTexture = found;
    else if (texture.empty())
        m.diffuseTexture = -1;
    else
        m.diffuseTexture = AddTexture(name.c_str());

    Changed(7);
    IEngineHost::Get().HandleUpdate(0);
    // The signal goes out only when no material has an effect left. One that still has one ends
    // the method here, so a step added after the loop would not run in that case.
    for (int k = 0; k < NumberOfMaterials(); ++k)
        if (IsMaterialEffectFileEffect(static_cast<unsigned>(k)))
            return;
    emit SceneHasEffects(false);
}

std::string CScene::GetMaterialEffectFileName(unsigned i) const
{
    return materialExts[i].effectFilePath;
}

std::string CScene::GetMaterialEffectName(int i) const
{
    const char* name = kivModel->materials[i].effectName;
    return name ? std::string(name) : std::string();
}

std::string CScene::GetMaterialTextureFileName(unsigned i) const
{
    // The name for display, worked out from the scene's folder; GetMaterialTextureFile gives the
    // stored path unaltered.
    return scenefilenames::ShownName(KivDirectory(), materialExts[i].diffuseTexturePath);
}

std::string CScene::GetMaterialTextureFile(unsigned i) const
{
    return materialExts[i].diffuseTexturePath;
}

// ---- Textures ------------------------------------------------------------------------------

int CScene::NumberOfTextures() const
{
    return static_cast<int>(kivModel->numTextures);
}

// The pointer leads into the array, so it must not be kept across AddTexture, which may move the
// array, or across a removal.
SKIVTexture* CScene::GetTexture(unsigned i)
{
    return &kivModel->textures[i];
}

// Looks at all ten slots of every material, not just the diffuse one; DeleteMaterial and
// SetMaterialState ask this before they free a texture. The index has to be a real one, because -1
// would match any empty slot.
bool CScene::TextureInUse(int32_t t) const
{
    for (uint32_t k = 0; k < kivModel->numMaterials; ++k)
        for (int32_t SKIVMaterial::*slot : c_textureSlots)
            if (kivModel->materials[k].*slot == t)
                return true;
    return false;
}

// Appends without looking for a duplicate and without calling Changed; both are left to the
// caller. Returns the new index, or -1 when memory runs out.
int CScene::AddTexture(const char* name)
{
    const uint32_t count = kivModel->numTextures;
    // The result goes into its own variable because a failed realloc leaves the old array in
    // place, and the model must keep pointing to it.
    SKIVTexture* grown =
        static_cast<SKIVTexture*>(std::realloc(kivModel->textures, (count + 1) * sizeof(SKIVTexture)));
    if (!grown)
        return -1;
    kivModel->textures = grown;
    grown[count].name = CopyText(name ? name : "");
    kivModel->numTextures = count + 1;
    return static_cast<int>(count);
}

// ---- Material values ---------------------------------------------------------------------------

int CScene::NumberOfMaterials() const
{
    return static_cast<int>(kivModel->numMaterials);
}

// Points into the array, which AddMaterial may move and DeleteMaterial shifts, so it should be
// fetched again after either.
const SKIVMaterial* CScene::GetMaterial(int i) const
{
    return &kivModel->materials[i];
}

std::string CScene::GetMaterialName(int i) const
{
    const char* name = kivModel->materials[i].name;
    return name ? std::string(name) : std::string();
}

void CScene::SetMaterialName(int i, std::string name)
{
    ReplaceText(kivModel->materials[i].name, name);
    Changed(0);
}

float CScene::GetMaterialOpacity(int i) const
{
    return kivModel->materials[i].opacity;
}

void CScene::SetMaterialOpacity(int i, float value)
{
    kivModel->materials[i].opacity = value;
    Changed(0);
}

float CScene::GetMaterialShininess(int i) const
{
    return kivModel->materials[i].shininess;
}

void CScene::SetMaterialShininess(int i, float value)
{
    kivModel->materials[i].shininess = value;
    Changed(0);
}

MOXTVec3 CScene::GetMaterialAmbient(int i) const
{
    return Colour(kivModel->materials[i].ambient);
}

MOXTVec3 CScene::GetMaterialDiffuse(int i) const
{
    return Colour(kivModel->materials[i].diffuse);
}

MOXTVec3 CScene::GetMaterialSpecular(int i) const
{
    return Colour(kivModel->materials[i].specular);
}

void CScene::SetMaterialAmbient(int i, MOXTVec3 colour)
{
    SetColour(kivModel->materials[i].ambient, colour);
    Changed(0);
}

void CScene::SetMaterialDiffuse(int i, MOXTVec3 colour)
{
    SetColour(kivModel->materials[i].diffuse, colour);
    Changed(0);
}

void CScene::SetMaterialSpecular(int i, MOXTVec3 colour)
{
    SetColour(kivModel->materials[i].specular, colour);
    Changed(0);
}

// Every slot is part of the saved material, so changing one is an edit like any other.
void CScene::SetTextureSlot(int i, int32_t SKIVMaterial::*slot, int index)
{
    // The member pointer picks the slot, which lets the ten setters below share this one path. The
    // index is stored unchecked, -1 meaning no texture, and the texture it replaces stays in the
    // list.
    kivModel->materials[i].*slot = index;
    Changed(0);
}

void CScene::SetMaterialDiffuseTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::diffuseTexture, index);
}

void CScene::SetMaterialAmbientTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::ambientTexture, index);
}

void CScene::SetMaterialSpecularColourTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::specularColourTexture, index);
}

void CScene::SetMaterialSpecularLevelTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::specularLevelTexture, index);
}

void CScene::SetMaterialBumpTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::bumpTexture, index);
}

void CScene::SetMaterialEmissiveTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::emissiveTexture, index);
}

void CScene::SetMaterialGlossinessTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::glossinessTexture, index);
}

void CScene::SetMaterialOpacityTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::opacityTexture, index);
}

void CScene::SetMaterialReflectionTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::reflectionTexture, index);
}

void CScene::SetMaterialRefractionTexIndex(int i, int index)
{
    SetTextureSlot(i, &SKIVMaterial::refractionTexture, index);
}

// ---- Blending ------------------------------------------------------------------------------

int CScene::GetMaterialBlendMode(int i) const
{
    // The mode is kept beside the record, not in it. LoadExtenstionsForMaterial knows only the
    // enable bit and sets Custom or Disabled, so a preset reads as Custom after that.
    return materialExts[i].blendMode;
}

void CScene::SetMaterialBlendMode(int i, EBlendMode mode)
{
    materialExts[i].blendMode = mode;
    SKIVMaterial& m = kivModel->materials[i];
    struct SFuncs
    {
        uint32_t srcRGB, srcAlpha, dstRGB, dstAlpha;
    };
    // One row per preset in enum order, starting at eBlendModeTranslucent, so a mode put between
    // them needs a row at the same place. The columns are both source factors, then both
    // destination factors. In the first row a source alpha of 0.25 mixes a quarter of the source
    // colour with three quarters of the destination.
    static const SFuncs c_modes[] = {
        {EKIVBlendFuncSrcAlpha, EKIVBlendFuncOne, EKIVBlendFuncOneMinusSrcAlpha, EKIVBlendFuncZero},
        {EKIVBlendFuncOne, EKIVBlendFuncOne, EKIVBlendFuncOne, EKIVBlendFuncZero},
        {EKIVBlendFuncDstColor, EKIVBlendFuncZero, EKIVBlendFuncZero, EKIVBlendFuncZero}};
    // Only bit 0 is cleared. Factors and operations stay, so choosing Custom later blends with
    // them again.
    if (mode == eBlendModeDisabled)
        m.flags &= ~1u;
    else if (mode >= eBlendModeTranslucent && mode <= eBlendModeModulate)
    {
        const SFuncs& f = c_modes[mode - eBlendModeTranslucent];
        // A preset fills in every blend value, so nothing of an earlier custom setting remains.
        // Custom, in contrast, just sets the bit and keeps the values that are there.
        m.flags |= 1u;
        m.blendSrcRGB = f.srcRGB;
        m.blendSrcAlpha = f.srcAlpha;
        m.blendDstRGB = f.dstRGB;
        m.blendDstAlpha = f.dstAlpha;
        m.blendOpRGB = EKIVBlendOpAdd;
        m.blendOpAlpha = EKIVBlendOpAdd;
        std::memset(m.blendColour, 0, sizeof(m.blendColour));
        std::memset(m.blendFactor, 0, sizeof(m.blendFactor));
    }
    else if (mode == eBlendModeCustom)
        m.flags |= 1u;
    Changed(0);
}

EKIVBlendFunc CScene::GetMaterialBlendSourceRGB(int i) const
{
    return static_cast<EKIVBlendFunc>(kivModel->materials[i].blendSrcRGB);
}

EKIVBlendFunc CScene::GetMaterialBlendSourceAlpha(int i) const
{
    return static_cast<EKIVBlendFunc>(kivModel->materials[i].blendSrcAlpha);
}

EKIVBlendFunc CScene::GetMaterialBlendDestRGB(int i) const
{
    return static_cast<EKIVBlendFunc>(kivModel->materials[i].blendDstRGB);
}

EKIVBlendFunc CScene::GetMaterialBlendDestAlpha(int i) const
{
    return static_cast<EKIVBlendFunc>(kivModel->materials[i].blendDstAlpha);
}

void CScene::SetMaterialBlendSourceRGB(int i, EKIVBlendFunc func)
{
    // Changes this one factor; the enable bit and the mode in materialExts stay as they are. The
    // same goes for the other factor and operation setters.
    kivModel->materials[i].blendSrcRGB = func;
    Changed(0);
}

void CScene::SetMaterialBlendSourceAlpha(int i, EKIVBlendFunc func)
{
    kivModel->materials[i].blendSrcAlpha = func;
    Changed(0);
}

void CScene::SetMaterialBlendDestRGB(int i, EKIVBlendFunc func)
{
    kivModel->materials[i].blendDstRGB = func;
    Changed(0);
}

void CScene::SetMaterialBlendDestAlpha(int i, EKIVBlendFunc func)
{
    kivModel->materials[i].blendDstAlpha = func;
    Changed(0);
}

EKIVBlendOp CScene::GetMaterialBlendRGBOp(int i) const
{
    return static_cast<EKIVBlendOp>(kivModel->materials[i].blendOpRGB);
}

EKIVBlendOp CScene::GetMaterialBlendAlphaOp(int i) const
{
    return static_cast<EKIVBlendOp>(kivModel->materials[i].blendOpAlpha);
}

void CScene::SetMaterialBlendRGBOp(int i, EKIVBlendOp op)
{
    kivModel->materials[i].blendOpRGB = op;
    Changed(0);
}

void CScene::SetMaterialBlendAlphaOp(int i, EKIVBlendOp op)
{
    kivModel->materials[i].blendOpAlpha = op;
    Changed(0);
}

MOXTVec4 CScene::GetMaterialBlendColour(int i) const
{
    return Colour4(kivModel->materials[i].blendColour);
}

MOXTVec4 CScene::GetMaterialBlendFactor(int i) const
{
    return Colour4(kivModel->materials[i].blendFactor);
}

void CScene::SetMaterialBlendColour(int i, MOXTVec4 colour)
{
    SetColour4(kivModel->materials[i].blendColour, colour);
    Changed(0);
}

void CScene::SetMaterialBlendFactor(int i, MOXTVec4 factor)
{
    SetColour4(kivModel->materials[i].blendFactor, factor);
    Changed(0);
}

void CScene::SetMaterialBlendEnable(int i)
{
    kivModel->materials[i].flags |= 1u;
}

void CScene::SetMaterialBlendDisable(int i)
{
    kivModel->materials[i].flags &= ~1u;
}

// ---- Adding and deleting ------------------------------------------------------------------------

int CScene::AddMaterial(const char* name)
{
    const uint32_t count = kivModel->numMaterials;
    // Growing may move the whole array, which ends earlier pointers from GetMaterial. On failure
    // the list is unchanged and the result is -1.
    SKIVMaterial* grown =
        static_cast<SKIVMaterial*>(std::realloc(kivModel->materials, (count + 1) * sizeof(SKIVMaterial)));
    if (!grown)
        return -1;
    kivModel->materials = grown;
    SKIVMaterial& m = grown[count];
    // realloc leaves the new record uninitialised. Zeroing makes its text and user data pointers
    // null, which the later calls to free rely on, and leaves blending off.
    std::memset(&m, 0, sizeof(m));
    m.name = CopyText(name ? name : "");
    // Zero would refer to the first texture, so the cleared slots still have to be set to -1.
    for (int32_t SKIVMaterial::*slot : c_textureSlots)
        m.*slot = -1;
    m.opacity = 1.0f;
    SetColour(m.ambient, MOXTVec3(0.2f, 0.2f, 0.2f));
    SetColour(m.diffuse, MOXTVec3(0.7f, 0.7f, 0.7f));
    SetColour(m.specular, MOXTVec3(0.3f, 0.3f, 0.3f));
    m.shininess = 0.25f;
    // One and Zero with Add give the source colour unchanged, so enabling blending on a new
    // material does not alter its look by itself.
    m.blendSrcRGB = EKIVBlendFuncOne;
    m.blendSrcAlpha = EKIVBlendFuncOne;
    m.blendDstRGB = EKIVBlendFuncZero;
    m.blendDstAlpha = EKIVBlendFuncZero;
    m.blendOpRGB = EKIVBlendOpAdd;
    m.blendOpAlpha = EKIVBlendOpAdd;
    kivModel->numMaterials = count + 1;
    // Grown before Changed, so code reacting to the new material finds its entry in materialExts.
    materialExts.resize(count + 1);
    Changed(0);
    return static_cast<int>(count);
}

// Takes the record out first, then its diffuse texture if nobody else uses it, and then corrects
// everything that counts materials by position. Only after that are others told. An index past the
// end does nothing and sends no change.
void CScene::DeleteMaterial(unsigned i)
{
    const uint32_t count = kivModel->numMaterials;
    if (i >= count)
        return;
    if (i < materialExts.size())
        materialExts.erase(materialExts.begin() + i);

    SKIVMaterial* materials = kivModel->materials;
    // The copy keeps the text pointers and the texture index, which the move below overwrites; the
    // texts are freed from it further down.
    SKIVMaterial removed = materials[i];
    // Closes the gap: with 5 materials and index 1, three records move down. For the last material
    // the length is 0.
    std::memmove(&materials[i], &materials[i + 1], (count - i - 1) * sizeof(SKIVMaterial));
    const uint32_t remaining = count - 1;
    // Lowered before TextureInUse is asked, because that scans up to this count and would
    // otherwise still meet the leftover record at the end.
    kivModel->numMaterials = remaining;
    if (remaining == 0)
    {
        std::free(materials);
        kivModel->materials = nullptr;
    }

    // A texture goes only when no slot of any remaining material refers to it; every slot
    // above it then moves down with the list.
    const int32_t t = removed.diffuseTexture;
    // Only the diffuse texture is considered for removal; textures in the deleted material's other
    // slots stay in the list.
    if (t >= 0 && static_cast<uint32_t>(t) < kivModel->numTextures && !TextureInUse(t))
    {
        std::free(kivModel->textures[t].name);
        std::memmove(&kivModel->textures[t], &kivModel->textures[t + 1],
                     (kivModel->numTextures - t - 1) * sizeof(SKIVTexture));
        if (--kivModel->numTextures == 0)
        {
            std::free(kivModel->textures);
            kivModel->textures = nullptr;
        }
        // With texture 2 gone, a slot holding 5 becomes 4, while 1 and -1 stay. No slot can hold 2
        // here, as TextureInUse has just ruled that out.
        for (uint32_t k = 0; k < remaining; ++k)
            for (int32_t SKIVMaterial::*slot : c_textureSlots)
                if (kivModel->materials[k].*slot > t)
                    --(kivModel->materials[k].*slot);
    }
    std::free(removed.name);
    std::free(removed.effectFile);
    std::free(removed.effectName);
    std::free(removed.userData);

    // Nodes refer to materials by position. After deleting material 1, a node with 1 gets -1, one
    // with 3 gets 2, and one with 0 or -1 is left alone.
    for (uint32_t n = 0; n < kivModel->numNodes; ++n)
    {
        int32_t& index = kivModel->nodes[n].materialIndex;
        if (index == static_cast<int32_t>(i))
            index = -1;
        else if (index > static_cast<int32_t>(i))
            --index;
    }

    // Both maps are renumbered before the change is announced, so an update never pairs the new
    // material numbers with old keys.
    RenumberAfterMaterial(clientData, i);
    RenumberAfterMaterial(userSemanticNames, i);
    Changed(7);
    IEngineHost::Get().HandleUpdate(0);
}
