#pragma once

#include <cstdint>

/** Types of a UNIFORM or ATTRIBUTE default value; 16 means there is none. */
enum EMOXTDefaultDataType
{
    eMOXTDefaultData_Mat2 = 0,
    eMOXTDefaultData_Mat3,
    eMOXTDefaultData_Mat4,
    eMOXTDefaultData_Vec2,
    eMOXTDefaultData_Vec3,
    eMOXTDefaultData_Vec4,
    eMOXTDefaultData_IVec2,
    eMOXTDefaultData_IVec3,
    eMOXTDefaultData_IVec4,
    eMOXTDefaultData_BVec2,
    eMOXTDefaultData_BVec3,
    eMOXTDefaultData_BVec4,
    eMOXTDefaultData_Float,
    eMOXTDefaultData_Int,
    eMOXTDefaultData_Bool,
    eMOXTDefaultData_NumTypes,
    eMOXTDefaultData_None = 16
};

/** Where a default value's elements are kept. */
enum EMOXTDefaultDataStorage
{
    eMOXTDefaultStorage_Float = 0,
    eMOXTDefaultStorage_Int = 1,
    eMOXTDefaultStorage_Bool = 2
};

/** One row of the default-value type table. */
struct SMOXTSemanticDefaultDataTypeInfo
{
    uint32_t type;
    const char* name;
    uint32_t numValues;
    uint32_t storage;
};

/** The 15 default-value types, in type order ("mat2" to "bool"). */
extern const SMOXTSemanticDefaultDataTypeInfo c_psSemanticDefaultDataTypeInfo[eMOXTDefaultData_NumTypes];

/** A typed default value; elements are stored from index 0 of the array the type's storage names. */
struct SMOXTSemanticDefaultData
{
    SMOXTSemanticDefaultData();

    float floatData[16];
    int32_t intData[4];
    bool boolData[4];
    uint32_t type;
};

/** One UNIFORM or ATTRIBUTE line. The two names are malloc'ed and owned; copies duplicate them. */
struct SMOXTJEXParserSemantic
{
    SMOXTJEXParserSemantic();
    SMOXTJEXParserSemantic(const SMOXTJEXParserSemantic& other);
    SMOXTJEXParserSemantic& operator=(const SMOXTJEXParserSemantic& other);
    ~SMOXTJEXParserSemantic();

    /** Releases the names; index 0 and no default value. */
    void Clear();

    char* variableName;
    /** The semantic without its trailing index digits, e.g. "LIGHTPOSMODEL". */
    char* semanticName;
    /** The trailing digits' value; 0 when there are none. */
    uint32_t semanticIndex;
    SMOXTSemanticDefaultData defaultValue;
};
