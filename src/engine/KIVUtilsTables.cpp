/*
 * Holds the constant tables behind the KIVUtils lookups: display names paired with enum values,
 * and the per-API lists of blend choices. The name tables are searched from the top in both
 * directions, so values and names must stay unique within a table. The per-API lists are read by
 * index, which makes their order part of the interface. The header has to be included, since its
 * extern declarations give these const arrays the external linkage they would otherwise lack.
 */
#include "engine/KIVUtils.h"

namespace KIVUtils
{

// Contains every EKIVBlendFunc enumerator, though no single API list offers all 17. The bound must
// change together with the header's; rows missing below the bound would be zero-filled and put a
// null name into the text search.
const SBlendFuncName c_pBlendFuncNames[17] = {
    {EKIVBlendFuncZero, "ZERO"},
    {EKIVBlendFuncOne, "ONE"},
    {EKIVBlendFuncBlendFactor, "BLEND_FACTOR"},
    {EKIVBlendFuncOneMinusBlendFactor, "ONE_MINUS_BLEND_FACTOR"},
    {EKIVBlendFuncSrcColor, "SRC_COLOR"},
    {EKIVBlendFuncOneMinusSrcColor, "ONE_MINUS_SRC_COLOR"},
    {EKIVBlendFuncSrcAlpha, "SRC_ALPHA"},
    {EKIVBlendFuncOneMinusSrcAlpha, "ONE_MINUS_SRC_ALPHA"},
    {EKIVBlendFuncDstAlpha, "DST_ALPHA"},
    {EKIVBlendFuncOneMinusDstAlpha, "ONE_MINUS_DST_ALPHA"},
    {EKIVBlendFuncDstColor, "DST_COLOR"},
    {EKIVBlendFuncOneMinusDstColor, "ONE_MINUS_DST_COLOR"},
    {EKIVBlendFuncSrcAlphaSaturate, "SRC_ALPHA_SATURATE"},
    {EKIVBlendFuncConstantColor, "CONSTANT_COLOR"},
    {EKIVBlendFuncOneMinusConstantColor, "ONE_MINUS_CONSTANT_COLOR"},
    {EKIVBlendFuncConstantAlpha, "CONSTANT_ALPHA"},
    {EKIVBlendFuncOneMinusConstantAlpha, "ONE_MINUS_CONSTANT_ALPHA"},
};

// The rows stand in the same order as c_pBlendOpsDX10, so an index means the same operation in
// both.
const SBlendOpName c_pBlendOpNames[5] = {
    {EKIVBlendOpAdd, "ADD"},
    {EKIVBlendOpMin, "MIN"},
    {EKIVBlendOpMax, "MAX"},
    {EKIVBlendOpSubtract, "SUBTRACT"},
    {EKIVBlendOpReverseSubtract, "REVERSE_SUBTRACT"},
};

// DEC3N's size is 0 here, unlike its stored unit size; nothing reads this column.
const SDataTypeName c_pDataTypeNames[19] = {
    {EMOXTDataTypeNone, "None", 0},
    {EMOXTDataTypeFloat, "Float", 4},
    {EMOXTDataTypeInt, "Int", 4},
    {EMOXTDataTypeUnsignedInt, "UnsignedInt", 4},
    {EMOXTDataTypeUnsignedShort, "UnsignedShort", 2},
    {EMOXTDataTypeRGBA, "RGBA", 4},
    {EMOXTDataTypeARGB, "ARGB", 4},
    {EMOXTDataTypeD3DCOLOR, "D3DCOLOR", 4},
    {EMOXTDataTypeUBYTE4, "UBYTE4", 4},
    {EMOXTDataTypeDEC3N, "DEC3N", 0},
    {EMOXTDataTypeFixed16_16, "Fixed16_16", 4},
    {EMOXTDataTypeUnsignedByte, "UnsignedByte", 1},
    {EMOXTDataTypeShort, "Short", 2},
    {EMOXTDataTypeShortNorm, "ShortNorm", 2},
    {EMOXTDataTypeByte, "Byte", 1},
    {EMOXTDataTypeByteNorm, "ByteNorm", 1},
    {EMOXTDataTypeUnsignedByteNorm, "UnsignedByteNorm", 1},
    {EMOXTDataTypeUnsignedShortNorm, "UnsignedShortNorm", 2},
    {EMOXTDataTypeABGR, "ABGR", 4},
};

// The row order follows the enum values 0 to 2, so a row's index equals its light type.
const SLightTypeName c_pLightTypeNames[3] = {
    {EKIVLightTypePoint, "Point"},
    {EKIVLightTypeDirectional, "Directional"},
    {EKIVLightTypeSpot, "Spot"},
};

// Leaves out SRC_COLOR with its complement and the two blend-factor entries: 17 - 2 - 2 = 13.
const EKIVBlendFunc c_pSrcBlendFuncsOGLES2[13] = {
    EKIVBlendFuncZero,
    EKIVBlendFuncOne,
    EKIVBlendFuncSrcAlpha,
    EKIVBlendFuncOneMinusSrcAlpha,
    EKIVBlendFuncDstAlpha,
    EKIVBlendFuncOneMinusDstAlpha,
    EKIVBlendFuncDstColor,
    EKIVBlendFuncOneMinusDstColor,
    EKIVBlendFuncSrcAlphaSaturate,
    EKIVBlendFuncConstantColor,
    EKIVBlendFuncOneMinusConstantColor,
    EKIVBlendFuncConstantAlpha,
    EKIVBlendFuncOneMinusConstantAlpha,
};

// The two blend-factor entries sit at 2 and 3 and push the later ones up: SRC_ALPHA is index 2 in
// the OGLES2 list and 4 here. To carry a choice from one API to another, go through the value, not
// the index.
const EKIVBlendFunc c_pSrcBlendFuncsDX10[15] = {
    EKIVBlendFuncZero,
    EKIVBlendFuncOne,
    EKIVBlendFuncBlendFactor,
    EKIVBlendFuncOneMinusBlendFactor,
    EKIVBlendFuncSrcAlpha,
    EKIVBlendFuncOneMinusSrcAlpha,
    EKIVBlendFuncDstAlpha,
    EKIVBlendFuncOneMinusDstAlpha,
    EKIVBlendFuncDstColor,
    EKIVBlendFuncOneMinusDstColor,
    EKIVBlendFuncSrcAlphaSaturate,
    EKIVBlendFuncConstantColor,
    EKIVBlendFuncOneMinusConstantColor,
    EKIVBlendFuncConstantAlpha,
    EKIVBlendFuncOneMinusConstantAlpha,
};

// Leaves out DST_COLOR, its complement, SRC_ALPHA_SATURATE and the blend-factor pair: 17 - 3 - 2 =
// 12. Index 2 is SRC_COLOR here but SRC_ALPHA in the source list, so source and destination
// indices are not interchangeable.
const EKIVBlendFunc c_pDestBlendFuncsOGLES2[12] = {
    EKIVBlendFuncZero,          EKIVBlendFuncOne,
    EKIVBlendFuncSrcColor,      EKIVBlendFuncOneMinusSrcColor,
    EKIVBlendFuncSrcAlpha,      EKIVBlendFuncOneMinusSrcAlpha,
    EKIVBlendFuncDstAlpha,      EKIVBlendFuncOneMinusDstAlpha,
    EKIVBlendFuncConstantColor, EKIVBlendFuncOneMinusConstantColor,
    EKIVBlendFuncConstantAlpha, EKIVBlendFuncOneMinusConstantAlpha,
};

// The blend-factor pair again takes 2 and 3, which moves SRC_COLOR from index 2 to 4.
const EKIVBlendFunc c_pDestBlendFuncsDX10[14] = {
    EKIVBlendFuncZero,          EKIVBlendFuncOne,
    EKIVBlendFuncBlendFactor,   EKIVBlendFuncOneMinusBlendFactor,
    EKIVBlendFuncSrcColor,      EKIVBlendFuncOneMinusSrcColor,
    EKIVBlendFuncSrcAlpha,      EKIVBlendFuncOneMinusSrcAlpha,
    EKIVBlendFuncDstAlpha,      EKIVBlendFuncOneMinusDstAlpha,
    EKIVBlendFuncConstantColor, EKIVBlendFuncOneMinusConstantColor,
    EKIVBlendFuncConstantAlpha, EKIVBlendFuncOneMinusConstantAlpha,
};

// Serves OGL as well as the DX APIs, in spite of its name.
const EKIVBlendOp c_pBlendOpsDX10[5] = {
    EKIVBlendOpAdd, EKIVBlendOpMin, EKIVBlendOpMax, EKIVBlendOpSubtract, EKIVBlendOpReverseSubtract,
};

} // namespace KIVUtils
