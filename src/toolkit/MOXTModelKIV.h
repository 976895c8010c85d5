#pragma once

#include "toolkit/MOXTModelKIVRecords.h"
#include "toolkit/MOXTVector.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct SMOXTModelKIVImpl;
class CSource;

/**
 * A KIV scene with its animation runtime: reads and writes KIV files and answers, for
 * the current animation time, where every node is. World matrices are cached per node,
 * once for frame 0 and once for the last frame asked; any edit of node animation data
 * must be followed by FlushCache (or DestroyImpl and InitImpl).
 *
 * A model that holds its cache record and was not adopted owns every array reachable
 * from its scene fields and frees them in Destroy.
 */
class CMOXTModelKIV : public SKIVScene
{
public:
    CMOXTModelKIV();
    ~CMOXTModelKIV();
    CMOXTModelKIV(const CMOXTModelKIV&) = delete;
    CMOXTModelKIV& operator=(const CMOXTModelKIV&) = delete;

    // ---- Files ------------------------------------------------------------------

    /**
     * Reads a KIV file (disk first, then the registered memory files). With either text
     * buffer given only the export options and history texts are read (up to the given
     * lengths, not NUL-terminated when they fill the buffer) and the scene is skipped.
     * Returns 0 on success, 1 on failure. The model is cleared, not freed, first:
     * call Destroy before reading into a loaded model.
     */
    int ReadFromFile(const char* path, char* optionsText = nullptr, size_t optionsTextLength = 0,
                     char* historyText = nullptr, size_t historyTextLength = 0);
    /**
     * Why the last ReadFromFile could not read the file on disk that is there: EBUSY where
     * another program is still saving it, c_iMOXTFileTorn (toolkit/MOXTRegularFile.h) where it is
     * torn and its older bytes cannot be read; 0 otherwise, a file that is not there or not a
     * scene among them.
     */
    int ReadError() const { return m_readError; }
    /// The same over a memory block.
    int ReadFromMemory(const char* data, size_t size, char* optionsText = nullptr,
                       size_t optionsTextLength = 0, char* historyText = nullptr,
                       size_t historyTextLength = 0);
    /**
     * Writes the scene with the two texts (null or empty texts are left out). The file is
     * written beside the target and put in place only when complete, so a failed save
     * leaves an existing file as it was. A symbolic link is followed to the file it leads to,
     * and a file that may not be written (MOXTSaveTemp::MayReplace) is refused, EACCES for one
     * its owner made read-only. The file keeps its names, owner, group and mode
     * (MOXTSaveTemp::CSave); where a failed write in place could not put the old bytes back,
     * keptCopy (when given) is set to the file beside it that holds them.
     * Returns 0 on success, 1 on failure with errno set.
     */
    int SaveKIV(const char* path, const char* optionsText, const char* historyText,
                std::string* keptCopy = nullptr);

    // ---- Lifecycle --------------------------------------------------------------

    /// Frees what the model owns (nothing when adopted or never loaded) and clears every field.
    void Destroy();
    /// Builds a fresh cache record at frame 0; 0 on success, 1 when memory runs out.
    int InitImpl();
    void DestroyImpl();
    /// Back to frame 0 with both caches recomputed.
    void FlushCache();
    bool IsLoaded() const;

    // ---- Time -------------------------------------------------------------------

    /// The integer part selects the key, the fraction blends towards the next one
    /// (both 0 for a scene without frames). Caches are keyed by the frame value.
    void SetFrame(float frame);

    // ---- Node transforms at the current time (node: a record inside nodes) --------

