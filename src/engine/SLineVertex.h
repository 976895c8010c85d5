#pragma once

#include <cstdint>

/** One vertex of a line batch: position, then colour bytes red, green, blue, alpha. */
struct SLineVertex
{
    float position[3];
    uint8_t colour[4];
};
static_assert(sizeof(SLineVertex) == 16, "line vertices are drawn with a 16-byte stride");
