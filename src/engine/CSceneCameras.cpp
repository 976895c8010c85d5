#include "engine/CScene.h"

#include "engine/KalmirUtils.h"
#include "engine/SceneSettings.h"
#include "toolkit/MOXTMatrix.h"
#include "toolkit/MOXTModelKIV.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{

char* CopyName(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void Rename(SKIVNode& node, const std::string& name)
{
    std::free(node.name);
    node.name = CopyName(name.c_str());
}

std::string NameOf(const SKIVNode& node)
{
    return node.name ? std::string(node.name) : std::string();
}

bool SameXYZ(float ax, float ay, float az, float bx, float by, float bz)
{
    return ax == bx && ay == by && az == bz;
}

// Whether light l, of a type that has one, shows exactly this position (or direction).
bool LightShows(CMOXTModelKIV& model, unsigned l, bool position, float x, float y, float z)
{
    const uint32_t type = model.lights[l].lightType;
    if (type != EKIVLightTypeSpot && type != (position ? EKIVLightTypePoint : EKIVLightTypeDirectional))
        return false;
    const MOXTVec4 shown = position ? model.GetLightPosition(l) : model.GetLightDirection(l);
    return SameXYZ(shown.x, shown.y, shown.z, x, y, z);
}

// The node's first position key, or else the translation of its first matrix key.
void SetNodePosition(SKIVNode& node, float x, float y, float z)
{
    float* p = node.positions ? node.positions : (node.matrices ? node.matrices + 12 : nullptr);
    if (!p)
        return;
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

// How a node's parent is placed at the frame shown, as far as a value given in the scene can be
// taken back into the node's own axes.
enum class EParentPlacing
{
    eRoot,    // no parent: scene values are the node's own
    eUndone,  // back holds the inverse of the parent's placing
    eFlattens // the parent squeezes space (a zero scale) or is too small to undo in floats:
              // no own value reaches every place or way, and none is written
};

bool Finite(const float* f, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(f[i]))
            return false;
    return true;
}

EParentPlacing ParentPlacingUndone(CMOXTModelKIV& model, const SKIVNode& node, MOXTMATRIXf& back)
{
    const int32_t parent = node.parentIndex;
    if (parent < 0 || !model.nodes || static_cast<uint32_t>(parent) >= model.numNodes)
        return EParentPlacing::eRoot;
    MOXTMATRIXf placing;
    model.GetWorldMatrix(placing, model.nodes[parent]);
    // A placing that cannot be inverted leaves back as it was: not a number, so it is told apart
    // from an inverse whose terms overflowed just the same.
    std::fill(std::begin(back.f), std::end(back.f), std::numeric_limits<float>::quiet_NaN());
    MOXTMatrixInverseF(back, placing);
    return Finite(back.f, 16) ? EParentPlacing::eUndone : EParentPlacing::eFlattens;
}

// The value in the node's own axes that its parent's placing at the frame shown carries to
// world in the scene (world itself for a root node): a place when point, moved as well as
// turned and scaled, else a way, only turned and scaled; false where no own value reaches it,
// as under a parent that flattens space.
bool UndoParentPlacing(CMOXTModelKIV& model, const SKIVNode& node, const MOXTVec3& world, bool point,
                       MOXTVec3& own)
{
    MOXTMATRIXf back;
    switch (ParentPlacingUndone(model, node, back))
    {
    case EParentPlacing::eRoot:
        own = world;
        return true;
    case EParentPlacing::eFlattens:
        return false;
    case EParentPlacing::eUndone:
        break;
    }
    const float* f = back.f;
    own = MOXTVec3(world.x * f[0] + world.y * f[4] + world.z * f[8],
                   world.x * f[1] + world.y * f[5] + world.z * f[9],
                   world.x * f[2] + world.y * f[6] + world.z * f[10]);
    if (point)
    {
        own.x += f[12];
        own.y += f[13];
        own.z += f[14];
    }
    const float xyz[3] = {own.x, own.y, own.z};
    // A way is made a unit later: its length must be measurable too.
    return Finite(xyz, 3) && (point || std::isfinite(own.x * own.x + own.y * own.y + own.z * own.z));
}

// The node's own translation that puts it at world, a place in the scene, under its parent's
// placing at the frame shown (world itself for a root node); false where no translation puts
// it there, as under a parent that flattens space.
bool PlaceUnderParent(CMOXTModelKIV& model, const SKIVNode& node, const MOXTVec3& world, MOXTVec3& own)
{
    return UndoParentPlacing(model, node, world, true, own);
}

// The way, in the node's own axes, that points along world, a way in the scene, once its
// parent's turn and scale at the frame shown are applied (world itself for a root node); false
// where no way of the node's points there.
bool WayUnderParent(CMOXTModelKIV& model, const SKIVNode& node, const MOXTVec3& world, MOXTVec3& own)
{
    return UndoParentPlacing(model, node, world, false, own);
}

float* OneKey(std::initializer_list<float> values)
{
    float* key = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
    if (key)
        std::copy(values.begin(), values.end(), key);
    return key;
}

MOXTVec3 Normalised(const MOXTVec3& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0.0f ? MOXTVec3(v.x / len, v.y / len, v.z / len) : v;
}

} // namespace