    /// Position; out untouched when the node has no position keys.
    void GetTranslation(MOXTVECTOR3f& out, const SKIVNode& node);
    MOXTVec3 GetTranslation(const SKIVNode& node);
    void GetTranslationMatrix(MOXTMATRIXf& out, const SKIVNode& node);
    MOXTMat4 GetTranslationMatrix(const SKIVNode& node);
    void GetRotationMatrix(MOXTMATRIXf& out, const SKIVNode& node);
    MOXTMat4 GetRotationMatrix(const SKIVNode& node);
    void GetScalingMatrix(MOXTMATRIXf& out, const SKIVNode& node);
    MOXTMat4 GetScalingMatrix(const SKIVNode& node);
    /// The node's matrix key; identity without matrix keys.
    void GetTransformationMatrix(MOXTMATRIXf& out, const SKIVNode& node);
    /// Local transform times the parents' up to the root, computed from scratch.
    void GetWorldMatrixNoCache(MOXTMATRIXf& out, const SKIVNode& node);
    MOXTMat4 GetWorldMatrixNoCache(const SKIVNode& node);
    /// The same through the caches.
    void GetWorldMatrix(MOXTMATRIXf& out, const SKIVNode& node);
    MOXTMat4 GetWorldMatrix(const SKIVNode& node);
    /// Maps a vertex from the mesh's rest pose into the bone's current pose.
    void GetBoneWorldMatrix(MOXTMATRIXf& out, const SKIVNode& meshNode, const SKIVNode& boneNode);
    MOXTMat4 GetBoneWorldMatrix(const SKIVNode& meshNode, const SKIVNode& boneNode);

    // ---- Cameras and lights (n: camera or light number) -----------------------------

    /// Position, a point one unit ahead (node's -Y) and up (node's -Z); returns the fov.
    float GetCamera(MOXTVECTOR3f& position, MOXTVECTOR3f& target, MOXTVECTOR3f& up, uint32_t n);
    /// Position and the target node's position (target untouched without one); returns the fov.
    float GetCameraPos(MOXTVECTOR3f& position, MOXTVECTOR3f& target, uint32_t n);
    void GetLight(MOXTVECTOR3f& position, MOXTVECTOR3f& direction, uint32_t n);
    MOXTVec4 GetLightPosition(uint32_t n);
    MOXTVec4 GetLightDirection(uint32_t n);

    // ---- Skinning data ----------------------------------------------------------

    /// Packs up to four bone indices and weights (weights summing to 255) into four bytes
    /// each; 1 for an index outside 0..255 or weights that all truncate to 0.
    int CreateSkinIdxWeight(uint8_t* indices, uint8_t* weights, int numBones, const int* boneIndices,
                            const float* boneWeights);

    // ---- Copies -----------------------------------------------------------------

    /// Deep copy of a scene into the model, then the caches; 0.
    int CopyFromMemory(const SKIVScene& scene);
    /// Adopts a scene without copying: the caller keeps ownership and keeps it alive.
    int ReadFromMemory(const SKIVScene& scene);

private:
    friend int ReadFromSourceStream(CMOXTModelKIV*, CSource&, char*, size_t, char*, size_t);

    int NodeIndex(const SKIVNode& node) const;
    void LocalMatrix(MOXTMATRIXf& out, const SKIVNode& node);
    void FillFrame0Cache();
    void ClearFields();

    SMOXTModelKIVImpl* m_pImpl;
    int m_readError = 0;
};

/// Deep copies of one record into a zero-filled destination. A failed allocation leaves
/// the affected array absent.
void MOXTModelKIVCopyNode(const SKIVNode& src, SKIVNode& dst, int numFrames);
void MOXTModelKIVCopyMesh(const SKIVMesh& src, SKIVMesh& dst);
void MOXTModelKIVCopyMaterial(const SKIVMaterial& src, SKIVMaterial& dst);
void MOXTModelKIVCopyCamera(const SKIVCamera& src, SKIVCamera& dst, int numFrames);
void MOXTModelKIVCopyLight(const SKIVLight& src, SKIVLight& dst);
void MOXTModelKIVCopyTexture(const SKIVTexture& src, SKIVTexture& dst);
/// Copies one channel for count elements: the offset itself with shareData, otherwise
/// count x stride bytes of own data. The destination's data is freed first.
void MOXTModelKIVCopyCKIVData(const CKIVData& src, CKIVData& dst, unsigned int count, bool shareData);

/// Frees everything a scene record owns under the ownership rules (an interleaved
/// mesh's vertex channels own nothing) and zero-fills the record.
void MOXTModelKIVFreeScene(SKIVScene& scene);
