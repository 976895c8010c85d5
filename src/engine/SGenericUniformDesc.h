#pragma once

#include <cstdint>

/// Description of a uniform value's shape: what it is, of which component type,
/// and how many rows and columns (vectors are one column of N rows).
struct SGenericUniformDesc
{
    enum EKind : uint32_t
    {
        eScalar = 0,
        eVector = 1,
        eMatrix = 2,
        eColour = 4,
        eKindUnset = 6,
    };
    enum EComponentType : uint32_t
    {
        eBool = 0,
        eInt = 1,
        eFloat = 2,
        eComponentUnset = 6,
    };
    /// A row or column count that accepts any size.
    static constexpr uint32_t c_any = 0xFFFF;

    uint32_t kind;
    uint32_t componentType;
    uint32_t rows;
    uint32_t columns;
};
