/*
 * Answers questions about the loaded model: its objects, nodes, matrices and bounds. Objects are
 * the first numMeshNodes entries of the node array, so an object index is also a node index, and
 * objectExts runs parallel to them. GenerateBoundingBoxes fills the stored boxes, and the
 * scene-wide centre and box are then worked out from those with the current world matrices, so it
 * has to run first. Matrices come from kivModel at the frame it was last set to, which
 * currentFrame records. Indices are mostly used unchecked, so callers must keep them in range.
 */
#include "engine/CScene.h"

#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "engine/PolyGrabber.h"
#include "toolkit/MOXTModelKIV.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---- Loaded data ---------------------------------------------------------------------

const std::string& CScene::GetKIVFilePath() const
{
    return kivFilePath;
}

std::string CScene::GetKivExporterHistory() const
{
    return historyText;
}

int CScene::GetCoordSystem() const
{
    return coordSystem;
}

MOXTVec3 CScene::GetSceneCentre() const
{
    return sceneCentre;
}

// The settings are asked of the host on each call, so the scene holds no copy that could go stale.
std::shared_ptr<IEngineSettings> CScene::GetKalmirData()
{
    return IEngineHost::Get().GetEngineSettings();
}

std::shared_ptr<const IEngineSettings> CScene::GetKalmirDataConst() const
{
    return IEngineHost::Get().GetEngineSettings();
}

// Dividing by 2 to the power 31 brings the number into the range 0 to 1; a draw of 1073741824
// gives 0.5. Each object keeps its number until the next call, so effects see the same value from
// frame to frame.
void CScene::InitRandomNumbers()
{
    for (SObjectExt& o : objectExts)
        o.randomNumber = static_cast<float>(std::rand() * (1.0 / 2147483648.0));
}

// Call this after the change is in place, since the host is told at once and may read the scene
// while handling the update.
void CScene::Changed(unsigned code)
{
    modified = true;
    IEngineHost::Get().HandleUpdate(code);
}

// To be called after node data is edited. The cache is flushed first, and then the current frame
// is set again on the model.
void CScene::NodesChanged()
{
    kivModel->FlushCache();
    kivModel->SetFrame(currentFrame);
}

// ---- Objects ---------------------------------------------------------------------------

int CScene::NumberOfObjects() const
{
    // With no model loaded the count is 0, so loops over the objects simply do not run.
    return kivModel ? static_cast<int>(kivModel->numMeshNodes) : 0;
}

int CScene::ObjectMeshIndex(int object) const
{
    // Validation leaves -1 for a mesh node whose mesh did not exist: such an object has no mesh.
    const int32_t mesh = kivModel->nodes[object].objectIndex;
    return (mesh >= 0 && static_cast<size_t>(mesh) < meshExts.size()) ? mesh : -1;
}

// Null is an ordinary answer here, for an object whose mesh index is not usable, and callers have
// to test for it. The two getters below follow the same rule for the other forms of the mesh.
const SKIVMesh* CScene::GetObjectMesh(int object) const
{
    const int mesh = ObjectMeshIndex(object);
    return mesh < 0 ? nullptr : &meshExts[mesh].preparedMesh;
}

const SKIVMesh* CScene::GetObjectMeshDefault(int object) const
{
    const int mesh = ObjectMeshIndex(object);
    return mesh < 0 ? nullptr : &meshExts[mesh].defaultLayoutMesh;
}

// The index was checked against meshExts but is used on the model's own array, so the two must
// stay parallel.
const SKIVMesh* CScene::GetObjectMeshRaw(int object) const
{
    const int mesh = ObjectMeshIndex(object);
    return mesh < 0 ? nullptr : &kivModel->meshes[mesh];
}

// This box is in object space; it has to be transformed before it can be compared with another
// object's.
MOXTBOUNDINGBOX_TAG CScene::GetObjectBoundingBox(int object) const
{
    return objectExts[object].boundingBox;
}

