/*
 * Translates KIV data types, blend values and GL codes into the forms OpenGL calls need, and wraps
 * a few blend entry points. The three data-type getters share one row search and each return one
 * column. The conversions need no GL context, while the blend wrappers and PrintGLErrors act on
 * the current one. Numeric conversions answer 0 for a value without a counterpart, so callers must
 * check where 0 matters.
 */
#include "engine/OGLUtils.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace OGLUtils
{

// None, UnsignedInt, DEC3N and Fixed16_16 have no row. A packed colour is one stored component but
// four GL bytes, which the last column expresses: one RGBA component counts as four.
const SOGLDataType c_pDataTypes[15] = {
    {EMOXTDataTypeFloat, GL_FLOAT, false, 1},
    {EMOXTDataTypeInt, GL_INT, false, 1},
    {EMOXTDataTypeUnsignedShort, GL_UNSIGNED_SHORT, false, 1},
    {EMOXTDataTypeRGBA, GL_UNSIGNED_BYTE, true, 4},
    {EMOXTDataTypeARGB, GL_UNSIGNED_BYTE, true, 4},
    {EMOXTDataTypeD3DCOLOR, GL_UNSIGNED_BYTE, true, 4},
    {EMOXTDataTypeUBYTE4, GL_4_BYTES, false, 1},
    {EMOXTDataTypeUnsignedByte, GL_UNSIGNED_BYTE, false, 1},
    {EMOXTDataTypeShort, GL_SHORT, false, 1},
    {EMOXTDataTypeShortNorm, GL_SHORT, true, 1},
    {EMOXTDataTypeByte, GL_BYTE, false, 1},
    {EMOXTDataTypeByteNorm, GL_BYTE, true, 1},
    {EMOXTDataTypeUnsignedByteNorm, GL_UNSIGNED_BYTE, true, 1},
    {EMOXTDataTypeUnsignedShortNorm, GL_UNSIGNED_SHORT, true, 1},
    {EMOXTDataTypeABGR, GL_UNSIGNED_BYTE, true, 4},
};

namespace
{

// The pointer refers to the static table and stays valid; null means no row, which the getters
// turn into 0.
const SOGLDataType* FindDataType(EMOXTDataType type)
{
    for (const SOGLDataType& row : c_pDataTypes)
        if (row.kivType == type)
            return &row;
    return nullptr;
}

} // namespace

CMOXTString GetGLErrorString(uint32_t code)
{
    switch (code)
    {
    case GL_NO_ERROR:
        return "GL_NO_ERROR";
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
        // The code is printed in decimal: 0x0507 becomes "UNKNOWN ERROR: 1287".
        return ("UNKNOWN ERROR: " + std::to_string(static_cast<int>(code))).c_str();
    }
}

void PrintGLErrors(const CMOXTString& label)
{
    (void)label;
    // A lost context can report the same error for ever; the queue never holds more than a
    // few distinct flags, so a bounded loop empties it.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

// The leading :: in the body selects the GL function; without it the call would find this wrapper
// and recurse without end. The same holds for the two wrappers below.
void glBlendFuncSeparate(uint32_t srcRGB, uint32_t dstRGB, uint32_t srcAlpha, uint32_t dstAlpha)
{
    ::glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
}

void glBlendEquationSeparate(uint32_t modeRGB, uint32_t modeAlpha)
{
    ::glBlendEquationSeparate(modeRGB, modeAlpha);
}

// Sets the constant colour that the CONSTANT_COLOR and CONSTANT_ALPHA factors and their
// complements read.
void glBlendColor(float red, float green, float blue, float alpha)
{
    ::glBlendColor(red, green, blue, alpha);
}

uint32_t ConvertBendOpToGL(EKIVBlendOp op)
{
    switch (op)
    {
    // These enumerators already carry GL values and pass through; the switch only filters out
    // other numbers.
    case EKIVBlendOpAdd:
    case EKIVBlendOpMin:
    case EKIVBlendOpMax:
    case EKIVBlendOpSubtract:
    case EKIVBlendOpReverseSubtract:
        return op;
    default:
        return 0;
    }
}

uint32_t ConvertBendFuncToGL(EKIVBlendFunc func)
{
    const uint32_t v = func;
    // ONE and the two contiguous ranges 0x300 to 0x308 and 0x8001 to 0x8004 pass unchanged, so
    // 0x302 stays 0x302. The values 2 and 3 lie in neither range and become GL_ZERO, since GL has
    // no such factors.
    if (v == EKIVBlendFuncOne || (v >= EKIVBlendFuncSrcColor && v <= EKIVBlendFuncSrcAlphaSaturate) ||
        (v >= EKIVBlendFuncConstantColor && v <= EKIVBlendFuncOneMinusConstantAlpha))
        return v;
    return GL_ZERO;
}

uint32_t GetGLenumTypeFromKIVDataType(EMOXTDataType type)
{
    const SOGLDataType* row = FindDataType(type);
    return row ? row->glType : 0;
}

uint32_t GetGLenumNormFromKIVDataType(EMOXTDataType type)
{
    const SOGLDataType* row = FindDataType(type);
    // A type without a row and a type that is not normalised both give 0; the GL type getter tells
    // them apart.
    return row && row->normalised ? 1 : 0;
}

uint32_t GetSizeFromKIVDataType(EMOXTDataType type)
{
    const SOGLDataType* row = FindDataType(type);
    return row ? row->componentsPerStored : 0;
}

uint32_t UniformTypeSize(uint32_t glType)
{
    switch (glType)
    {
    case GL_INT:
    case GL_FLOAT:
    case GL_BOOL:
    // A sampler is set through a single integer, its texture unit.
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE:
        return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
        return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
        return 3;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
    // Matrices count all their elements: 2 x 2 = 4, 3 x 3 = 9.
    case GL_FLOAT_MAT2:
        return 4;
    case GL_FLOAT_MAT3:
        return 9;
    case GL_FLOAT_MAT4:
        return 16;
    default:
        return 0;
    }
}

} // namespace OGLUtils
