#pragma once

#include "toolkit/MOXTDataType.h"

#include <cstdint>

// KIV scene records. Plain data: every pointer owns a block from the C allocator
// (released with free), a null pointer means absent and a count of 0 goes with a
// null array. Records start zero-filled. The tag that carries each field in a KIV
// file is given in brackets.

/// One vertex or index channel.
struct CKIVData
{
    EMOXTDataType dataType; ///< component type [9000]
    uint32_t numComponents; ///< stored units per element; 0 = channel absent [9001]
    uint32_t stride;        ///< bytes from one element to the next [9002]
    /// Owned data, or - in an interleaved mesh - the byte offset of the first element
    /// inside the mesh's interleaved buffer, held in the pointer itself [9003].
    void* data;

    /// Type Float, no components, no stride; frees data. Only for channels that own their data.
    void Reset();
};

struct SKIVCamera
{
    int32_t targetNodeIndex; ///< node aimed at, -1 none [8000]
    float fov;               ///< [8001]
    float farPlane;          ///< [8002]
    float nearPlane;         ///< [8003]
    float* fovAnimation;     ///< one fov per frame, null when not animated [8004]
};

struct SKIVLight
{
    int32_t targetNodeIndex;    ///< node aimed at, -1 none [7000]
    float colour[3];            ///< [7001]
    uint32_t lightType;         ///< 0 point, 1 directional, 2 spot [7002]
    float constantAttenuation;  ///< [7003]
    float linearAttenuation;    ///< [7004]
    float quadraticAttenuation; ///< [7005]
    float falloffAngle;         ///< [7006]
    float falloffExponent;      ///< [7007]
};

struct SKIVTexture
{
    char* name; ///< texture file name [4000]
};

struct SKIVMaterial
{
    char* name;                    ///< [3000]
    int32_t diffuseTexture;        ///< texture index, -1 none [3001]
    int32_t ambientTexture;        ///< [3009]
    int32_t specularColourTexture; ///< [3010]
    int32_t specularLevelTexture;  ///< [3011]
    int32_t bumpTexture;           ///< [3012]
    int32_t emissiveTexture;       ///< [3013]
    int32_t glossinessTexture;     ///< [3014]
    int32_t opacityTexture;        ///< [3015]
    int32_t reflectionTexture;     ///< [3016]
    int32_t refractionTexture;     ///< [3017]
    float opacity;                 ///< [3002]
    float ambient[3];              ///< [3003]
    float diffuse[3];              ///< [3004]
    float specular[3];             ///< [3005]
    float shininess;               ///< [3006]
    char* effectFile;              ///< JEX file name, null when none [3007]
    char* effectName;              ///< effect inside that file [3008]
    uint32_t blendSrcRGB;          ///< GL blend factor, default 1 (ONE) [3018]
    uint32_t blendSrcAlpha;        ///< default 1 [3019]
    uint32_t blendDstRGB;          ///< default 0 (ZERO) [3020]
    uint32_t blendDstAlpha;        ///< default 0 [3021]
    uint32_t blendOpRGB;           ///< GL blend equation, default 0x8006 (ADD) [3022]
    uint32_t blendOpAlpha;         ///< default 0x8006 [3023]
    float blendColour[4];          ///< [3024]
    float blendFactor[4];          ///< [3025]
    uint32_t flags;                ///< bit 0: blending with the factors above [3026]
    uint32_t userDataSize;         ///< [3027]
    uint8_t* userData;             ///< [3027]
};

/// Animation flag bits of SKIVNode::animationFlags.
enum : uint32_t
{
    MOXTKIVAnimPosition = 1,
    MOXTKIVAnimRotation = 2,
    MOXTKIVAnimScale = 4,
    MOXTKIVAnimMatrix = 8,
};

/// Floats per key of each channel.
enum : uint32_t
{
    MOXTKIVPositionKeySize = 3,
    MOXTKIVRotationKeySize = 4,
    MOXTKIVScaleKeySize = 7,
    MOXTKIVMatrixKeySize = 16,
};

