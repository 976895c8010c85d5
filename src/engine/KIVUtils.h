#pragma once

#include "engine/EAPIType.h"
#include "engine/KIVEnums.h"
#include "toolkit/MOXTDataType.h"
#include "toolkit/MOXTGeometry.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTVector.h"

#include <cstdint>

class CMOXTModelKIV;

/// The vocabulary of KIV materials and vertex data as the user sees it.
namespace KIVUtils
{

struct SBlendFuncName
{
    EKIVBlendFunc value;
    const char* name;
};

struct SBlendOpName
{
    EKIVBlendOp value;
    const char* name;
};

struct SDataTypeName
{
    EMOXTDataType value;
    const char* name;
    uint32_t size;
};

struct SLightTypeName
{
    EKIVLightType value;
    const char* name;
};

extern const SBlendFuncName c_pBlendFuncNames[17];
extern const SBlendOpName c_pBlendOpNames[5];
extern const SDataTypeName c_pDataTypeNames[19];
extern const SLightTypeName c_pLightTypeNames[3];

// The blend functions and operations each API offers, in the order the material
// dialog shows them; an index into a list selects the value.
extern const EKIVBlendFunc c_pSrcBlendFuncsOGLES2[13];
extern const EKIVBlendFunc c_pSrcBlendFuncsDX10[15];
extern const EKIVBlendFunc c_pDestBlendFuncsOGLES2[12];
extern const EKIVBlendFunc c_pDestBlendFuncsDX10[14];
extern const EKIVBlendOp c_pBlendOpsDX10[5];

unsigned TotalNumberOfBlendFuncs();
unsigned TotalNumberOfBlendOps();

/// Lengths of the per-API lists; 0 for an API value above 5.
unsigned NumberOfSrcBlendFuncs(EAPIType api);
unsigned NumberOfDestBlendFuncs(EAPIType api);
unsigned NumberOfBlendOps(EAPIType api);

/// Entry at index of the API's list; ZERO for an API value above 5 or an index past the list.
EKIVBlendFunc GetSrcBlendFunc(unsigned index, EAPIType api);
EKIVBlendFunc GetDestBlendFunc(unsigned index, EAPIType api);
/// Entry of the OGL/DX list for API values 3 to 5; ADD for the others and for an
/// index past the list.
EKIVBlendOp GetBlendOp(unsigned index, EAPIType api);

// Display names and back; names match whole and case-sensitively. An unknown name
// gives the first entry's value (ADD for operations), an unknown value an empty text.
EKIVBlendFunc GetEnumFromStringBlendFunc(const CMOXTString& name);
CMOXTString GetStringFromEnumBlendFunc(EKIVBlendFunc value);
EKIVBlendOp GetEnumFromStringBlendOp(const CMOXTString& name);
CMOXTString GetStringFromEnumBlendOp(EKIVBlendOp value);

unsigned GetNumberOfDataTypes();
EMOXTDataType GetEnumFromStringDataType(const CMOXTString& name);
CMOXTString GetStringFromEnumDataType(EMOXTDataType value);

unsigned GetNumberOfLightTypes();
EKIVLightType GetEnumFromStringLightType(const CMOXTString& name);
CMOXTString GetStringFromEnumLightType(EKIVLightType value);

/// Each of the 8 corners transformed as a point by m.
void BoundingBoxTransform(MOXTBOUNDINGBOX_TAG& out, const MOXTBOUNDINGBOX_TAG& in, const MOXTMat4& m);
/// Mean of the 8 corners.
MOXTVec3 BoundingBoxCentre(const MOXTBOUNDINGBOX_TAG& box);
/// Distance from the mean of the corners to the first corner.
float BoundingBoxRadius(const MOXTBOUNDINGBOX_TAG& box);

/**
 * Negates x, y and z of every rotation key of every node (w unchanged), then
 * flushes the model's caches. Applying it twice restores the scene; the scene model
 * uses it for files of coordinate system 1.
 */
void InvertQuaternions(CMOXTModelKIV* model);

} // namespace KIVUtils
