/*
 * Answers camera and light queries from node world matrices and packs bone influences into bytes.
 * The node array is addressed as mesh nodes first, then lights, then cameras, so a light or camera
 * number becomes a node number by adding the counts before it. Positions come from matrix elements
 * 12 to 14 and directions from negated axis rows. The matrices come through GetWorldMatrix, so the
 * answers follow the time last set by SetFrame.
 */
#include "toolkit/MOXTModelKIV.h"

#include "toolkit/MOXTErrorOutputDebug.h"
#include "toolkit/MOXTModelKIVImpl.h"

namespace
{

// Field of view of a camera at the current time.
float CameraFov(const SKIVCamera& camera, const SMOXTModelKIVImpl* impl, uint32_t numFrames)
{
    if (!camera.fovAnimation)
        return camera.fov;
    int32_t i = impl ? impl->frameIndex : 0;
    float blend = impl ? impl->blend : 0.0f;
    const int32_t last =
        numFrames == 0 ? 0 : static_cast<int32_t>(numFrames - 1 > 0x7FFFFFFFu ? 0x7FFFFFFFu : numFrames - 1);
    // Time outside the keys holds the nearest end value, and dropping the blend prevents
    // extrapolation.
    if (i < 0 || i > last)
    {
        i = i < 0 ? 0 : last;
        blend = 0.0f;
    }
    const int32_t j = i < last ? i + 1 : last;
    const float* f = camera.fovAnimation;
    // Keys 0.5 and 0.7 with blend 0.25 give 0.55. At the last key j equals i, so the blend has no
    // effect.
    return f[i] + (f[j] - f[i]) * blend;
}

// The world matrix of node k; false when the scene has no node k.
bool NodeWorldMatrix(CMOXTModelKIV& model, uint64_t k, MOXTMATRIXf& m)
{
    if (!model.nodes || k >= model.numNodes)
        return false;
    model.GetWorldMatrix(m, model.nodes[k]);
    return true;
}

// The camera record a camera node refers to; null when it refers to none.
const SKIVCamera* NodeCamera(const SKIVScene& scene, const SKIVNode& node)
{
    if (!scene.cameras || node.objectIndex < 0 || static_cast<uint32_t>(node.objectIndex) >= scene.numCameras)
        return nullptr;
    return &scene.cameras[node.objectIndex];
}

} // namespace

float CMOXTModelKIV::GetCamera(MOXTVECTOR3f& position, MOXTVECTOR3f& target, MOXTVECTOR3f& up, uint32_t n)
{
    // The sum is formed in 64 bits so that a large n cannot wrap round to a valid node. With 3
    // mesh nodes and 2 lights, camera 0 is node 5.
    const uint64_t k = static_cast<uint64_t>(numMeshNodes) + numLights + n;
    MOXTMATRIXf m;
    if (!NodeWorldMatrix(*this, k, m))
        return 0.0f;
    position = {m.f[12], m.f[13], m.f[14]};
    // Subtracting the Y row steps along the node's -Y axis; the distance is the length of that
    // row.
    target = {position.x - m.f[4], position.y - m.f[5], position.z - m.f[6]};
    up = {-m.f[8], -m.f[9], -m.f[10]};
    const SKIVCamera* camera = NodeCamera(*this, nodes[k]);
    // A camera node without a camera record still delivers its position, target and up, but a
    // field of view of 0.
    return camera ? CameraFov(*camera, m_pImpl, numFrames) : 0.0f;
}

