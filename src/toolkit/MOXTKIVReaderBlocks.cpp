#include "toolkit/MOXTKIVReaderDetail.h"
#include "toolkit/MOXTKIVTags.h"

#include <cstdlib>
#include <cstring>

namespace kivread
{

namespace
{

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
    camera.fovAnimation = nullptr;
    for (;;)
    {
        uint32_t tag, length;
        if (!src.ReadMarker(tag, length))
            return false;
        bool ok = true;
        switch (tag)
        {
        case MOXTKIVTag::Camera | MOXTKIVTag::EndBit:
            return true;
        case MOXTKIVTag::CameraTarget:
            ok = ReadI32(src, length, camera.targetNodeIndex);
            break;
        case MOXTKIVTag::Fov:
            ok = ReadF32(src, length, camera.fov);
            break;
        case MOXTKIVTag::FarPlane:
            ok = ReadF32(src, length, camera.farPlane);
            break;
        case MOXTKIVTag::NearPlane:
            ok = ReadF32(src, length, camera.nearPlane);
            break;
        case MOXTKIVTag::FovAnimation:
            ok = ReadWordArray(src, length, camera.fovAnimation, fovCount);
            break;
        default:
            ok = src.Skip(length);
            break;
        }
        if (!ok)
            return false;
    }
}

bool ReadLight(SKIVLight& light, CSource& src)
{
    for (;;)
    {
        uint32_t tag, length;
        if (!src.ReadMarker(tag, length))
            return false;
        bool ok = true;
        switch (tag)
        {
        case MOXTKIVTag::Light | MOXTKIVTag::EndBit:
            return true;
        case MOXTKIVTag::LightTarget:
            ok = ReadI32(src, length, light.targetNodeIndex);
            break;
        case MOXTKIVTag::LightColour:
            ok = ReadFixedFloats(src, length, light.colour, 3);
            break;
        case MOXTKIVTag::LightType:
            ok = ReadFixedU32(src, length, light.lightType);
            break;
        case MOXTKIVTag::ConstantAttenuation:
            ok = ReadF32(src, length, light.constantAttenuation);
            break;
        case MOXTKIVTag::LinearAttenuation:
            ok = ReadF32(src, length, light.linearAttenuation);
            break;
        case MOXTKIVTag::QuadraticAttenuation:
            ok = ReadF32(src, length, light.quadraticAttenuation);
            break;
        case MOXTKIVTag::FalloffAngle:
            ok = ReadF32(src, length, light.falloffAngle);
            break;
        case MOXTKIVTag::FalloffExponent:
            ok = ReadF32(src, length, light.falloffExponent);
            break;
        default:
            ok = src.Skip(length);
            break;
        }
        if (!ok)
            return false;
    }
}

bool ReadTexture(SKIVTexture& texture, CSource& src)
{
    for (;;)
    {
        uint32_t tag, length;
        if (!src.ReadMarker(tag, length))
            return false;
        bool ok = true;
        if (tag == (MOXTKIVTag::Texture | MOXTKIVTag::EndBit))
            return true;
        if (tag == MOXTKIVTag::TextureName)
            ok = ReadString(src, length, texture.name);
        else
            ok = src.Skip(length);
        if (!ok)
            return false;
    }
}

bool ReadMaterial(SKIVMaterial& m, CSource& src)
{
    int32_t* const textures[] = {&m.ambientTexture, &m.specularColourTexture, &m.specularLevelTexture,
                                 &m.bumpTexture,    &m.emissiveTexture,       &m.glossinessTexture,
                                 &m.opacityTexture, &m.reflectionTexture,     &m.refractionTexture};
    uint32_t* const blend[] = {&m.blendSrcRGB,   &m.blendSrcAlpha, &m.blendDstRGB,
                               &m.blendDstAlpha, &m.blendOpRGB,    &m.blendOpAlpha};

    m.diffuseTexture = -1;
    for (int32_t* t : textures)
        *t = -1;
    m.blendSrcRGB = m.blendSrcAlpha = 1;
    m.blendDstRGB = m.blendDstAlpha = 0;
    m.blendOpRGB = m.blendOpAlpha = 0x8006;
    std::memset(m.blendColour, 0, sizeof(m.blendColour));
    std::memset(m.blendFactor, 0, sizeof(m.blendFactor));
    m.flags = 0;

    for (;;)
    {
        uint32_t tag, length;
        if (!src.ReadMarker(tag, length))
            return false;
        bool ok = true;
        if (tag == (MOXTKIVTag::Material | MOXTKIVTag::EndBit))
            return true;
        if (tag >= MOXTKIVTag::AmbientTexture && tag <= MOXTKIVTag::RefractionTexture)
            ok = ReadI32(src, length, *textures[tag - MOXTKIVTag::AmbientTexture]);
        else if (tag >= MOXTKIVTag::BlendSrcRGB && tag <= MOXTKIVTag::BlendOpAlpha)
            ok = ReadFixedU32(src, length, *blend[tag - MOXTKIVTag::BlendSrcRGB]);
        else
        {
            switch (tag)
            {
            case MOXTKIVTag::MaterialName:
                ok = ReadString(src, length, m.name);
                break;
            case MOXTKIVTag::DiffuseTexture:
                ok = ReadI32(src, length, m.diffuseTexture);
                break;
            case MOXTKIVTag::Opacity:
                ok = ReadF32(src, length, m.opacity);
                break;
            case MOXTKIVTag::Ambient:
                ok = ReadFixedFloats(src, length, m.ambient, 3);
                break;
            case MOXTKIVTag::Diffuse:
                ok = ReadFixedFloats(src, length, m.diffuse, 3);
                break;
            case MOXTKIVTag::Specular:
                ok = ReadFixedFloats(src, length, m.specular, 3);
                break;
            case MOXTKIVTag::Shininess:
                ok = ReadF32(src, length, m.shininess);
                break;
            case MOXTKIVTag::EffectFile:
                ok = ReadString(src, length, m.effectFile);
                break;
            case MOXTKIVTag::EffectName:
                ok = ReadString(src, length, m.effectName);
                break;
            case MOXTKIVTag::BlendColour:
                ok = ReadFixedFloats(src, length, m.blendColour, 4);
                break;
            case MOXTKIVTag::BlendFactor:
                ok = ReadFixedFloats(src, length, m.blendFactor, 4);
                break;
            case MOXTKIVTag::MaterialFlags:
                ok = ReadFixedU32(src, length, m.flags);
                break;
            case MOXTKIVTag::MaterialUserData:
                ok = ReadUserData(src, length, m.userData, m.userDataSize);
                break;
            default:
                ok = src.Skip(length);
                break;
            }
        }
        if (!ok)
            return false;
    }
}

namespace
{

// Gives a channel that had no key array of its own a one-key array holding the
// static value of the older tags.
bool StaticKey(float*& keys, uint64_t& count, const float* value, uint32_t n, uint32_t size)
{
    float* p = static_cast<float*>(std::calloc(size, sizeof(float)));
    if (!p)
        return false;
    std::memcpy(p, value, n * sizeof(float));
    keys = p;
    count = size;
    return true;
}

} // namespace

bool ReadNode(SKIVNode& node, CSource& src, SNodeInfo& info)
{
    node.userData = nullptr;
    node.userDataSize = 0;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    bool olderTags = false;

    for (;;)
    {
        uint32_t tag, length;
        if (!src.ReadMarker(tag, length))
            return false;
        bool ok = true;
        switch (tag)
        {
        case MOXTKIVTag::Node | MOXTKIVTag::EndBit:
            if (olderTags)
            {
                // Older files give static values; a channel with keys of its own is
                // marked animated instead.
                if (node.positions)
                    node.animationFlags |= MOXTKIVAnimPosition;
                else if (!StaticKey(node.positions, info.keyFloats[0], position, 3, MOXTKIVPositionKeySize))
                    return false;
                if (node.rotations)
                    node.animationFlags |= MOXTKIVAnimRotation;
                else if (!StaticKey(node.rotations, info.keyFloats[1], rotation, 4, MOXTKIVRotationKeySize))
                    return false;
                if (node.scales)
                    node.animationFlags |= MOXTKIVAnimScale;
                else if (!StaticKey(node.scales, info.keyFloats[2], scale, 3, MOXTKIVScaleKeySize))
                    return false;
            }
            return true;
        case MOXTKIVTag::ObjectIndex:
            ok = ReadI32(src, length, node.objectIndex);
            break;
        case MOXTKIVTag::NodeName:
            ok = ReadString(src, length, node.name);
            break;
        case MOXTKIVTag::MaterialIndex:
            ok = ReadI32(src, length, node.materialIndex);
            break;
        case MOXTKIVTag::ParentIndex:
            ok = ReadI32(src, length, node.parentIndex);
            break;
        case MOXTKIVTag::StaticPosition:
            ok = ReadFixedFloats(src, length, position, 3);
            olderTags = true;
            break;
        case MOXTKIVTag::StaticRotation:
            ok = ReadFixedFloats(src, length, rotation, 4);
            olderTags = true;
            break;
        case MOXTKIVTag::StaticScale:
            ok = ReadFixedFloats(src, length, scale, 3);
            olderTags = true;
            break;
        case MOXTKIVTag::Positions:
            ok = ReadWordArray(src, length, node.positions, info.keyFloats[0]);
            break;
        case MOXTKIVTag::Rotations:
            ok = ReadWordArray(src, length, node.rotations, info.keyFloats[1]);
            break;
        case MOXTKIVTag::Scales:
            ok = ReadWordArray(src, length, node.scales, info.keyFloats[2]);
            break;
        case MOXTKIVTag::Matrices:
            ok = ReadWordArray(src, length, node.matrices, info.keyFloats[3]);
            break;
        case MOXTKIVTag::AnimationFlags:
            ok = ReadFixedU32(src, length, node.animationFlags);
            break;
        case MOXTKIVTag::PositionIndices:
            ok = ReadWordArray(src, length, node.positionIndices, info.indexCount[0]);
            break;
        case MOXTKIVTag::RotationIndices:
            ok = ReadWordArray(src, length, node.rotationIndices, info.indexCount[1]);
            break;
        case MOXTKIVTag::ScaleIndices:
            ok = ReadWordArray(src, length, node.scaleIndices, info.indexCount[2]);
            break;
        case MOXTKIVTag::MatrixIndices:
            ok = ReadWordArray(src, length, node.matrixIndices, info.indexCount[3]);
            break;
        case MOXTKIVTag::NodeUserData:
            ok = ReadUserData(src, length, node.userData, node.userDataSize);
            break;
        default: // 5010 and unknown tags
            ok = src.Skip(length);
            break;
        }
        if (!ok)
            return false;
    }
}

} // namespace kivread
