#pragma once

#include "engine/CScene.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What an edit of one camera, light or material can change in the scene, taken before the
// edit so that a cancelled edit puts it back exactly (CScene::GetCameraState and its kin).
// Equality is bit for bit, so a value edited and typed back counts as unchanged while any
// other difference, however small, does not.

/** A node's name and the first key of each of its tracks: all of a node that the camera and
 *  light setters write (they never touch the keys of later frames). */
struct SNodeFirstKeys
{
    std::optional<std::string> name; ///< none for a node without name
    std::array<float, 3> position{}; ///< of a node with position keys
    std::array<float, 4> rotation{}; ///< of a node with rotation keys
    std::array<float, 16> matrix{};  ///< of a node with matrix keys
};

/** A camera's values in its KIV record and its node. */
struct SCameraState
{
    int32_t targetNodeIndex = -1;
    float fov = 0.0f;
    float farPlane = 0.0f;
    float nearPlane = 0.0f;
    SNodeFirstKeys node;
};

/** A light's KIV record (its target among it) and its node. */
struct SLightState
{
    SKIVLight light{};
    SNodeFirstKeys node;
};

/** A material's KIV record, what the scene keeps beside it, and the length of the scene's
 *  texture list, to which editing a material's textures appends. */
struct SMaterialState
{
    SKIVMaterial record{}; ///< its numbers only: the text and user-data pointers stay null
    std::optional<std::string> name;
    std::optional<std::string> effectFile;
    std::optional<std::string> effectName;
    SMaterialExt ext;
    uint32_t numTextures = 0;
};

bool operator==(const SNodeFirstKeys& a, const SNodeFirstKeys& b);
bool operator==(const SCameraState& a, const SCameraState& b);
bool operator==(const SLightState& a, const SLightState& b);
bool operator==(const SMaterialState& a, const SMaterialState& b);
inline bool operator!=(const SCameraState& a, const SCameraState& b)
{
    return !(a == b);
}
inline bool operator!=(const SLightState& a, const SLightState& b)
{
    return !(a == b);
}
inline bool operator!=(const SMaterialState& a, const SMaterialState& b)
{
    return !(a == b);
}