// The world size and radius are those found by the last GenerateBoundingBoxes. They do not follow
// an object that has moved since.
MOXTVec3 CScene::GetBoundingBoxSizeWorld(int object) const
{
    return objectExts[object].worldSize;
}

float CScene::GetBoundingBoxSphereRadiusWorld(int object) const
{
    return objectExts[object].worldRadius;
}

float CScene::GetObjectRandomNumber(int object) const
{
    return objectExts[object].randomNumber;
}

std::string CScene::GetObjectName(int object) const
{
    return GetNodeName(object);
}

// The pointer leads into the model's own array, so it is valid only as long as the model is.
const SKIVNode* CScene::GetObjectNode(unsigned node) const
{
    return &kivModel->nodes[node];
}

int CScene::GetObjectMaterial(int object) const
{
    return kivModel->nodes[object].materialIndex;
}

void CScene::SetObjectMaterial(int object, int material)
{
    kivModel->nodes[object].materialIndex = material;
    Changed(0);
}

// The first node with the name wins, and later ones with the same name keep their material. When
// none matches, nothing changes and the host is not told.
void CScene::SetObjectMaterial(const std::string& name, int material)
{
    for (uint32_t i = 0; i < kivModel->numMeshNodes; ++i)
    {
        const char* own = kivModel->nodes[i].name;
        // A node without a name has a null pointer here, and comparing a std::string with null is
        // undefined behaviour.
        if (name == (own ? own : ""))
        {
            SetObjectMaterial(static_cast<int>(i), material);
            return;
        }
    }
}

MOXTMat4 CScene::GetObjectWorldMatrix(int object) const
{
    return GetNodeWorldMatrix(object);
}

// The object's own transform without its parents: scaling is applied first, then rotation, then
// translation.
MOXTMat4 CScene::GetObjectObjectMatrix(int object) const
{
    const SKIVNode& node = kivModel->nodes[object];
    return kivModel->GetTranslationMatrix(node) * kivModel->GetRotationMatrix(node) *
           kivModel->GetScalingMatrix(node);
}

// An object without a mesh gets the default matrix.
MOXTMat4 CScene::GetObjectUnpackMatrix(int object) const
{
    MOXTMat4 m;
    if (const SKIVMesh* mesh = GetObjectMeshRaw(object))
        std::memcpy(m.f, mesh->unpackMatrix, sizeof(m.f));
    return m;
}

MOXTMat4 CScene::GetObjectBoneWorldMatrix(int object, int slot) const
{
    const SKIVMesh* mesh = GetObjectMesh(object);
    // The slot counts through the whole bone table, not within one batch: 8 bones per batch and 3
    // batches allow slots 0 to 23. The product is taken in 64 bits so that it cannot wrap, and the
    // sign test comes before the cast, which would turn a negative slot into a huge one.
    if (!mesh || !mesh->batchBones || slot < 0 ||
        static_cast<uint64_t>(slot) >= static_cast<uint64_t>(mesh->batchBoneMax) * mesh->batchCount)
        return MOXTMat4();
    const int32_t bone = mesh->batchBones[slot];
    // A table entry that names no existing node gives the default matrix instead of reading
    // outside the node array.
    if (bone < 0 || static_cast<uint32_t>(bone) >= kivModel->numNodes)
        return MOXTMat4();
    return kivModel->GetBoneWorldMatrix(kivModel->nodes[object], kivModel->nodes[bone]);
}

// The centre of the world-space box, not the mean of the vertices, so uneven vertex density does
// not shift it.
MOXTVec3 CScene::GetObjectCentre(int object) const
{
    MOXTBOUNDINGBOX_TAG world;
    KIVUtils::BoundingBoxTransform(world, objectExts[object].boundingBox, GetObjectWorldMatrix(object));
    return KIVUtils::BoundingBoxCentre(world);
}

// Ten mesh nodes sharing seven meshes give 3. The casts come before the subtraction, so a model
// with more meshes than mesh nodes gives a negative number and does not wrap.
int CScene::NumberOfInstancedMeshes() const
{
    return static_cast<int>(kivModel->numMeshNodes) - static_cast<int>(kivModel->numMeshes);
}