/// One placed object or transform node.
///
/// Keys of a channel (position, rotation, scale, matrix): with the channel's bit clear
/// the key array holds one static key or is null; with it set it holds numFrames keys
/// (frame f at E x f) or, when the index array is present, entry f of the index array
/// is the float offset of frame f's key. Matrix keys override the other three.
struct SKIVNode
{
    int32_t objectIndex;       ///< mesh, light or camera placed by the node [5000]
    char* name;                ///< [5001]
    int32_t materialIndex;     ///< -1 none [5002]
    int32_t parentIndex;       ///< -1 for a root [5003]
    uint32_t animationFlags;   ///< 1 position, 2 rotation, 4 scale, 8 matrix [5012]
    uint32_t* positionIndices; ///< [5013]
    float* positions;          ///< x, y, z per key [5007]
    uint32_t* rotationIndices; ///< [5014]
    float* rotations;          ///< quaternion x, y, z, w per key [5008]
    uint32_t* scaleIndices;    ///< [5015]
    float* scales;             ///< x, y, z scale and 4 unused floats per key [5009]
    uint32_t* matrixIndices;   ///< [5016]
    float* matrices;           ///< 16 floats per key [5011]
    uint32_t userDataSize;     ///< [5017]
    uint8_t* userData;         ///< [5017]
};

/// One mesh. Index data: a triangle list of 3 x numFaces indices when numStrips is 0,
/// otherwise numFaces + 2 x numStrips indices in strips of stripLengths[i] triangles.
/// With interleaved set, every vertex channel's data is an offset into it and owns nothing.
struct SKIVMesh
{
    uint32_t numVertices;     ///< [6000]
    uint32_t numFaces;        ///< triangles [6001]
    uint32_t numUVWChannels;  ///< [6002]
    CKIVData faces;           ///< UnsignedShort or UnsignedInt indices; always owns its data [6003]
    uint32_t* stripLengths;   ///< numStrips entries, null for a list [6004]
    uint32_t numStrips;       ///< [6005]
    CKIVData vertex;          ///< [6006]
    CKIVData normals;         ///< [6007]
    CKIVData tangents;        ///< [6008]
    CKIVData binormals;       ///< [6009]
    CKIVData* uvws;           ///< numUVWChannels channels [6010 each]
    CKIVData vertexColours;   ///< [6011]
    CKIVData boneIndices;     ///< [6012]
    CKIVData boneWeights;     ///< [6013]
    uint8_t* interleaved;     ///< vertex stride x numVertices bytes, or null [6014]
    int32_t* batchBones;      ///< batchBoneMax entries per batch [6015]
    int32_t* batchBoneCounts; ///< bones used per batch [6016]
    uint32_t* batchOffsets;   ///< first triangle of each batch [6017]
    uint32_t batchBoneMax;    ///< [6018]
    uint32_t batchCount;      ///< [6019]
    uint32_t reserved;        ///< not stored in files
    float unpackMatrix[16];   ///< packed positions to model space; identity by default [6020]
};

/// A whole scene. Nodes come in the order: mesh nodes, one node per light, one per
/// camera, then the rest.
struct SKIVScene
{
    float backgroundColour[3]; ///< [2000]
    float ambientColour[3];    ///< [2001]
    uint32_t numCameras;       ///< [2002]
    SKIVCamera* cameras;
    uint32_t numLights; ///< [2003]
    SKIVLight* lights;
    uint32_t numMeshes; ///< [2004]
    SKIVMesh* meshes;
    uint32_t numNodes;     ///< [2005]
    uint32_t numMeshNodes; ///< mesh nodes come first in nodes [2006]
    SKIVNode* nodes;
    uint32_t numTextures; ///< [2007]
    SKIVTexture* textures;
    uint32_t numMaterials; ///< [2008]
    SKIVMaterial* materials;
    uint32_t numFrames;    ///< 0 = not animated [2009]
    uint32_t fps;          ///< 30 when the file has none [2017]
    uint32_t flags;        ///< bit 0: fixed-point vertex data (rejected when reading) [2016]
    uint32_t userDataSize; ///< [2018]
    uint8_t* userData;     ///< [2018]
};

/// Unit size x numComponents; 0 for a type outside 1..18.
uint32_t MOXTModelKIVDataStride(const CKIVData& channel);

/// Floats in an animated key array: frames x element size without an index array;
/// with one, the largest of its first numFrames entries plus the element size (the
/// element size alone for 0 frames).
uint32_t MOXTModelKIVGetAnimArraySize(const uint32_t* indices, uint32_t numFrames, uint32_t elementSize);

/// Floats stored for one key channel when a scene is written or copied: the element
/// size for a channel that is not animated, otherwise the animated array size
/// worked out in 64 bits.
uint64_t MOXTModelKIVKeyFloatCount(const uint32_t* indices, uint32_t numFrames, bool animated,
                                   uint32_t elementSize);
