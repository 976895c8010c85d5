/*
 * Pairs the materials of two models by exact name and carries texture references, blend state and
 * effect strings from source to destination. A destination material can be claimed only once, so
 * duplicates pair up in array order. Texture references go through MergeTexture, which appends a
 * texture, renames the existing one or leaves it alone. Both models may be the same object, so
 * array elements are looked up again after a call that can reallocate them.
 */
#include "toolkit/MOXTFlattenMaterials.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

char* Duplicate(const char* s)
{
    if (!s)
        return nullptr;
    const size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    if (p)
        std::memcpy(p, s, n);
    return p;
}

// Replaces a string with a copy of another; the copy is made first, so the two may be one.
void Assign(char*& target, const char* source)
{
    char* copy = Duplicate(source);
    // A failed copy leaves the target as it was, while a null source counts as a valid value and
    // clears it.
    if (source && !copy)
        return;
    std::free(target);
    target = copy;
}

/*
 * Whether the destination name gives way to the source name. The names must agree up
 * to and including the source's first '.'; after that, one '.'-separated part may
 * differ, and the scan stops (keeping the destination) at the '.' that follows a part
 * that differed. Reaching the end of either name lets the source name win.
 */
bool TakesSourceName(const char* src, const char* dst)
{
    // With "stone.jpeg" over "stone.png", the dots at index 5 match, 'j' against 'p' marks the
    // part as differing, and the destination ends at index 9 with no further dot met, so the
    // source name wins.
    bool pastFirstDot = false;
    bool partDiffered = false;
    for (size_t i = 0; src[i] && dst[i]; ++i)
    {
        const bool differ = src[i] != dst[i];
        if (src[i] == '.')
        {
            if (!pastFirstDot)
            {
                if (differ)
                    return false;
                pastFirstDot = true;
                continue;
            }
            if (partDiffered)
                return false;
        }
        if (differ)
        {
            if (!pastFirstDot)
                return false;
            partDiffered = true;
        }
    }
    return true;
}

// Member pointers let one loop merge all ten texture references the same way.
int32_t SKIVMaterial::*const c_TextureFields[] = {
    &SKIVMaterial::diffuseTexture,       &SKIVMaterial::ambientTexture, &SKIVMaterial::specularColourTexture,
    &SKIVMaterial::specularLevelTexture, &SKIVMaterial::bumpTexture,    &SKIVMaterial::emissiveTexture,
    &SKIVMaterial::glossinessTexture,    &SKIVMaterial::opacityTexture, &SKIVMaterial::reflectionTexture,
    &SKIVMaterial::refractionTexture,
};

bool MergeMaterial(const CMOXTModelKIV& src, CMOXTModelKIV& dst, uint32_t s, uint32_t d)
{
    for (int32_t SKIVMaterial::*field : c_TextureFields)
    {
        // Read through the arrays each time: merging a model into itself may move them.
        const int sourceIndex = src.materials[s].*field;
        int destinationIndex = dst.materials[d].*field;
        if (!MergeTexture(src, dst, sourceIndex, destinationIndex))
            return false;
        // An index of -1 comes back as the position of the appended texture; other values come
        // back unchanged.
        dst.materials[d].*field = destinationIndex;
    }
    const SKIVMaterial& a = src.materials[s];
    SKIVMaterial& b = dst.materials[d];
    b.blendSrcRGB = a.blendSrcRGB;
    b.blendSrcAlpha = a.blendSrcAlpha;
    b.blendDstRGB = a.blendDstRGB;
    b.blendDstAlpha = a.blendDstAlpha;
    b.blendOpRGB = a.blendOpRGB;
    b.blendOpAlpha = a.blendOpAlpha;
    // memmove, because both references may name the same material when a model is merged into
    // itself.
    std::memmove(b.blendColour, a.blendColour, sizeof(b.blendColour));
    std::memmove(b.blendFactor, a.blendFactor, sizeof(b.blendFactor));
    b.flags = a.flags;
    // A source without an effect string leaves the destination's own string in place.
    if (a.effectFile)
        Assign(b.effectFile, a.effectFile);
    if (a.effectName)
        Assign(b.effectName, a.effectName);
    return true;
}

} // namespace

bool MergeTexture(const CMOXTModelKIV& src, CMOXTModelKIV& dst, const int& srcIndex, int& dstIndex)
{
    if (srcIndex < 0 || static_cast<uint32_t>(srcIndex) >= src.numTextures || !src.textures)
        return true;
    const uint32_t source = static_cast<uint32_t>(srcIndex);
    if (dstIndex == -1)
    {
        // Appending does not search for an equal name, so two references of -1 to one source
        // texture add two entries. With three textures present, the new one gets index 3.
        const uint32_t n = dst.numTextures;
        SKIVTexture* grown =
            static_cast<SKIVTexture*>(std::realloc(dst.textures, (n + 1ull) * sizeof(SKIVTexture)));
        // A failed realloc leaves the old array valid and still owned by the destination.
        if (!grown)
            return false;
        // Stored before the source name is read, since src may be this same model and its old
        // array may have moved.
        dst.textures = grown;
        dst.textures[n].name = Duplicate(src.textures[source].name);
        dst.numTextures = n + 1;
        dstIndex = static_cast<int>(n);
        return true;
    }
    // Only -1 asks for a new texture; another index that names none makes the whole merge fail.
    if (dstIndex < 0 || static_cast<uint32_t>(dstIndex) >= dst.numTextures || !dst.textures)
        return false;
    const char* from = src.textures[source].name ? src.textures[source].name : "";
    char*& to = dst.textures[dstIndex].name;
    const char* current = to ? to : "";
    if (std::strcmp(from, current) != 0 && TakesSourceName(from, current))
        Assign(to, src.textures[source].name);
    return true;
}

unsigned int MOXTModelKIVMergeMaterials(const CMOXTModelKIV& src, CMOXTModelKIV& dst)
{
    if (src.numMaterials == 0 || dst.numMaterials == 0)
        return 0;
    if (!src.materials || !dst.materials)
        return 1;
    std::vector<bool> taken;
    try
    {
        taken.assign(dst.numMaterials, false);
    }
    catch (...)
    {
        return 1;
    }
    for (uint32_t s = 0; s < src.numMaterials; ++s)
    {
        // A source material that has no name or finds no unclaimed partner is skipped without an
        // error.
        const char* name = src.materials[s].name;
        if (!name)
            continue;
        for (uint32_t d = 0; d < dst.numMaterials; ++d)
        {
            if (taken[d] || !dst.materials[d].name || std::strcmp(dst.materials[d].name, name) != 0)
                continue;
            taken[d] = true;
            if (!MergeMaterial(src, dst, s, d))
                return 1;
            break;
        }
    }
    return 0;
}
