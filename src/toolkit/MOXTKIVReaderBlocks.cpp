/*
 * Reads the camera, light, texture, material and node blocks of a scene. Each reader gives
 * ReadItems a lambda that maps a tag to the field it fills, and ReadItems calls it until the
 * block's end marker. Items may come in any order, and unknown tags are skipped by their length.
 * Array lengths go to the caller's bookkeeping, because the records don't hold them. Nodes need a
 * second step after the end marker, which turns older static values into key arrays.
 */
#include "toolkit/MOXTKIVReaderDetail.h"
#include "toolkit/MOXTKIVTags.h"

#include <cstdlib>
#include <cstring>

namespace kivread
{

namespace
{

// Keeps the bit pattern, so the stored word 0xFFFFFFFF becomes -1, the value ReadMaterial presets
// for its textures. On failure v is left untouched.
bool ReadI32(CSource& src, uint32_t length, int32_t& v)
{
    uint32_t u;
    if (!ReadFixedU32(src, length, u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool ReadF32(CSource& src, uint32_t length, float& v)
{
    return ReadFixedFloats(src, length, &v, 1);
}

} // namespace

bool ReadCamera(SKIVCamera& camera, CSource& src, uint64_t& fovCount)
{
    // ReadWordArray passes the field's present value on to ReadWords, so it has to be null or a
    // real block before the first item is read.
    camera.fovAnimation = nullptr;
    auto item = [&](uint32_t tag, uint32_t length)
    {
        switch (tag)
        {
        case MOXTKIVTag::CameraTarget:
            return ReadI32(src, length, camera.targetNodeIndex);
        case MOXTKIVTag::Fov:
            return ReadF32(src, length, camera.fov);
        case MOXTKIVTag::FarPlane:
            return ReadF32(src, length, camera.farPlane);
        case MOXTKIVTag::NearPlane:
            return ReadF32(src, length, camera.nearPlane);
        case MOXTKIVTag::FovAnimation:
            return ReadWordArray(src, length, camera.fovAnimation, fovCount);
        default:
            return src.Skip(length);
        }
    };
    return ReadItems(src, MOXTKIVTag::Camera | MOXTKIVTag::EndBit, item);
}

// Sets no defaults: a field whose item is missing keeps what the record held, which is zero for a
// record fresh from GrowFor.
bool ReadLight(SKIVLight& light, CSource& src)
{
    auto item = [&](uint32_t tag, uint32_t length)
    {
        switch (tag)
        {
        case MOXTKIVTag::LightTarget:
            return ReadI32(src, length, light.targetNodeIndex);
        case MOXTKIVTag::LightColour:
            return ReadFixedFloats(src, length, light.colour, 3);
        case MOXTKIVTag::LightType:
            return ReadFixedU32(src, length, light.lightType);
        case MOXTKIVTag::ConstantAttenuation:
            return ReadF32(src, length, light.constantAttenuation);
        case MOXTKIVTag::LinearAttenuation:
            return ReadF32(src, length, light.linearAttenuation);
        case MOXTKIVTag::QuadraticAttenuation:
            return ReadF32(src, length, light.quadraticAttenuation);
        case MOXTKIVTag::FalloffAngle:
            return ReadF32(src, length, light.falloffAngle);
        case MOXTKIVTag::FalloffExponent:
            return ReadF32(src, length, light.falloffExponent);
        default:
            return src.Skip(length);
        }
    };
    return ReadItems(src, MOXTKIVTag::Light | MOXTKIVTag::EndBit, item);
}

// The name stays null when its item is missing and is null for an item of length 0, so code that
// uses it has to allow for that.
bool ReadTexture(SKIVTexture& texture, CSource& src)
{
    auto item = [&](uint32_t tag, uint32_t length)
    {
        if (tag == MOXTKIVTag::TextureName)
            return ReadString(src, length, texture.name);
        return src.Skip(length);
    };
    return ReadItems(src, MOXTKIVTag::Texture | MOXTKIVTag::EndBit, item);
}

bool ReadMaterial(SKIVMaterial& m, CSource& src)
{
    // The order has to match the tags from AmbientTexture to RefractionTexture, because the lambda
    // indexes by difference: AmbientTexture + 3 fills bumpTexture. The diffuse texture isn't in
    // this table and has its own case below.
    int32_t* const textures[] = {&m.ambientTexture, &m.specularColourTexture, &m.specularLevelTexture,
                                 &m.bumpTexture,    &m.emissiveTexture,       &m.glossinessTexture,
                                 &m.opacityTexture, &m.reflectionTexture,     &m.refractionTexture};
    // Same scheme, counted from BlendSrcRGB: a tag 2 above it fills blendDstRGB. Changing the
    // order here would silently swap blend settings.
    uint32_t* const blend[] = {&m.blendSrcRGB,   &m.blendSrcAlpha, &m.blendDstRGB,
                               &m.blendDstAlpha, &m.blendOpRGB,    &m.blendOpAlpha};

    // The defaults are set before any item is read, so the items overwrite them. Texture indices
    // need -1 because the 0 of a cleared record would name the first texture.
    m.diffuseTexture = -1;
    for (int32_t* t : textures)
        *t = -1;
    // A material without blend items ends up with these values; the cleared record would have left
    // the source factors and both operations at 0.
    m.blendSrcRGB = m.blendSrcAlpha = 1;
    m.blendDstRGB = m.blendDstAlpha = 0;
    m.blendOpRGB = m.blendOpAlpha = 0x8006;
    std::memset(m.blendColour, 0, sizeof(m.blendColour));
    std::memset(m.blendFactor, 0, sizeof(m.blendFactor));
    m.flags = 0;

    auto item = [&](uint32_t tag, uint32_t length)
    {
        if (tag >= MOXTKIVTag::AmbientTexture && tag <= MOXTKIVTag::RefractionTexture)
            return ReadI32(src, length, *textures[tag - MOXTKIVTag::AmbientTexture]);
        if (tag >= MOXTKIVTag::BlendSrcRGB && tag <= MOXTKIVTag::BlendOpAlpha)
            return ReadFixedU32(src, length, *blend[tag - MOXTKIVTag::BlendSrcRGB]);
        switch (tag)
        {
        case MOXTKIVTag::MaterialName:
            return ReadString(src, length, m.name);
        case MOXTKIVTag::DiffuseTexture:
            return ReadI32(src, length, m.diffuseTexture);
        case MOXTKIVTag::Opacity:
            return ReadF32(src, length, m.opacity);
        case MOXTKIVTag::Ambient:
            return ReadFixedFloats(src, length, m.ambient, 3);
        case MOXTKIVTag::Diffuse:
            return ReadFixedFloats(src, length, m.diffuse, 3);
        case MOXTKIVTag::Specular:
            return ReadFixedFloats(src, length, m.specular, 3);
        case MOXTKIVTag::Shininess:
            return ReadF32(src, length, m.shininess);
        case MOXTKIVTag::EffectFile:
            return ReadString(src, length, m.effectFile);
        case MOXTKIVTag::EffectName:
            return ReadString(src, length, m.effectName);
        case MOXTKIVTag::BlendColour:
            return ReadFixedFloats(src, length, m.blendColour, 4);
        case MOXTKIVTag::BlendFactor:
            return ReadFixedFloats(src, length, m.blendFactor, 4);
        case MOXTKIVTag::MaterialFlags:
            return ReadFixedU32(src, length, m.flags);
        case MOXTKIVTag::MaterialUserData:
            return ReadUserData(src, length, m.userData, m.userDataSize);
        default:
            return src.Skip(length);
        }
    };
    return ReadItems(src, MOXTKIVTag::Material | MOXTKIVTag::EndBit, item);
}

namespace
{

// Older files give a channel a static value; it becomes a one-key array holding
// that value, while a channel with keys of its own is marked animated instead.
bool StaticKeyOrAnimated(float*& keys, uint64_t& count, uint32_t& animationFlags, uint32_t animatedFlag,
                         const float* value, uint32_t n, uint32_t size)
{
    // Keys are non-null when the block had a key item with at least one word. The static value is
    // then dropped and the flag alone records the animation.
    if (keys)
    {
        animationFlags |= animatedFlag;
        return true;
    }
    // A key may have more floats than the static value, so n must not exceed size and the rest
    // stay 0. For instance, 3 values in a key of 7 floats leave the last 4 at 0.
    float* p = static_cast<float*>(std::calloc(size, sizeof(float)));
    if (!p)
        return false;
    std::memcpy(p, value, n * sizeof(float));
    keys = p;
    // Counted in floats, as ReadWordArray does for keys read from the data, so later checks see
    // the same unit either way.
    count = size;
    return true;
}

} // namespace

bool ReadNode(SKIVNode& node, CSource& src, SNodeInfo& info)
{
    node.userData = nullptr;
    node.userDataSize = 0;
    // These values leave a node unchanged: no offset, the identity quaternion and a scale of 1.
    // When a block has just one of the static items, the other two channels get keys from these
    // defaults.
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    bool olderTags = false;

    auto item = [&](uint32_t tag, uint32_t length)
    {
        switch (tag)
        {
        case MOXTKIVTag::ObjectIndex:
            return ReadI32(src, length, node.objectIndex);
        case MOXTKIVTag::NodeName:
            return ReadString(src, length, node.name);
        case MOXTKIVTag::MaterialIndex:
            return ReadI32(src, length, node.materialIndex);
        case MOXTKIVTag::ParentIndex:
            return ReadI32(src, length, node.parentIndex);
        case MOXTKIVTag::StaticPosition:
            // The static value is just kept for now, because keys for the same channel may still
            // follow in the block. Which of the two counts is decided after the end marker.
            olderTags = true;
            return ReadFixedFloats(src, length, position, 3);
        case MOXTKIVTag::StaticRotation:
            olderTags = true;
            return ReadFixedFloats(src, length, rotation, 4);
        case MOXTKIVTag::StaticScale:
            olderTags = true;
            return ReadFixedFloats(src, length, scale, 3);
        case MOXTKIVTag::Positions:
            // Slots 0 to 3 of keyFloats and indexCount both stand for position, rotation, scale
            // and matrix; the conversion below relies on the first three.
            return ReadWordArray(src, length, node.positions, info.keyFloats[0]);
        case MOXTKIVTag::Rotations:
            return ReadWordArray(src, length, node.rotations, info.keyFloats[1]);
        case MOXTKIVTag::Scales:
            return ReadWordArray(src, length, node.scales, info.keyFloats[2]);
        case MOXTKIVTag::Matrices:
            return ReadWordArray(src, length, node.matrices, info.keyFloats[3]);
        case MOXTKIVTag::AnimationFlags:
            return ReadFixedU32(src, length, node.animationFlags);
        case MOXTKIVTag::PositionIndices:
            return ReadWordArray(src, length, node.positionIndices, info.indexCount[0]);
        case MOXTKIVTag::RotationIndices:
            return ReadWordArray(src, length, node.rotationIndices, info.indexCount[1]);
        case MOXTKIVTag::ScaleIndices:
            return ReadWordArray(src, length, node.scaleIndices, info.indexCount[2]);
        case MOXTKIVTag::MatrixIndices:
            return ReadWordArray(src, length, node.matrixIndices, info.indexCount[3]);
        case MOXTKIVTag::NodeUserData:
            return ReadUserData(src, length, node.userData, node.userDataSize);
        default: // 5010 and unknown tags
            return src.Skip(length);
        }
    };
    const bool complete = ReadItems(src, MOXTKIVTag::Node | MOXTKIVTag::EndBit, item);
    // Without a static item the node stays as read: a channel with no keys keeps its null pointer,
    // and animationFlags isn't touched.
    if (!complete || !olderTags)
        return complete;
    uint32_t& flags = node.animationFlags;
    // A node with position keys and a static rotation gets the position flag, a one-key rotation
    // array and a one-key scale of 1, 1, 1. The flags are added to those of an AnimationFlags
    // item, wherever it stood in the block. If an allocation fails, arrays made before it stay in
    // the node for the scene's clean-up to free.
    return StaticKeyOrAnimated(node.positions, info.keyFloats[0], flags, MOXTKIVAnimPosition, position, 3,
                               MOXTKIVPositionKeySize) &&
           StaticKeyOrAnimated(node.rotations, info.keyFloats[1], flags, MOXTKIVAnimRotation, rotation, 4,
                               MOXTKIVRotationKeySize) &&
           StaticKeyOrAnimated(node.scales, info.keyFloats[2], flags, MOXTKIVAnimScale, scale, 3,
                               MOXTKIVScaleKeySize);
}

} // namespace kivread