// ---- Nodes -------------------------------------------------------------------------------

MOXTMat4 CScene::GetNodeWorldMatrix(int node) const
{
    return kivModel->GetWorldMatrix(kivModel->nodes[node]);
}

// Moves the shared model to frame 0 and back again, although the method is const. No other code
// may read matrices from the model in between, and the result is copied before the frame is
// restored.
MOXTMat4 CScene::GetNodeWorldMatrixFrameZero(int node) const
{
    kivModel->SetFrame(0.0f);
    const MOXTMat4 m = kivModel->GetWorldMatrix(kivModel->nodes[node]);
    kivModel->SetFrame(currentFrame);
    return m;
}

std::string CScene::GetNodeName(int node) const
{
    const char* name = kivModel->nodes[node].name;
    return name ? std::string(name) : std::string();
}

int CScene::GetNodeParentIdx(int node) const
{
    return kivModel->nodes[node].parentIndex;
}

int CScene::InternalData_GetTotalNumberOfNodes() const
{
    return static_cast<int>(kivModel->numNodes);
}

// Whatever is not a mesh, camera or light counts as a helper: 20 nodes with 12 meshes, 2 cameras
// and 3 lights leave 3.
int CScene::InternalData_GetNumberOfHelperNodes() const
{
    return static_cast<int>(kivModel->numNodes - kivModel->numMeshNodes - kivModel->numCameras -
                            kivModel->numLights);
}

// Counts the lights that have a target, not the distinct targets, so two lights aimed at one node
// give 2. The camera version below counts in the same way.
int CScene::InternalData_GetNumberOfLightTargetNodes() const
{
    int n = 0;
    for (uint32_t i = 0; i < kivModel->numLights; ++i)
        n += kivModel->lights[i].targetNodeIndex >= 0;
    return n;
}

int CScene::InternalData_GetNumberOfCameraTargetNodes() const
{
    int n = 0;
    for (uint32_t i = 0; i < kivModel->numCameras; ++i)
        n += kivModel->cameras[i].targetNodeIndex >= 0;
    return n;
}

int CScene::InternalData_GetNumberOfMeshNodesWithoutMaterials() const
{
    int n = 0;
    // A negative index means no material. Only mesh nodes are looked at, so helpers, cameras and
    // lights do not add to the count.
    for (uint32_t i = 0; i < kivModel->numMeshNodes; ++i)
        n += kivModel->nodes[i].materialIndex < 0;
    return n;
}

// ---- Bounds ------------------------------------------------------------------------------