SKIVNode& CScene::LightNode(unsigned light) const
{
    return kivModel->nodes[kivModel->numMeshNodes + light];
}

SKIVNode& CScene::CameraNode(unsigned camera) const
{
    return kivModel->nodes[kivModel->numMeshNodes + kivModel->numLights + camera];
}

// ---- Cameras -------------------------------------------------------------------------------

int CScene::NumberOfCameras() const
{
    return static_cast<int>(kivModel->numCameras);
}

SCamera CScene::GetCamera(int c) const
{
    SCamera camera;
    camera.fov = kivModel->GetCamera(camera.position, camera.target, camera.up, static_cast<uint32_t>(c));
    camera.effectiveFov = camera.fov;
    camera.number = c;
    if (coordSystem == 1)
        camera.up = MOXTVec3(-camera.up.x, -camera.up.y, -camera.up.z);
    const SKIVCamera& kiv = kivModel->cameras[c];
    camera.nearPlane = kiv.nearPlane;
    camera.farPlane = kiv.farPlane;
    camera.fovAnimated = kiv.fovAnimation != nullptr;
    camera.positionAnimated = (CameraNode(c).animationFlags & (MOXTKIVAnimPosition | MOXTKIVAnimMatrix)) != 0;
    return camera;
}

void CScene::SetCamera(int c, SCamera values)
{
    // The position the camera shows, written back as it was read (as every edit of its other
    // values does), changes nothing: on a moving camera it would replace the first key with
    // the current frame's position.
    const MOXTVec3 shown = GetCamera(c).position;
    SKIVCamera& kiv = kivModel->cameras[c];
    kiv.fov = values.fov;
    kiv.nearPlane = values.nearPlane;
    kiv.farPlane = values.farPlane;
    if (!SameXYZ(shown.x, shown.y, shown.z, values.position.x, values.position.y, values.position.z))
    {
        // The position is where the camera stands in the scene, as GetCamera gives it; a node
        // under another keeps its own translation relative to its parent. Where none puts it
        // there the camera stays, and the dialog shows where.
        MOXTVec3 own;
        if (PlaceUnderParent(*kivModel, CameraNode(c), values.position, own))
            SetNodePosition(CameraNode(c), own.x, own.y, own.z);
    }
    NodesChanged();
    Changed(2);
}

std::string CScene::GetCameraName(int c) const
{
    return NameOf(CameraNode(c));
}

void CScene::SetCameraName(int c, std::string name)
{
    Rename(CameraNode(c), name);
    Changed(2);
}

