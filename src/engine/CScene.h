#pragma once

#include "engine/EBlendMode.h"
#include "engine/KIVEnums.h"
#include "engine/SCamera.h"
#include "engine/SGenericUniform.h"
#include "engine/SLight.h"
#include "engine/SceneMesh.h"
#include "toolkit/MOXTGeometry.h"
#include "toolkit/MOXTVector.h"

#include <QObject>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMOXTModelKIV;
class IEngineSettings;
struct SCameraState;
struct SKIVMaterial;
struct SKIVNode;
struct SKIVTexture;
struct SLightState;
struct SMaterialState;

/** What the scene keeps beside a KIV material. */
struct SMaterialExt
{
    std::string effectFilePath;     ///< the material's JEX file; empty without one
    std::string diffuseTexturePath; ///< diffuse texture of a material without effect file
    int blendMode = eBlendModeDisabled;
};

/** What the scene keeps beside a mesh node, computed at load. */
struct SObjectExt
{
    MOXTBOUNDINGBOX_TAG boundingBox; ///< object space; corner 0 the minimum, corner 7 the maximum
    MOXTVec3 worldSize;              ///< per axis |last - first corner| of the world box at load
    float worldRadius;               ///< centre of the world box to its first corner, at load
    float randomNumber;              ///< in [0, 1), given by InitRandomNumbers
};

/**
 * The open scene: a KIV file read into a CMOXTModelKIV, with the records the application
 * keeps beside it (per material, per mesh, per object), the coordinate system of the
 * file's exporter options, the modified flag, the current animation frame and the
 * per-material uniform overrides.
 *
 * Reports go through IEngineHost: task-list rows to its output controller, update codes
 * to HandleUpdate (0 materials, 2 camera, 3 light, 7 effect assignment, 8 view only),
 * settings from its IEngineSettings (defaults when there is none).
 *
 * Indices of objects, materials, cameras and lights are not checked unless stated:
 * callers pass 0 to one less than the matching count. GUI thread only.
 */
class CScene : public QObject
{
    Q_OBJECT

public:
    /**
     * Reads the KIV file at kivPath (disk first, then the memory-file registry), validates
     * it and prepares meshes and bounds, then makes sure the shared miscellaneous scene is
     * ready. Throws std::runtime_error with the cause; no scene exists then.
     */
    explicit CScene(const std::string& kivPath);
    ~CScene() override;
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    /** Builds the material records (effect and texture paths against the KIV directory, blend modes). */
    void Load();

    // ---- Loaded data -----------------------------------------------------------------

    const std::string& GetKIVFilePath() const;
    std::string GetKivExporterHistory() const;
    /** 0, 1 or 2 (the default when the file has no options). */
    int GetCoordSystem() const;
    MOXTVec3 GetSceneCentre() const;
    /** The settings the scene reads; may be null. */
    std::shared_ptr<IEngineSettings> GetKalmirData();
    std::shared_ptr<const IEngineSettings> GetKalmirDataConst() const;

    /** Re-inverts every rotation (coordinate-system 1 handling) at the current frame. */
    void InvertQuaternions();
    /** A new random number per object. */
    void InitRandomNumbers();

    // ---- Objects (mesh nodes) -------------------------------------------------------

    int NumberOfObjects() const;
    /** Prepared mesh of the object; null for an object without mesh. */
    const SKIVMesh* GetObjectMesh(int object) const;
    /** The mesh in the default vertex layout; null for an object without mesh. */
    const SKIVMesh* GetObjectMeshDefault(int object) const;
    /** The KIV mesh itself; null for an object without mesh. */
    const SKIVMesh* GetObjectMeshRaw(int object) const;
    MOXTBOUNDINGBOX_TAG GetObjectBoundingBox(int object) const;
    MOXTVec3 GetBoundingBoxSizeWorld(int object) const;
    float GetBoundingBoxSphereRadiusWorld(int object) const;
    float GetObjectRandomNumber(int object) const;
    /** Box over every object at the current frame; 24 zero floats without objects. */
    MOXTBOUNDINGBOX_TAG GetSceneBoundingBox() const;