float CMOXTModelKIV::GetCameraPos(MOXTVECTOR3f& position, MOXTVECTOR3f& target, uint32_t n)
{
    const uint64_t k = static_cast<uint64_t>(numMeshNodes) + numLights + n;
    MOXTMATRIXf m;
    if (!NodeWorldMatrix(*this, k, m))
        return 0.0f;
    position = {m.f[12], m.f[13], m.f[14]};
    const SKIVCamera* camera = NodeCamera(*this, nodes[k]);
    if (!camera)
        return 0.0f;
    MOXTMATRIXf t;
    // The sign is tested before the cast, which would turn a negative index into a large positive
    // one.
    if (camera->targetNodeIndex >= 0 &&
        NodeWorldMatrix(*this, static_cast<uint32_t>(camera->targetNodeIndex), t))
        target = {t.f[12], t.f[13], t.f[14]};
    return CameraFov(*camera, m_pImpl, numFrames);
}

void CMOXTModelKIV::GetLight(MOXTVECTOR3f& position, MOXTVECTOR3f& direction, uint32_t n)
{
    MOXTMATRIXf m;
    if (!NodeWorldMatrix(*this, static_cast<uint64_t>(numMeshNodes) + n, m))
        return;
    position = {m.f[12], m.f[13], m.f[14]};
    direction = {-m.f[4], -m.f[5], -m.f[6]};
}

MOXTVec4 CMOXTModelKIV::GetLightPosition(uint32_t n)
{
    MOXTMATRIXf m;
    // The fourth component is 1 for a position and 0 for a direction, so a later matrix product
    // translates only the position. The fallbacks keep this distinction.
    if (!NodeWorldMatrix(*this, static_cast<uint64_t>(numMeshNodes) + n, m))
        return MOXTVec4(0.0f, 0.0f, 0.0f, 1.0f);
    return MOXTVec4(m.f[12], m.f[13], m.f[14], 1.0f);
}

MOXTVec4 CMOXTModelKIV::GetLightDirection(uint32_t n)
{
    MOXTMATRIXf m;
    if (!NodeWorldMatrix(*this, static_cast<uint64_t>(numMeshNodes) + n, m))
        return MOXTVec4(0.0f, 0.0f, 0.0f, 0.0f);
    return MOXTVec4(-m.f[4], -m.f[5], -m.f[6], 0.0f);
}

int CMOXTModelKIV::CreateSkinIdxWeight(uint8_t* indices, uint8_t* weights, int numBones,
                                       const int* boneIndices, const float* boneWeights)
{
    // Results are gathered in locals, so the caller's arrays stay untouched when 1 is returned.
    int idx[4] = {0, 0, 0, 0};
    int w[4] = {0, 0, 0, 0};
    // Only four bones fit in the packed bytes; further bones are left out.
    const int used = numBones < 0 ? 0 : (numBones > 4 ? 4 : numBones);
    for (int i = 0; i < used; ++i)
    {
        // A negative index would wrap to a valid-looking byte.
        if (boneIndices[i] < 0 || boneIndices[i] >= 256)
        {
            MOXTErrorOutputDebug("Too many bones (highest index is 255).\n");
            return 1;
        }
        idx[i] = boneIndices[i];
        const double scaled = static_cast<double>(boneWeights[i]) * 255.0;
        // Clamps to 0..255; negative and NaN weights end up as 0.
        w[i] = scaled >= 255.0 ? 255 : (scaled > 0.0 ? static_cast<int>(scaled) : 0);
    }
    if (used > 0)
    {
        int sum = w[0] + w[1] + w[2] + w[3];
        // Also guarantees that the loop below ends, as it can only raise slots that are not zero.
        if (sum == 0)
            return 1;
        // Round the truncated weights up to exactly 255, one step per non-zero slot in turn.
        for (int slot = 0; sum < 255; slot = (slot + 1) % 4)
        {
            // Skipping zero slots keeps unused bones without influence. Weights 0.5, 0.25, 0.25
            // truncate to 127, 63, 63 with sum 253, and two steps make them 128, 64, 63.
            if (w[slot] == 0)
                continue;
            ++w[slot];
            ++sum;
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        indices[k] = static_cast<uint8_t>(idx[k]);
        weights[k] = static_cast<uint8_t>(w[k]);
    }
    return 0;
}
