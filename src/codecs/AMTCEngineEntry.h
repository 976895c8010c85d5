#pragma once

#include <cstdint>
#include <cstdio>

/// Block number of block (y, x) in a grid of height x width blocks: raster
/// order with linear, else the twiddled (Morton) order: the low bits of y and
/// x interleaved (y's bit k at 2k, x's at 2k + 1) as far as the smaller side
/// reaches, the rest of the longer side's coordinate above them.
uint32_t TwiddleUV(uint32_t height, uint32_t width, uint32_t y, uint32_t x, int linear);

/// 1 when value is a nonzero power of two, else 0.
int ValIsPOW2(uint32_t value);

/// Writes value to stream as four bytes in the machine's byte order; prints a
/// warning on standard error when the write comes up short.
void WriteU32(uint32_t value, FILE* stream);