    std::string GetObjectName(int object) const;
    const SKIVNode* GetObjectNode(unsigned node) const;
    int GetObjectMaterial(int object) const;
    void SetObjectMaterial(int object, int material);
    /** The first mesh node named name (no name counts as empty) gets the material. */
    void SetObjectMaterial(const std::string& name, int material);
    MOXTMat4 GetObjectWorldMatrix(int object) const;
    /** The node's own transform: scale, then rotation, then translation. */
    MOXTMat4 GetObjectObjectMatrix(int object) const;
    MOXTMat4 GetObjectUnpackMatrix(int object) const;
    /** Skinning matrix of entry slot of the object's bone-batch table (identity when there is none). */
    MOXTMat4 GetObjectBoneWorldMatrix(int object, int slot) const;
    /** Mean of the object's box corners in world space at the current frame. */
    MOXTVec3 GetObjectCentre(int object) const;
    int NumberOfInstancedMeshes() const;

    // ---- Nodes ----------------------------------------------------------------------

    MOXTMat4 GetNodeWorldMatrix(int node) const;
    MOXTMat4 GetNodeWorldMatrixFrameZero(int node) const;
    std::string GetNodeName(int node) const;
    int GetNodeParentIdx(int node) const;
    int InternalData_GetTotalNumberOfNodes() const;
    int InternalData_GetNumberOfHelperNodes() const;
    int InternalData_GetNumberOfLightTargetNodes() const;
    int InternalData_GetNumberOfCameraTargetNodes() const;
    int InternalData_GetNumberOfMeshNodesWithoutMaterials() const;

    // ---- Materials and effects --------------------------------------------------------

    int NumberOfMaterials() const;
    const SKIVMaterial* GetMaterial(int material) const;
    /** Always false while the API type is OGLES1. */
    bool IsMaterialEffectFileEffect(unsigned material) const;
    /** A relative file is taken against the KIV directory; the scene stores StoredFileName(file). */
    void SetMaterialToUseEffectFile(unsigned material, std::string file, const std::string& effect);
    /** The built-in effect with this diffuse texture (none for an empty text), stored as
     *  StoredFileName(texture) unless an entry of the texture list leads to that file already.
     *  A relative texture that names a file from the KIV directory is that file from then on
     *  (GetMaterialTextureFile), whatever folder is current later; one that names no file on
     *  disk (a registered texture, a file still missing) is kept as given. */
    void SetMaterialToUseNoEffectFileEffect(unsigned material, std::string texture);
    /**
     * The name the scene stores for a file a material uses (a relative file taken against the
     * KIV directory): its bare name in that folder, the path from the folder with '/' elsewhere,
     * its full path where no path from the folder leads to it; without a KIV directory, the
     * file as given.
     */
    std::string StoredFileName(const std::string& file) const;
    std::string GetMaterialEffectFileName(unsigned material) const;
    std::string GetMaterialEffectName(int material) const;
    /** The diffuse texture path, only its file name when it lies in the KIV directory: the
     *  name shown. */
    std::string GetMaterialTextureFileName(unsigned material) const;
    /** The diffuse texture file the material draws with: its full path where a file was there
     *  when the texture was given or read, else the name as given (a registered texture); empty
     *  without one. Loading from this never depends on the folder current at the time. */
    std::string GetMaterialTextureFile(unsigned material) const;

    std::string GetMaterialName(int material) const;
    void SetMaterialName(int material, std::string name);
    float GetMaterialOpacity(int material) const;
    void SetMaterialOpacity(int material, float value);
    float GetMaterialShininess(int material) const;
    void SetMaterialShininess(int material, float value);
    MOXTVec3 GetMaterialAmbient(int material) const;
    MOXTVec3 GetMaterialDiffuse(int material) const;
    MOXTVec3 GetMaterialSpecular(int material) const;
    void SetMaterialAmbient(int material, MOXTVec3 colour);
    void SetMaterialDiffuse(int material, MOXTVec3 colour);
    void SetMaterialSpecular(int material, MOXTVec3 colour);

    void SetMaterialDiffuseTexIndex(int material, int index);
    void SetMaterialAmbientTexIndex(int material, int index);
    void SetMaterialSpecularColourTexIndex(int material, int index);
    void SetMaterialSpecularLevelTexIndex(int material, int index);
    void SetMaterialBumpTexIndex(int material, int index);
    void SetMaterialEmissiveTexIndex(int material, int index);
    void SetMaterialGlossinessTexIndex(int material, int index);
    void SetMaterialOpacityTexIndex(int material, int index);
    void SetMaterialReflectionTexIndex(int material, int index);
    void SetMaterialRefractionTexIndex(int material, int index);