MOXTMat4 CScene::GetCameraWorldMatrix(int c) const
{
    return kivModel->GetWorldMatrix(CameraNode(c));
}

void CScene::SaveCurrentViewAsNewCamera()
{
    SKIVScene& s = *kivModel;
    const uint32_t place = s.numMeshNodes + s.numLights + s.numCameras;
    SKIVNode* nodes = static_cast<SKIVNode*>(std::calloc(s.numNodes + 2, sizeof(SKIVNode)));
    SKIVCamera* cameras = static_cast<SKIVCamera*>(std::calloc(s.numCameras + 1, sizeof(SKIVCamera)));
    if (!nodes || !cameras)
    {
        std::free(nodes);
        std::free(cameras);
        return;
    }
    // The camera node goes at place, its target at the end; the helper nodes between move
    // up one, and every reference to them follows.
    auto moved = [place](int32_t index) { return index >= static_cast<int32_t>(place) ? index + 1 : index; };
    if (s.nodes)
    {
        std::memcpy(nodes, s.nodes, place * sizeof(SKIVNode));
        std::memcpy(nodes + place + 1, s.nodes + place, (s.numNodes - place) * sizeof(SKIVNode));
    }
    for (uint32_t n = 0; n < s.numNodes + 2; ++n)
        nodes[n].parentIndex = moved(nodes[n].parentIndex);
    for (uint32_t k = 0; k < s.numCameras; ++k)
        s.cameras[k].targetNodeIndex = moved(s.cameras[k].targetNodeIndex);
    for (uint32_t k = 0; k < s.numLights; ++k)
        s.lights[k].targetNodeIndex = moved(s.lights[k].targetNodeIndex);
    for (uint32_t m = 0; m < s.numMeshes; ++m)
    {
        SKIVMesh& mesh = s.meshes[m];
        for (uint64_t b = 0; mesh.batchBones && b < static_cast<uint64_t>(mesh.batchBoneMax) * mesh.batchCount; ++b)
            mesh.batchBones[b] = moved(mesh.batchBones[b]);
    }
    if (s.cameras)
        std::memcpy(cameras, s.cameras, s.numCameras * sizeof(SKIVCamera));

    const uint32_t targetIndex = s.numNodes + 1;
    const SCamera view = scenesettings::CurrentCamera();
    SKIVCamera& camera = cameras[s.numCameras];
    camera.fov = view.fov;
    camera.nearPlane = view.nearPlane;
    camera.farPlane = view.farPlane;
    camera.fovAnimation = nullptr;
    camera.targetNodeIndex = static_cast<int32_t>(targetIndex);

    SKIVNode& cameraNode = nodes[place];
    cameraNode.name = CopyName("NewCamera");
    cameraNode.objectIndex = static_cast<int32_t>(s.numCameras);
    cameraNode.materialIndex = -1;
    cameraNode.parentIndex = -1;
    cameraNode.positions = OneKey({3.4f, 302.0f, 508.0f});
    cameraNode.rotations = OneKey({-0.7f, 0.001f, -0.001f, 0.7f});
    cameraNode.scales = OneKey({1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});

    SKIVNode& target = nodes[targetIndex];
    target.name = CopyName("NewCameraTarget");
    target.objectIndex = -1;
    target.materialIndex = -1;
    target.parentIndex = -1;
    target.positions = OneKey({3.5f, 302.0f, 450.0f});
    target.rotations = OneKey({0.0f, 0.0f, 0.0f, 1.0f});
    target.scales = OneKey({1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});

    std::free(s.nodes);
    std::free(s.cameras);
    s.nodes = nodes;
    s.cameras = cameras;
    s.numNodes += 2;
    s.numCameras += 1;
    // The animation caches are sized by the node count.
    DestroyAndInitCache();
    Changed(8);
}

// ---- Lights --------------------------------------------------------------------------------

