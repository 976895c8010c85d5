/*
 * Holds the table of default-value types and the copy and release rules of the semantic record.
 * Construction, assignment and destruction all rest on Clear(), which frees both names and nulls
 * them.
 */
#include "toolkit/MOXTJEXParserSemantic.h"

#include "toolkit/MOXTJEXStringUtils.h"

#include <cstdlib>

// Rows follow the enum's order, so a type value is also its row index. eMOXTDefaultData_None is 16
// and has no row here.
const SMOXTSemanticDefaultDataTypeInfo c_psSemanticDefaultDataTypeInfo[eMOXTDefaultData_NumTypes] = {
    {eMOXTDefaultData_Mat2, "mat2", 4, eMOXTDefaultStorage_Float},
    {eMOXTDefaultData_Mat3, "mat3", 9, eMOXTDefaultStorage_Float},
    {eMOXTDefaultData_Mat4, "mat4", 16, eMOXTDefaultStorage_Float},
    {eMOXTDefaultData_Vec2, "vec2", 2, eMOXTDefaultStorage_Float},
    {eMOXTDefaultData_Vec3, "vec3", 3, eMOXTDefaultStorage_Float},
    {eMOXTDefaultData_Vec4, "vec4", 4, eMOXTDefaultStorage_Float},
    {eMOXTDefaultData_IVec2, "ivec2", 2, eMOXTDefaultStorage_Int},
    {eMOXTDefaultData_IVec3, "ivec3", 3, eMOXTDefaultStorage_Int},
    {eMOXTDefaultData_IVec4, "ivec4", 4, eMOXTDefaultStorage_Int},
    {eMOXTDefaultData_BVec2, "bvec2", 2, eMOXTDefaultStorage_Bool},
    {eMOXTDefaultData_BVec3, "bvec3", 3, eMOXTDefaultStorage_Bool},
    {eMOXTDefaultData_BVec4, "bvec4", 4, eMOXTDefaultStorage_Bool},
    {eMOXTDefaultData_Float, "float", 1, eMOXTDefaultStorage_Float},
    {eMOXTDefaultData_Int, "int", 1, eMOXTDefaultStorage_Int},
    {eMOXTDefaultData_Bool, "bool", 1, eMOXTDefaultStorage_Bool},
};

SMOXTSemanticDefaultData::SMOXTSemanticDefaultData()
    : floatData(), intData(), boolData(), type(eMOXTDefaultData_None)
{
}

SMOXTJEXParserSemantic::SMOXTJEXParserSemantic()
    : variableName(nullptr), semanticName(nullptr), semanticIndex(0)
{
}

// The default constructor runs first: the assignment calls Clear(), which would otherwise free
// uninitialised pointers.
SMOXTJEXParserSemantic::SMOXTJEXParserSemantic(const SMOXTJEXParserSemantic& other) : SMOXTJEXParserSemantic()
{
    *this = other;
}

SMOXTJEXParserSemantic& SMOXTJEXParserSemantic::operator=(const SMOXTJEXParserSemantic& other)
{
    // Without this test, Clear() would free the very names about to be copied.
    if (this == &other)
    {
        return *this;
    }
    Clear();
    MOXTJEXCreateStringCopy(&variableName, other.variableName);
    MOXTJEXCreateStringCopy(&semanticName, other.semanticName);
    semanticIndex = other.semanticIndex;
    defaultValue = other.defaultValue;
    return *this;
}

SMOXTJEXParserSemantic::~SMOXTJEXParserSemantic()
{
    Clear();
}

void SMOXTJEXParserSemantic::Clear()
{
    // free() accepts null, so a record without names, or one already cleared, can pass through
    // here again.
    free(variableName);
    free(semanticName);
    variableName = nullptr;
    semanticName = nullptr;
    semanticIndex = 0;
    defaultValue = SMOXTSemanticDefaultData();
}