    int GetMaterialBlendMode(int material) const;
    /** Modes 1 to 3 write their blend functions; 0 clears and 4 sets the enable flag only. */
    void SetMaterialBlendMode(int material, EBlendMode mode);
    EKIVBlendFunc GetMaterialBlendSourceRGB(int material) const;
    EKIVBlendFunc GetMaterialBlendSourceAlpha(int material) const;
    EKIVBlendFunc GetMaterialBlendDestRGB(int material) const;
    EKIVBlendFunc GetMaterialBlendDestAlpha(int material) const;
    void SetMaterialBlendSourceRGB(int material, EKIVBlendFunc func);
    void SetMaterialBlendSourceAlpha(int material, EKIVBlendFunc func);
    void SetMaterialBlendDestRGB(int material, EKIVBlendFunc func);
    void SetMaterialBlendDestAlpha(int material, EKIVBlendFunc func);
    EKIVBlendOp GetMaterialBlendRGBOp(int material) const;
    EKIVBlendOp GetMaterialBlendAlphaOp(int material) const;
    void SetMaterialBlendRGBOp(int material, EKIVBlendOp op);
    void SetMaterialBlendAlphaOp(int material, EKIVBlendOp op);
    MOXTVec4 GetMaterialBlendColour(int material) const;
    MOXTVec4 GetMaterialBlendFactor(int material) const;
    void SetMaterialBlendColour(int material, MOXTVec4 colour);
    void SetMaterialBlendFactor(int material, MOXTVec4 factor);
    /** The enable flag alone; neither marks the scene modified. */
    void SetMaterialBlendEnable(int material);
    void SetMaterialBlendDisable(int material);

    /** Appends a material with default values; returns its index. */
    int AddMaterial(const char* name);
    /** Removes the material, renumbers the nodes' materials and drops its texture when no slot uses it. */
    void DeleteMaterial(unsigned material);

    // ---- Textures ---------------------------------------------------------------------

    int NumberOfTextures() const;
    SKIVTexture* GetTexture(unsigned texture);
    /** Appends a copy of the name; returns its index. Neither marks modified nor notifies. */
    int AddTexture(const char* name);

    // ---- Cameras ----------------------------------------------------------------------

    int NumberOfCameras() const;
    SCamera GetCamera(int camera) const;
    /** Stores fov, clip distances and position (target and up are not stored). */
    void SetCamera(int camera, SCamera values);
    std::string GetCameraName(int camera) const;
    void SetCameraName(int camera, std::string name);
    MOXTMat4 GetCameraWorldMatrix(int camera) const;
    /** Appends a camera and its target node from the settings' current camera. */
    void SaveCurrentViewAsNewCamera();

    // ---- Lights -----------------------------------------------------------------------

    int NumberOfLights() const;
    SLight GetLight(int light) const;
    void SetLight(int light, SLight values);
    std::string GetLightName(int light) const;
    void SetLightName(int light, std::string name);
    MOXTVec3 GetLightColour(int light) const;
    void SetLightColour(int light, MOXTVec3 colour);
    /** Turns the light node to point along (x, y, z); all nearly zero is taken as (1, 1, 1). */
    void SetLightDirection(unsigned light, float x, float y, float z);
    void SetLightPosition(unsigned light, float x, float y, float z);
    /** Direction to light the object with; the settings' default for an invalid light. */
    MOXTVec3 GetLightDirection(int light, int object) const;
    /** Position to light the object with; the settings' default for an invalid light or object. */
    MOXTVec4 GetLightPosition(int light, int object) const;
    MOXTMat4 GetLightWorldMatrix(int light) const;
    /** The world matrix with normalised axes and no translation. */
    MOXTMat4 GetLightWorldRotationMatrix(int light) const;

    // ---- Edit states (SSceneEditState.h) -------------------------------------------------
    // What editing one camera, light or material can change, taken before the edit; putting
    // a state back undoes the edit exactly, every key, target and texture-list entry it wrote,
    // where writing the old values through the setters above would not (they write a value
    // of the current frame into the first key, cut a light loose from its target, and leave
    // appended textures in the list).

    SCameraState GetCameraState(int camera) const;
    /** Marks modified and notifies 2. */
    void SetCameraState(int camera, const SCameraState& state);
    SLightState GetLightState(int light) const;
    /** Marks modified and notifies 3. */
    void SetLightState(int light, const SLightState& state);
    SMaterialState GetMaterialState(int material) const;
    /**
     * Puts the material back and drops, last first, the texture-list entries beyond the
     * state's length that no material refers to. Marks modified and notifies 7 and then 0
     * when the effect or diffuse texture it is drawn with changes back, else 0. True when
     * the texture list has the state's length again.
     */
    bool SetMaterialState(int material, const SMaterialState& state);

    // ---- Frames and scene values ------------------------------------------------------