int CScene::NumberOfLights() const
{
    return static_cast<int>(kivModel->numLights);
}

SLight CScene::GetLight(int l) const
{
    SLight light;
    const SKIVLight& kiv = kivModel->lights[l];
    std::memcpy(light.colour, kiv.colour, sizeof(light.colour));
    light.type = static_cast<int>(kiv.lightType);
    if (kiv.lightType == EKIVLightTypePoint || kiv.lightType == EKIVLightTypeSpot)
    {
        const MOXTVec4 p = kivModel->GetLightPosition(static_cast<uint32_t>(l));
        light.position[0] = p.x;
        light.position[1] = p.y;
        light.position[2] = p.z;
        light.position[3] = p.w;
    }
    if (kiv.lightType == EKIVLightTypeDirectional || kiv.lightType == EKIVLightTypeSpot)
    {
        const MOXTVec4 d = kivModel->GetLightDirection(static_cast<uint32_t>(l));
        light.direction[0] = d.x;
        light.direction[1] = d.y;
        light.direction[2] = d.z;
        light.direction[3] = d.w;
    }
    light.animated = LightNode(l).animationFlags != 0;
    light.constantAttenuation = kiv.constantAttenuation;
    light.linearAttenuation = kiv.linearAttenuation;
    light.quadraticAttenuation = kiv.quadraticAttenuation;
    light.falloffAngle = kiv.falloffAngle;
    light.falloffExponent = kiv.falloffExponent;
    return light;
}

void CScene::SetLight(int l, SLight values)
{
    SKIVLight& kiv = kivModel->lights[l];
    std::memcpy(kiv.colour, values.colour, sizeof(kiv.colour));
    Changed(3);
    kiv.constantAttenuation = values.constantAttenuation;
    kiv.linearAttenuation = values.linearAttenuation;
    kiv.quadraticAttenuation = values.quadraticAttenuation;
    kiv.falloffAngle = values.falloffAngle;
    kiv.falloffExponent = values.falloffExponent;
    kiv.lightType = static_cast<uint32_t>(values.type);
    const unsigned index = static_cast<unsigned>(l);
    if (values.type == EKIVLightTypeDirectional || values.type == EKIVLightTypeSpot)
        SetLightDirection(index, values.direction[0], values.direction[1], values.direction[2]);
    if (values.type == EKIVLightTypePoint || values.type == EKIVLightTypeSpot)
        SetLightPosition(index, values.position[0], values.position[1], values.position[2]);
    Changed(3);
}

std::string CScene::GetLightName(int l) const
{
    return NameOf(LightNode(l));
}

void CScene::SetLightName(int l, std::string name)
{
    Rename(LightNode(l), name);
    Changed(3);
}

MOXTVec3 CScene::GetLightColour(int l) const
{
    const float* c = kivModel->lights[l].colour;
    return MOXTVec3(c[0], c[1], c[2]);
}

void CScene::SetLightColour(int l, MOXTVec3 colour)
{
    float* c = kivModel->lights[l].colour;
    c[0] = colour.x;
    c[1] = colour.y;
    c[2] = colour.z;
    Changed(3);
}

void CScene::SetLightDirection(unsigned l, float x, float y, float z)
{
    // The direction the light shows, written back as it was read (as an edit of its
    // attenuation or falloff does), keeps its target and its keys.
    if (LightShows(*kivModel, l, false, x, y, z))
    {
        Changed(3);
        return;
    }
    if (KalmirUtils::NearlyZero(x) && KalmirUtils::NearlyZero(y) && KalmirUtils::NearlyZero(z))
        x = y = z = 1.0f;
    SKIVNode& node = LightNode(l);
    // The direction is the way the light points in the scene, as GetLight gives it; a node under
    // another is turned in its parent's axes. A node that holds no turn of its own (its keys
    // are matrices), or hangs under a parent that flattens space, cannot be turned that way: the
    // light keeps its target and its keys, and the dialog shows where it still points.
    MOXTVec3 own;
    if (!node.rotations || !WayUnderParent(*kivModel, node, MOXTVec3(x, y, z), own))
    {
        Changed(3);
        return;
    }
    kivModel->lights[l].targetNodeIndex = -1;
    const float len = std::sqrt(own.x * own.x + own.y * own.y + own.z * own.z);
    const float s = std::max(0.00001f, std::sqrt((own.y / len + 1.0f) * 0.5f));
    float* q = node.rotations;
    q[0] = s;
    q[1] = -(own.x / len) / (2.0f * s);
    q[2] = 0.0f;
    q[3] = (own.z / len) / (2.0f * s);
    NodesChanged();
    Changed(3);
}

