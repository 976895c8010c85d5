#pragma once

#include "engine/SGenericUniformDesc.h"

#include <cstdint>

/** One uniform value: its shape, where it lives, and up to sixteen 32-bit components inline. */
struct SGenericUniform
{
    SGenericUniformDesc desc;
    void* valuePtr; ///< where the value lives when it is not inline; null: inline in values
    union
    {
        float f;
        int32_t i;
        uint32_t b;
    } values[16];
};