    /** Wraps: f past frames - 1 gives 0, f < 0 gives frames - 1 (0 without frames). */
    void SetCurrentFrame(float frame);
    float GetCurrentFrame() const;
    float GetTotalFrames() const;
    unsigned GetAnimationInterval() const;
    void FlushCache();
    void DestroyAndInitCache();
    MOXTVec3 GetBackgroundColour() const;
    void SetBackgroundColour(MOXTVec3 colour);
    const uint8_t* GetSceneUserData() const;
    unsigned GetSceneUserDataSize() const;
    /** New array of size + 1 bytes ending in 0; release with delete[]. */
    char* GetSceneUserDataCopy() const;
    /** Coordinate system 1 negates a; b is never changed. */
    void TransformMouseMovementForRotation(int& a, int& b) const;
    void TransformMouseMovementForPan(int& a, int& b) const;

    // ---- Client data (not saved, not marked modified) --------------------------------

    void SetClientData(unsigned material, unsigned index, const SGenericUniform& value);
    /** The same; a null value stores nothing. */
    void SetClientData(unsigned material, unsigned index, const SGenericUniform* value);
    void DeleteClientData(unsigned material, unsigned index);
    const SGenericUniform* GetClientData(unsigned material, unsigned index) const;
    const std::map<unsigned, SGenericUniform>& GetClientDataMap() const;
    /** Names the user semantic whose value is stored under (material, index). Every load of
     *  the material's effect registers the name again under that index, so the semantic and
     *  its value outlive a reload of the effects; the name goes with the value
     *  (DeleteClientData, the material's deletion) and, like it, is neither saved nor a change. */
    void SetUserSemanticName(unsigned material, unsigned index, const std::string& name);
    /** The material's named user semantics that hold a value, in index order. */
    std::vector<std::pair<unsigned, std::string>> GetUserSemantics(unsigned material) const;

    // ---- State ------------------------------------------------------------------------

    bool GetModified() const;
    void SetModified();
    /** Puts back the flag as an edit found it, for an edit whose every change has been
     *  written back (a cancelled dialog): the scene then holds what it held before. */
    void RestoreModified(bool wasModified);
    /**
     * Writes the scene atomically. On failure throws std::runtime_error "Cannot save file. "
     * followed by the system's reason (e.g. "No space left on device.\n") and stays modified.
     */
    void SaveKiv(std::string path);

    /**
     * Checks the counts and arrays a scene must have (std::runtime_error with the cause) and
     * sets out-of-range material, mesh and diffuse texture indices to -1; true when it
     * repaired anything.
     */
    static bool ValidateKIV(SKIVScene& scene);

signals:
    void SceneHasEffects(bool hasEffects);

private:
    void LoadKiv(const std::string& path);
    void InitMeshes();
    void DestroyMeshes();
    void GenerateBoundingBoxes();
    MOXTVec3 CalculateSceneCentre() const;
    void LoadMaterialExtensions();
    void LoadExtenstionsForMaterial(int material);
    /** The world min and max over every object at the current frame; false without objects. */
    bool WorldExtent(MOXTVec3& min, MOXTVec3& max) const;

    /** Marks modified, then tells the host. */
    void Changed(unsigned code);
    /** Caches rebuilt at the current frame after node keys changed. */
    void NodesChanged();
    SKIVNode& LightNode(unsigned light) const;
    SKIVNode& CameraNode(unsigned camera) const;
    int ObjectMeshIndex(int object) const;
    std::string KivDirectory() const;
    /**
     * The stored names of effect and texture files on disk that would not lead to their files
     * from folder, each with the name that does (StoredFileName's rule); a note for each name
     * that only a full path keeps.
     */
    std::vector<std::pair<char**, std::string>> NamesFromFolder(const std::string& folder,
                                                                std::vector<std::string>& notes);
    void SetTextureSlot(int material, int32_t SKIVMaterial::*slot, int index);
    /** Whether a texture slot of any material holds the index. */
    bool TextureInUse(int32_t texture) const;

    std::unique_ptr<CMOXTModelKIV> kivModel;
    int coordSystem = 2;
    std::string exportOptionsText;
    std::string historyText;
    std::string kivFilePath;
    MOXTVec3 sceneCentre;
    bool modified = false;
    float currentFrame = 0.0f;
    std::vector<SMaterialExt> materialExts;
    std::vector<SMeshExt> meshExts;
    std::vector<SObjectExt> objectExts;
    std::map<unsigned, SGenericUniform> clientData;
    /** The names of the user semantics among clientData, under the same keys. */
    std::map<unsigned, std::string> userSemanticNames;
};
