/*
 * Numbers the items of a KIV scene file, so that a reader can tell from a head's tag what the
 * following bytes hold. The values fall into groups by thousands, from file level items at 1000 to
 * the description of a data array at 9000. They are stored in files, so changing one would make
 * existing scenes unreadable.
 */
#pragma once

#include <cstdint>

// Item tags of KIV scene files. Every block and item is closed by its tag with
// bit 31 set and a length of 0.
namespace MOXTKIVTag
{

// The tags stay far below this bit, so opening and closing never collide: Scene, 1001 or 0x3E9,
// closes as 0x800003E9.
const uint32_t EndBit = 0x80000000u;

// 1000 is 0x3E8; stored big-endian as 00 00 03 E8 it decodes here to 0xE8030000. That has bit 31
// set, so testing EndBit alone would take it for a closing tag.
const uint32_t Version = 1000;
const uint32_t Scene = 1001;
const uint32_t Options = 1002;
const uint32_t History = 1003;
/// Tag 1000 as it reads when the file was written in the opposite byte order.
const uint32_t VersionSwapped = 0xE8030000u;

const uint32_t BackgroundColour = 2000;
const uint32_t AmbientColour = 2001;
const uint32_t NumCameras = 2002;
const uint32_t NumLights = 2003;
const uint32_t NumMeshes = 2004;
const uint32_t NumNodes = 2005;
// Mesh nodes come first, then one per light, then one per camera: with 5 mesh nodes and 2 lights,
// node 7 is the first camera's.
const uint32_t NumMeshNodes = 2006;
const uint32_t NumTextures = 2007;
const uint32_t NumMaterials = 2008;
const uint32_t NumFrames = 2009;
const uint32_t Camera = 2010;
const uint32_t Light = 2011;
const uint32_t Mesh = 2012;
const uint32_t Node = 2013;
const uint32_t Texture = 2014;
const uint32_t Material = 2015;
const uint32_t Flags = 2016;
const uint32_t FPS = 2017;
const uint32_t SceneUserData = 2018;

const uint32_t MaterialName = 3000;
const uint32_t DiffuseTexture = 3001;
const uint32_t Opacity = 3002;
const uint32_t Ambient = 3003;
const uint32_t Diffuse = 3004;
const uint32_t Specular = 3005;
const uint32_t Shininess = 3006;
const uint32_t EffectFile = 3007;
const uint32_t EffectName = 3008;
const uint32_t AmbientTexture = 3009; // 3009 .. 3017: the other nine texture indices
const uint32_t RefractionTexture = 3017;
const uint32_t BlendSrcRGB = 3018; // 3018 .. 3023: the six blend values
const uint32_t BlendOpAlpha = 3023;
const uint32_t BlendColour = 3024;
const uint32_t BlendFactor = 3025;
const uint32_t MaterialFlags = 3026;
const uint32_t MaterialUserData = 3027;

const uint32_t TextureName = 4000;

const uint32_t ObjectIndex = 5000;
const uint32_t NodeName = 5001;
const uint32_t MaterialIndex = 5002;
const uint32_t ParentIndex = 5003;
const uint32_t StaticPosition = 5004;
const uint32_t StaticRotation = 5005;
const uint32_t StaticScale = 5006;
const uint32_t Positions = 5007;
const uint32_t Rotations = 5008;
const uint32_t Scales = 5009;
const uint32_t Matrices = 5011;
const uint32_t AnimationFlags = 5012;
// Index entries count floats, not keys: for keys of 3 floats, entry 6 means floats 6 to 8.
const uint32_t PositionIndices = 5013;
const uint32_t RotationIndices = 5014;
const uint32_t ScaleIndices = 5015;
const uint32_t MatrixIndices = 5016;
const uint32_t NodeUserData = 5017;

const uint32_t NumVertices = 6000;
const uint32_t NumFaces = 6001;
const uint32_t NumUVWChannels = 6002;
const uint32_t Faces = 6003;
const uint32_t StripLengths = 6004;
const uint32_t NumStrips = 6005;
const uint32_t Vertex = 6006;
const uint32_t Normals = 6007;
const uint32_t Tangents = 6008;
const uint32_t Binormals = 6009;
const uint32_t UVW = 6010;
const uint32_t VertexColours = 6011;
const uint32_t BoneIndices = 6012;
const uint32_t BoneWeights = 6013;
// With this buffer, vertex channels hold byte offsets into it, so it must precede them; a channel
// already read as its own block fails validation.
const uint32_t Interleaved = 6014;
const uint32_t BatchBones = 6015;
const uint32_t BatchBoneCounts = 6016;
const uint32_t BatchOffsets = 6017;
const uint32_t BatchBoneMax = 6018;
const uint32_t BatchCount = 6019;
const uint32_t UnpackMatrix = 6020;

const uint32_t LightTarget = 7000;
const uint32_t LightColour = 7001;
const uint32_t LightType = 7002;
const uint32_t ConstantAttenuation = 7003;
const uint32_t LinearAttenuation = 7004;
const uint32_t QuadraticAttenuation = 7005;
const uint32_t FalloffAngle = 7006;
const uint32_t FalloffExponent = 7007;

const uint32_t CameraTarget = 8000;
const uint32_t Fov = 8001;
const uint32_t FarPlane = 8002;
const uint32_t NearPlane = 8003;
const uint32_t FovAnimation = 8004;

// Stride must cover type size times components: three 4-byte components need at least 12.
const uint32_t DataType = 9000;
const uint32_t NumComponents = 9001;
const uint32_t Stride = 9002;
const uint32_t Data = 9003;

} // namespace MOXTKIVTag

/// The version string of item 1000, stored with its NUL (11 bytes).
extern const char c_MOXTKIVVersion[11];