void CScene::GenerateBoundingBoxes()
{
    for (int i = 0; i < NumberOfObjects(); ++i)
    {
        SObjectExt& ext = objectExts[i];
        // The default box, for an object without a mesh or vertices: 4 units along each side,
        // around its own origin.
        MOXTVECTOR3f bounds[2] = {{-2.0f, -2.0f, -2.0f}, {2.0f, 2.0f, 2.0f}};
        const SKIVMesh* mesh = GetObjectMesh(i);
        if (mesh && mesh->vertex.numComponents != 0)
        {
            // An object whose walk yields no triangle keeps the default box too.
            PolyGrabber walk(this, i);
            MOXTVec4 corners[3];
            // The first corner replaces the default bounds outright. Without this, a mesh lying
            // between x = 5 and x = 9 would keep -2 as its lower bound.
            bool first = true;
            // Without skinning a vertex's corner is the same in every triangle that uses it:
            // each is worked out once, and the triangles are still visited in their order.
            std::vector<MOXTVec4> known;
            std::vector<bool> isKnown;
            if (walk.CornersFollowVertices())
            {
                known.resize(mesh->numVertices);
                isKnown.assign(mesh->numVertices, false);
            }
            uint32_t v[3];
            // Gives the next triangle's corners. Skinned objects take them from NextPoly each
            // time; the others fetch indices only and look the corners up in known.
            auto next = [&]()
            {
                if (known.empty() && !walk.CornersFollowVertices())
                    return walk.NextPoly(corners);
                if (!walk.NextTriangle(v))
                    return false;
                for (int k = 0; k < 3; ++k)
                {
                    // An index past the cache is worked out directly, so it never reads or writes
                    // outside known.
                    if (v[k] >= known.size())
                    {
                        corners[k] = walk.Corner(v[k]);
                        continue;
                    }
                    if (!isKnown[v[k]])
                    {
                        known[v[k]] = walk.Corner(v[k]);
                        isKnown[v[k]] = true;
                    }
                    corners[k] = known[v[k]];
                }
                return true;
            };
            while (next())
                for (const MOXTVec4& c : corners)
                {
                    const float p[3] = {c.x, c.y, c.z};
                    // Lets the loop treat x, y and z as an array, which relies on the three floats
                    // lying next to each other.
                    float* lo = &bounds[0].x;
                    float* hi = &bounds[1].x;
                    for (int a = 0; a < 3; ++a)
                    {
                        if (first || p[a] < lo[a])
                            lo[a] = p[a];
                        if (first || p[a] > hi[a])
                            hi[a] = p[a];
                    }
                    first = false;
                }
        }
        MOXTBoundingBoxCompute(&ext.boundingBox, bounds, 2);
        MOXTBOUNDINGBOX_TAG world;
        // The stored box stays in object space; the world box is temporary and serves only for the
        // size and radius, at the frame the model is set to now.
        KIVUtils::BoundingBoxTransform(world, ext.boundingBox, GetNodeWorldMatrix(i));
        // Points 0 and 7 are opposite corners, so their differences are the three side lengths.
        ext.worldSize = MOXTVec3(std::abs(world.Point[7].x - world.Point[0].x),
                                 std::abs(world.Point[7].y - world.Point[0].y),
                                 std::abs(world.Point[7].z - world.Point[0].z));
        ext.worldRadius = KIVUtils::BoundingBoxRadius(world);
    }
}

// Joins the world boxes of all objects, using their matrices as they are now. With no objects it
// returns false and leaves min and max untouched, so callers must check the result.
bool CScene::WorldExtent(MOXTVec3& min, MOXTVec3& max) const
{
    if (NumberOfObjects() == 0)
        return false;
    for (int i = 0; i < NumberOfObjects(); ++i)
    {
        MOXTBOUNDINGBOX_TAG world;
        KIVUtils::BoundingBoxTransform(world, objectExts[i].boundingBox, GetNodeWorldMatrix(i));
        // Point 0 is taken as the lowest corner and point 7 as the highest, so
        // BoundingBoxTransform has to deliver its points in that order.
        const MOXTVECTOR3f& lo = world.Point[0];
        const MOXTVECTOR3f& hi = world.Point[7];
        // The first object sets the extent. Starting from zero would pull the origin into the box
        // of a scene that lies far from it.
        if (i == 0)
        {
            min = lo;
            max = hi;
            continue;
        }
        min = MOXTVec3(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
        max = MOXTVec3(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
    }
    return true;
}

// Midway between the extremes, so objects count by their reach and not by their number: extents of
// -2 and 10 give 4. An empty scene gives a default vector.
MOXTVec3 CScene::CalculateSceneCentre() const
{
    MOXTVec3 min, max;
    if (!kivModel || !WorldExtent(min, max))
        return MOXTVec3();
    return MOXTVec3((min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2);
}

// Worked out again on each call, so it follows the current frame at the cost of a walk over all
// objects. The box is cleared first because an empty scene returns it as it stands.
MOXTBOUNDINGBOX_TAG CScene::GetSceneBoundingBox() const
{
    MOXTBOUNDINGBOX_TAG box;
    std::memset(&box, 0, sizeof(box));
    MOXTVec3 min, max;
    if (!kivModel || !WorldExtent(min, max))
        return box;
    const MOXTVECTOR3f points[2] = {min, max};
    MOXTBoundingBoxCompute(&box, points, 2);
    return box;
}
