/*
 * Decides whether two snapshots of a camera, light or material hold the same state. Floating-point
 * values go through Same as raw bytes, while indices, flags and strings use their own equality.
 * The camera and light comparisons hand their node part to the SNodeFirstKeys operator, and the
 * header's != operators negate the results.
 */
#include "engine/SSceneEditState.h"

#include <cstring>
#include <type_traits>

namespace
{
// Bit for bit: -0 and 0 are written differently, and a NaN equals itself.
template <class T> bool Same(const T& a, const T& b)
{
    // memcmp also sees padding bytes, so T must have none; otherwise equal values could compare as
    // different.
    static_assert(std::is_trivially_copyable<T>::value, "compared as bytes");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A number added to SKIVMaterial has to be added here too, or a change to it goes unnoticed.
bool SameNumbers(const SKIVMaterial& a, const SKIVMaterial& b)
{
    // Field by field: the record has padding between its members.
    return a.diffuseTexture == b.diffuseTexture && a.ambientTexture == b.ambientTexture &&
           a.specularColourTexture == b.specularColourTexture &&
           a.specularLevelTexture == b.specularLevelTexture && a.bumpTexture == b.bumpTexture &&
           a.emissiveTexture == b.emissiveTexture && a.glossinessTexture == b.glossinessTexture &&
           a.opacityTexture == b.opacityTexture && a.reflectionTexture == b.reflectionTexture &&
           a.refractionTexture == b.refractionTexture && Same(a.opacity, b.opacity) &&
           Same(a.ambient, b.ambient) && Same(a.diffuse, b.diffuse) && Same(a.specular, b.specular) &&
           Same(a.shininess, b.shininess) && a.blendSrcRGB == b.blendSrcRGB &&
           a.blendSrcAlpha == b.blendSrcAlpha && a.blendDstRGB == b.blendDstRGB &&
           a.blendDstAlpha == b.blendDstAlpha && a.blendOpRGB == b.blendOpRGB &&
           a.blendOpAlpha == b.blendOpAlpha && Same(a.blendColour, b.blendColour) &&
           Same(a.blendFactor, b.blendFactor) && a.flags == b.flags;
}
} // namespace

bool operator==(const SNodeFirstKeys& a, const SNodeFirstKeys& b)
{
    // An absent name and an empty one are different states, since the optional compares presence
    // first.
    return a.name == b.name && Same(a.position, b.position) && Same(a.rotation, b.rotation) &&
           Same(a.matrix, b.matrix);
}

bool operator==(const SCameraState& a, const SCameraState& b)
{
    return a.targetNodeIndex == b.targetNodeIndex && Same(a.fov, b.fov) && Same(a.farPlane, b.farPlane) &&
           Same(a.nearPlane, b.nearPlane) && a.node == b.node;
}

bool operator==(const SLightState& a, const SLightState& b)
{
    // Lets the whole record be compared in one go; a member that changes its size stops the build
    // here.
    static_assert(sizeof(SKIVLight) == 10 * sizeof(float), "the light record has no padding");
    return Same(a.light, b.light) && a.node == b.node;
}

bool operator==(const SMaterialState& a, const SMaterialState& b)
{
    // Texts are compared through the optional strings beside the record, not through its pointers.
    // A longer texture list counts as a change even when every index in the record is the same.
    return SameNumbers(a.record, b.record) && a.name == b.name && a.effectFile == b.effectFile &&
           a.effectName == b.effectName && a.ext.effectFilePath == b.ext.effectFilePath &&
           a.ext.diffuseTexturePath == b.ext.diffuseTexturePath && a.ext.blendMode == b.ext.blendMode &&
           a.numTextures == b.numTextures;
}
