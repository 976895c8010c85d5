#pragma once

#include "engine/KIVEnums.h"
#include "toolkit/MOXTDataType.h"
#include "toolkit/MOXTString.h"

#include <cstdint>

/** One vertex data type of KIV files as the GL takes it. */
struct SOGLDataType
{
    EMOXTDataType kivType;
    uint32_t glType;
    bool normalised;
    /** GL components per stored component (4 for packed colours). */
    uint32_t componentsPerStored;
};

/** GL helpers of the effects and textures: KIV values to GL constants, uniform sizes, the
 *  separate-blend entry points and the error queue. The GL functions need a current context. */
namespace OGLUtils
{

/** The KIV vertex data types the GL can read, with their GL form. */
extern const SOGLDataType c_pDataTypes[15];

/** "GL_NO_ERROR", "GL_INVALID_ENUM" ... or "UNKNOWN ERROR: <code>". */
CMOXTString GetGLErrorString(uint32_t code);

/** Empties the GL error queue; label names the calling place. */
void PrintGLErrors(const CMOXTString& label);

void glBlendFuncSeparate(uint32_t srcRGB, uint32_t dstRGB, uint32_t srcAlpha, uint32_t dstAlpha);
void glBlendEquationSeparate(uint32_t modeRGB, uint32_t modeAlpha);
void glBlendColor(float red, float green, float blue, float alpha);

/** The GL blend equation of a KIV blend operation; 0 for an unknown value. */
uint32_t ConvertBendOpToGL(EKIVBlendOp op);
/** The GL blend factor of a KIV blend function; 0 (GL_ZERO) for the blend-factor functions and
 *  unknown values. */
uint32_t ConvertBendFuncToGL(EKIVBlendFunc func);

/** Columns of c_pDataTypes; 0 for a type without a row. */
uint32_t GetGLenumTypeFromKIVDataType(EMOXTDataType type);
uint32_t GetGLenumNormFromKIVDataType(EMOXTDataType type);
uint32_t GetSizeFromKIVDataType(EMOXTDataType type);

/** Scalar components of a GL uniform type (16 for GL_FLOAT_MAT4); 0 for other types. */
uint32_t UniformTypeSize(uint32_t glType);

} // namespace OGLUtils
