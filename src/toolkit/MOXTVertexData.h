#pragma once

#include "toolkit/MOXTDataType.h"
#include "toolkit/MOXTMatrix.h"

// One place where a stored vertex element of any data type becomes a float
// 4-vector and back, and where a stored index becomes an unsigned integer.
// Stored values are little-endian and need no particular alignment.

/**
 * Decodes one element of `count` components at `data` into `out`, which starts as
 * (0, 0, 0, 1). Per-component types set components 0 .. count-1 (at most 4); the
 * packed colour types, UBYTE4 and DEC3N read their whole 32-bit word whatever the
 * count. An unknown type leaves (0, 0, 0, 1).
 */
void MOXTVertexRead(MOXTVECTOR4f* out, const void* data, EMOXTDataType type, int count);

/// Reads one index: 32 bits for UnsignedInt, 16 bits zero-extended for UnsignedShort;
/// any other type leaves `out` untouched.
void MOXTVertexRead(unsigned int* out, const void* data, EMOXTDataType type);

/**
 * Encodes components 0 .. count-1 of `in` at `data`. Conversions to integers
 * truncate toward zero; only the packed colour types, UBYTE4 and DEC3N clamp, every
 * other integer type keeps the low bits of the truncated value. The word-packed
 * types always write their whole word, with zero for components at count and above.
 * Nothing is written for an unknown type.
 */
void MOXTVertexWrite(void* data, EMOXTDataType type, int count, const MOXTVECTOR4f* in);

/// Writes one index: 32 bits for UnsignedInt, the low 16 bits for UnsignedShort;
/// nothing for any other type.
void MOXTVertexWrite(void* data, EMOXTDataType type, unsigned int value);
