/*
 * Copies the values of one camera, light or material out of the model into a state that stands on
 * its own, and writes such a state back over the same record. Cameras and lights take the first
 * keys of their node with them, and a material takes its entry in materialExts and the length of
 * the texture list. The setters fill the model first and only then announce the change, so whoever
 * reacts reads the new values. Indices are used as given, without a range check.
 */
#include "engine/CScene.h"

#include "engine/IEngineHost.h"
#include "engine/SSceneEditState.h"
#include "toolkit/MOXTModelKIV.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Null and "" stay apart: null gives nullopt, "" gives an empty string, so a record that had no
// name gets none back.
std::optional<std::string> TextOf(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Replaces the text only when it differs, so an unchanged name keeps its bytes.
void PutText(char*& field, const std::optional<std::string>& text)
{
    if (TextOf(field) == text)
        return;
    std::free(field);
    // Null before the early return and the malloc, so a missing text or a failed allocation leaves
    // no pointer to freed memory.
    field = nullptr;
    if (!text)
        return;
    field = static_cast<char*>(std::malloc(text->size() + 1));
    if (field)
        std::memcpy(field, text->c_str(), text->size() + 1);
}

// Reads only the start of each array. An array the node lacks leaves the default in the keys, and
// PutFirstKeys skips it as well.
SNodeFirstKeys FirstKeys(const SKIVNode& node)
{
    SNodeFirstKeys keys;
    keys.name = TextOf(node.name);
    if (node.positions)
        std::copy_n(node.positions, keys.position.size(), keys.position.begin());
    if (node.rotations)
        std::copy_n(node.rotations, keys.rotation.size(), keys.rotation.begin());
    if (node.matrices)
        std::copy_n(node.matrices, keys.matrix.size(), keys.matrix.begin());
    return keys;
}

// Overwrites the first key in place. Later keys keep their values, and no array is allocated for a
// node without one.
void PutFirstKeys(SKIVNode& node, const SNodeFirstKeys& keys)
{
    PutText(node.name, keys.name);
    if (node.positions)
        std::copy(keys.position.begin(), keys.position.end(), node.positions);
    if (node.rotations)
        std::copy(keys.rotation.begin(), keys.rotation.end(), node.rotations);
    if (node.matrices)
        std::copy(keys.matrix.begin(), keys.matrix.end(), node.matrices);
}

} // namespace

SCameraState CScene::GetCameraState(int c) const
{
    const SKIVCamera& kiv = kivModel->cameras[c];
    SCameraState state;
    state.targetNodeIndex = kiv.targetNodeIndex;
    state.fov = kiv.fov;
    state.farPlane = kiv.farPlane;
    state.nearPlane = kiv.nearPlane;
    state.node = FirstKeys(CameraNode(static_cast<unsigned>(c)));
    return state;
}

void CScene::SetCameraState(int c, const SCameraState& state)
{
    SKIVCamera& kiv = kivModel->cameras[c];
    kiv.targetNodeIndex = state.targetNodeIndex;
    kiv.fov = state.fov;
    kiv.farPlane = state.farPlane;
    kiv.nearPlane = state.nearPlane;
    PutFirstKeys(CameraNode(static_cast<unsigned>(c)), state.node);
    NodesChanged();
    Changed(2);
}

SLightState CScene::GetLightState(int l) const
{
    SLightState state;
    state.light = kivModel->lights[l];
    state.node = FirstKeys(LightNode(static_cast<unsigned>(l)));
    return state;
}

void CScene::SetLightState(int l, const SLightState& state)
{
    kivModel->lights[l] = state.light;
    PutFirstKeys(LightNode(static_cast<unsigned>(l)), state.node);
    NodesChanged();
    Changed(3);
}

SMaterialState CScene::GetMaterialState(int i) const
{
    const SKIVMaterial& m = kivModel->materials[i];
    SMaterialState state;
    state.record = m;
    // The record copy above also took the model's pointers. They are cleared because the model may
    // free that memory while the state lives on; the texts follow as strings, the user data is not
    // kept.
    state.record.name = nullptr;
    state.record.effectFile = nullptr;
    state.record.effectName = nullptr;
    state.record.userData = nullptr;
    state.record.userDataSize = 0;
    state.name = TextOf(m.name);
    state.effectFile = TextOf(m.effectFile);
    state.effectName = TextOf(m.effectName);
    state.ext = materialExts[i];
    state.numTextures = kivModel->numTextures;
    return state;
}

// Returns true when the texture list ends up as long as it was in the state, false when a later
// texture is still in use or the list is now shorter.
bool CScene::SetMaterialState(int i, const SMaterialState& state)
{
    SKIVMaterial& m = kivModel->materials[i];
    SMaterialExt& ext = materialExts[i];
    // Has to be worked out before the record and ext are overwritten, since afterwards both sides
    // would be equal.
    const bool assignmentChanged = ext.effectFilePath != state.ext.effectFilePath ||
                                   ext.diffuseTexturePath != state.ext.diffuseTexturePath ||
                                   TextOf(m.effectFile) != state.effectFile ||
                                   TextOf(m.effectName) != state.effectName;

    // The numbers come from the state, the texts and the user data stay the record's own.
    SKIVMaterial numbers = state.record;
    // GetMaterialState left these null, so assigning its record as it is would lose the live
    // pointers and leak their memory.
    numbers.name = m.name;
    numbers.effectFile = m.effectFile;
    numbers.effectName = m.effectName;
    numbers.userData = m.userData;
    numbers.userDataSize = m.userDataSize;
    m = numbers;
    PutText(m.name, state.name);
    PutText(m.effectFile, state.effectFile);
    PutText(m.effectName, state.effectName);
    ext = state.ext;

    // Runs after the slots are restored, so TextureInUse sees the old assignment. Only the tail is
    // cut, which keeps all other indices valid: from 5 textures back to 3, with 4 unused and 3 in
    // use, the loop stops at 4 and the result is false.
    while (kivModel->numTextures > state.numTextures &&
           !TextureInUse(static_cast<int32_t>(kivModel->numTextures - 1)))
    {
        std::free(kivModel->textures[--kivModel->numTextures].name);
        if (kivModel->numTextures == 0)
        {
            std::free(kivModel->textures);
            kivModel->textures = nullptr;
        }
    }

    if (assignmentChanged)
    {
        Changed(7);
        IEngineHost::Get().HandleUpdate(0);
        // Other materials may still have an effect, so the whole list decides.
        bool anyEffect = false;
        for (int k = 0; k < NumberOfMaterials() && !anyEffect; ++k)
            anyEffect = IsMaterialEffectFileEffect(static_cast<unsigned>(k));
        emit SceneHasEffects(anyEffect);
    }
    else
    {
        Changed(0);
    }
    return kivModel->numTextures == state.numTextures;
}