void CScene::SetLightPosition(unsigned l, float x, float y, float z)
{
    // Likewise the position it shows keeps its target and its first key.
    if (LightShows(*kivModel, l, true, x, y, z))
    {
        Changed(3);
        return;
    }
    // Where the light stands in the scene, as GetLight gives it. Where no translation of its
    // own puts it there, it stays with its target.
    MOXTVec3 own;
    if (!PlaceUnderParent(*kivModel, LightNode(l), MOXTVec3(x, y, z), own))
    {
        Changed(3);
        return;
    }
    kivModel->lights[l].targetNodeIndex = -1;
    SetNodePosition(LightNode(l), own.x, own.y, own.z);
    NodesChanged();
    Changed(3);
}

MOXTVec3 CScene::GetLightDirection(int l, int object) const
{
    if (l < 0 || l >= NumberOfLights())
        return scenesettings::DefaultLightDir();
    const uint32_t type = kivModel->lights[l].lightType;
    if (type == EKIVLightTypeDirectional || type == EKIVLightTypeSpot)
        return MOXTVec3(kivModel->GetLightDirection(static_cast<uint32_t>(l)));
    if (type == EKIVLightTypePoint && object >= 0 && object < NumberOfObjects())
    {
        const MOXTVec4 from = kivModel->GetLightPosition(static_cast<uint32_t>(l));
        const MOXTVec3 to = GetObjectCentre(object);
        return Normalised(MOXTVec3(to.x - from.x, to.y - from.y, to.z - from.z));
    }
    return scenesettings::DefaultLightDir();
}

MOXTVec4 CScene::GetLightPosition(int l, int object) const
{
    if (l < 0 || l >= NumberOfLights() || object < 0 || object >= NumberOfObjects())
        return scenesettings::DefaultLightPos();
    if (kivModel->lights[l].lightType != EKIVLightTypeDirectional)
        return kivModel->GetLightPosition(static_cast<uint32_t>(l));
    const MOXTVec3 centre = GetObjectCentre(object);
    const MOXTVec4 d = kivModel->GetLightDirection(static_cast<uint32_t>(l));
    const float reach = 4.0f * objectExts[object].worldRadius;
    return MOXTVec4(centre.x - reach * d.x, centre.y - reach * d.y, centre.z - reach * d.z, 1.0f);
}

MOXTMat4 CScene::GetLightWorldMatrix(int l) const
{
    return kivModel->GetWorldMatrix(LightNode(l));
}

MOXTMat4 CScene::GetLightWorldRotationMatrix(int l) const
{
    MOXTMat4 m = GetLightWorldMatrix(l);
    for (int column = 0; column < 3; ++column)
    {
        float* a = &m.f[column];
        const float len = std::sqrt(a[0] * a[0] + a[4] * a[4] + a[8] * a[8]);
        if (len > 0.0f)
        {
            a[0] /= len;
            a[4] /= len;
            a[8] /= len;
        }
    }
    m.f[3] = m.f[7] = m.f[11] = m.f[12] = m.f[13] = m.f[14] = 0.0f;
    m.f[15] = 1.0f;
    return m;
}
