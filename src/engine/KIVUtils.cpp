/*
 * Answers lookups over the constant tables declared in the header and offers a few geometry
 * operations on KIV data. The list getters pick a table by API and check the index against that
 * table's length. Names and values convert through two shared linear searches, one per direction.
 * The bounding-box functions work on plain corner arrays, while InvertQuaternions edits a loaded
 * model in place.
 */
#include "engine/KIVUtils.h"

#include "toolkit/MOXTModelKIV.h"

#include <cmath>
#include <cstring>

namespace KIVUtils
{

namespace
{

template <typename T, size_t N> constexpr unsigned Count(const T (&)[N])
{
    return static_cast<unsigned>(N);
}

// Relies on the order of the enumerators: a number cast to EAPIType that lies outside OGLES3 to
// DX10 is refused, which makes the list lengths 0.
bool IsAPI(EAPIType api)
{
    return api >= OGLES3 && api <= DX10;
}

bool IsDXAPI(EAPIType api)
{
    return api == DX9 || api == DX10;
}

// The first row with the same text wins. Row can be any table struct with value and name members;
// none has the type of value, so the default must belong to the same enum.
template <typename Row>
auto ValueOfName(const Row* rows, unsigned n, const CMOXTString& name, decltype(rows->value) none)
{
    for (unsigned i = 0; i < n; ++i)
        if (name == rows[i].name)
            return rows[i].value;
    return none;
}

template <typename Row> CMOXTString NameOfValue(const Row* rows, unsigned n, decltype(rows->value) value)
{
    for (unsigned i = 0; i < n; ++i)
        if (rows[i].value == value)
            return CMOXTString(rows[i].name);
    return CMOXTString();
}

} // namespace

unsigned TotalNumberOfBlendFuncs()
{
    return Count(c_pBlendFuncNames);
}

unsigned TotalNumberOfBlendOps()
{
    return Count(c_pBlendOpNames);
}

unsigned NumberOfSrcBlendFuncs(EAPIType api)
{
    if (!IsAPI(api))
        return 0;
    // Desktop OGL shares the OGLES2 list here; DX9 and DX10 get the longer one with the two
    // blend-factor entries.
    return IsDXAPI(api) ? Count(c_pSrcBlendFuncsDX10) : Count(c_pSrcBlendFuncsOGLES2);
}

unsigned NumberOfDestBlendFuncs(EAPIType api)
{
    if (!IsAPI(api))
        return 0;
    return IsDXAPI(api) ? Count(c_pDestBlendFuncsDX10) : Count(c_pDestBlendFuncsOGLES2);
}

unsigned NumberOfBlendOps(EAPIType api)
{
    if (!IsAPI(api))
        return 0;
    // APIs below OGL offer one operation, which GetBlendOp answers as ADD.
    return api >= OGL ? Count(c_pBlendOpsDX10) : 1;
}

// An index past the list is a caller's mistake; it answers the list's first
// entry rather than reading beyond the table.
EKIVBlendFunc GetSrcBlendFunc(unsigned index, EAPIType api)
{
    if (index >= NumberOfSrcBlendFuncs(api))
        return EKIVBlendFuncZero;
    return IsDXAPI(api) ? c_pSrcBlendFuncsDX10[index] : c_pSrcBlendFuncsOGLES2[index];
}

EKIVBlendFunc GetDestBlendFunc(unsigned index, EAPIType api)
{
    if (index >= NumberOfDestBlendFuncs(api))
        return EKIVBlendFuncZero;
    return IsDXAPI(api) ? c_pDestBlendFuncsDX10[index] : c_pDestBlendFuncsOGLES2[index];
}

EKIVBlendOp GetBlendOp(unsigned index, EAPIType api)
{
    if (api >= OGL && api <= DX10 && index < Count(c_pBlendOpsDX10))
        return c_pBlendOpsDX10[index];
    return EKIVBlendOpAdd;
}

EKIVBlendFunc GetEnumFromStringBlendFunc(const CMOXTString& name)
{
    return ValueOfName(c_pBlendFuncNames, Count(c_pBlendFuncNames), name, EKIVBlendFuncZero);
}

CMOXTString GetStringFromEnumBlendFunc(EKIVBlendFunc value)
{
    return NameOfValue(c_pBlendFuncNames, Count(c_pBlendFuncNames), value);
}

EKIVBlendOp GetEnumFromStringBlendOp(const CMOXTString& name)
{
    return ValueOfName(c_pBlendOpNames, Count(c_pBlendOpNames), name, EKIVBlendOpAdd);
}

CMOXTString GetStringFromEnumBlendOp(EKIVBlendOp value)
{
    return NameOfValue(c_pBlendOpNames, Count(c_pBlendOpNames), value);
}

unsigned GetNumberOfDataTypes()
{
    return Count(c_pDataTypeNames);
}

EMOXTDataType GetEnumFromStringDataType(const CMOXTString& name)
{
    return ValueOfName(c_pDataTypeNames, Count(c_pDataTypeNames), name, EMOXTDataTypeNone);
}

CMOXTString GetStringFromEnumDataType(EMOXTDataType value)
{
    return NameOfValue(c_pDataTypeNames, Count(c_pDataTypeNames), value);
}

unsigned GetNumberOfLightTypes()
{
    return Count(c_pLightTypeNames);
}

EKIVLightType GetEnumFromStringLightType(const CMOXTString& name)
{
    return ValueOfName(c_pLightTypeNames, Count(c_pLightTypeNames), name, EKIVLightTypePoint);
}

CMOXTString GetStringFromEnumLightType(EKIVLightType value)
{
    return NameOfValue(c_pLightTypeNames, Count(c_pLightTypeNames), value);
}

void BoundingBoxTransform(MOXTBOUNDINGBOX_TAG& out, const MOXTBOUNDINGBOX_TAG& in, const MOXTMat4& m)
{
    // The results go through a scratch array, so out may be the same box as in. Their w is dropped
    // without a division, which suits affine matrices.
    MOXTVECTOR4f corners[8];
    MOXTTransformVec3Array(corners, sizeof(MOXTVECTOR4f), in.Point, sizeof(MOXTVECTOR3f), &m, 8);
    for (int i = 0; i < 8; ++i)
        out.Point[i] = {corners[i].x, corners[i].y, corners[i].z};
}

MOXTVec3 BoundingBoxCentre(const MOXTBOUNDINGBOX_TAG& box)
{
    MOXTVec3 c;
    // Each corner adds one eighth of itself (0.125 = 1/8), so the sum is already the mean.
    for (const MOXTVECTOR3f& p : box.Point)
    {
        c.x += p.x * 0.125f;
        c.y += p.y * 0.125f;
        c.z += p.z * 0.125f;
    }
    return c;
}

// One corner is enough for a rectangular box, whose corners lie equally far from the centre: a box
// from (0, 0, 0) to (2, 2, 2) has centre (1, 1, 1) and radius sqrt(3), about 1.73.
float BoundingBoxRadius(const MOXTBOUNDINGBOX_TAG& box)
{
    MOXTVec3 c = BoundingBoxCentre(box);
    float dx = box.Point[0].x - c.x;
    float dy = box.Point[0].y - c.y;
    float dz = box.Point[0].z - c.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void InvertQuaternions(CMOXTModelKIV* model)
{
    if (!model)
        return;
    for (uint32_t n = 0; model->nodes && n < model->numNodes; ++n)
    {
        SKIVNode& node = model->nodes[n];
        if (!node.rotations)
            continue;
        // Without the rotation flag a node has one constant key instead of one per frame.
        uint32_t keys = (node.animationFlags & MOXTKIVAnimRotation) ? model->numFrames : 1;
        uint32_t floats = MOXTModelKIVGetAnimArraySize(node.rotationIndices, keys, MOXTKIVRotationKeySize);
        // Steps over whole keys of four floats; an incomplete tail stays untouched, so 10 floats
        // give keys at 0 and 4.
        for (uint32_t q = 0; q + 4 <= floats; q += 4)
        {
            // Changing the sign of x, y and z gives the conjugate, which for a unit quaternion is
            // the opposite rotation.
            node.rotations[q] = -node.rotations[q];
            node.rotations[q + 1] = -node.rotations[q + 1];
            node.rotations[q + 2] = -node.rotations[q + 2];
        }
    }
    // Must follow the edits, so that nothing cached from the old rotations is used again.
    model->FlushCache();
}

} // namespace KIVUtils
