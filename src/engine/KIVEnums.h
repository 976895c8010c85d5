#pragma once

#include <cstdint>

/// Blend factors stored in KIV materials: the GL blend-factor constants, except the
/// two blend-factor entries 2 and 3.
enum EKIVBlendFunc : uint32_t
{
    EKIVBlendFuncZero = 0,
    EKIVBlendFuncOne = 1,
    EKIVBlendFuncBlendFactor = 2,
    EKIVBlendFuncOneMinusBlendFactor = 3,
    EKIVBlendFuncSrcColor = 0x300,
    EKIVBlendFuncOneMinusSrcColor = 0x301,
    EKIVBlendFuncSrcAlpha = 0x302,
    EKIVBlendFuncOneMinusSrcAlpha = 0x303,
    EKIVBlendFuncDstAlpha = 0x304,
    EKIVBlendFuncOneMinusDstAlpha = 0x305,
    EKIVBlendFuncDstColor = 0x306,
    EKIVBlendFuncOneMinusDstColor = 0x307,
    EKIVBlendFuncSrcAlphaSaturate = 0x308,
    EKIVBlendFuncConstantColor = 0x8001,
    EKIVBlendFuncOneMinusConstantColor = 0x8002,
    EKIVBlendFuncConstantAlpha = 0x8003,
    EKIVBlendFuncOneMinusConstantAlpha = 0x8004,
};

/// Blend equations stored in KIV materials (the GL constants).
enum EKIVBlendOp : uint32_t
{
    EKIVBlendOpAdd = 0x8006,
    EKIVBlendOpMin = 0x8007,
    EKIVBlendOpMax = 0x8008,
    EKIVBlendOpSubtract = 0x800A,
    EKIVBlendOpReverseSubtract = 0x800B,
};

/// Light types of KIV lights.
enum EKIVLightType : uint32_t
{
    EKIVLightTypePoint = 0,
    EKIVLightTypeDirectional = 1,
    EKIVLightTypeSpot = 2,
};
