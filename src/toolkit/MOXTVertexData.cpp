/*
 * Converts vertex elements between raw bytes and float 4-vectors, one element per call. Reading
 * assembles a value from single bytes, then sign-extends or scales it as the data type asks.
 * Writing goes the other way: scale, truncate, then either clamp or wrap, and store byte by byte.
 * The index overloads skip the float step, so large indices keep their exact value. No state is
 * kept between calls.
 */
#include "toolkit/MOXTVertexData.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

// The packed types multiply by these reciprocals while the per-component Norm types divide, so the
// same stored byte can differ in the last bit between the two.
const float c_Inv255 = 1.0f / 255.0f;
const float c_Inv511 = 1.0f / 511.0f;

uint32_t Load8(const uint8_t* p)
{
    return p[0];
}

uint32_t Load16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

// Building the word from bytes gives the same value on hosts of either byte order and works at odd
// addresses, which a read through a cast pointer would not.
uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Store8(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
}

void Store16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

float LoadFloat(const uint8_t* p)
{
    uint32_t bits = Load32(p);
    float f;
    static_assert(sizeof(f) == sizeof(bits), "32-bit IEEE floats expected");
    // Copying the bits avoids the aliasing rules that a pointer cast from integer to float would
    // break.
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

void StoreFloat(uint8_t* p, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(f));
    Store32(p, bits);
}

// Drops everything above the field, so callers may pass a shifted word with other fields still in
// it. Flipping the sign bit and subtracting it then moves the upper half below zero: for 10 bits,
// 0x3FF becomes 0x1FF - 0x200 = -1, and 0x1FF becomes 0x3FF - 0x200 = 511.
int32_t SignExtend(uint32_t v, int bits)
{
    uint32_t sign = 1u << (bits - 1);
    v &= (sign << 1) - 1u;
    return static_cast<int32_t>(v ^ sign) - static_cast<int32_t>(sign);
}

/*
 * Truncates toward zero and keeps the low 64 bits of the result, the way an integer
 * store wraps. A plain cast is undefined for values beyond the integer range, and
 * stored meshes may carry anything; NaN and infinities store 0.
 */
uint64_t TruncWrapped(float v)
{
    if (!std::isfinite(v))
        return 0;
    const double twoTo64 = 18446744073709551616.0;
    // The remainder keeps its sign and has a magnitude below 2^64, so the casts below stay in
    // range.
    double t = std::fmod(std::trunc(static_cast<double>(v)), twoTo64);
    // Unsigned subtraction gives the two's complement pattern: -1.5 truncates to -1 and yields all
    // one bits, whose low 16 bits read back as the short -1.
    if (t < 0.0)
        return 0u - static_cast<uint64_t>(-t);
    return static_cast<uint64_t>(t);
}

/// trunc(clamp(v, lo, hi)); NaN counts as 0.
int32_t TruncClamped(float v, float lo, float hi)
{
    // NaN fails both comparisons below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(v))
        return 0;
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return static_cast<int32_t>(v);
}

// A zero or negative count becomes 0, so the per-component loops do not run at all.
int ComponentLimit(int count, int most)
{
    if (count <= 0)
        return 0;
    return count < most ? count : most;
}

/// Components 0 .. count-1 of in, zero above; count at most 4.
void ComponentsOrZero(float c[4], const MOXTVECTOR4f* in, int count)
{
    const float v[4] = {in->x, in->y, in->z, in->w};
    int n = ComponentLimit(count, 4);
    for (int i = 0; i < 4; ++i)
        c[i] = i < n ? v[i] : 0.0f;
}

// Truncates instead of rounding: 0.5 gives 127.5 and is stored as 127.
uint32_t ColourByte(float v)
{
    return static_cast<uint32_t>(TruncClamped(255.0f * v, 0.0f, 255.0f));
}

// The mask keeps the 10-bit two's complement form that SignExtend undoes on reading: -1.0 becomes
// -511, stored as 0x201.
uint32_t Dec3NField(float v)
{
    return static_cast<uint32_t>(TruncClamped(511.0f * v, -511.0f, 511.0f)) & 0x3FFu;
}

} // namespace

void MOXTVertexRead(MOXTVECTOR4f* out, const void* data, EMOXTDataType type, int count)
{
    // Components that the type or count does not supply keep these values, so a three-component
    // position gets w = 1 and is still moved by a matrix's translation.
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int n = ComponentLimit(count, 4);
    switch (type)
    {
    case EMOXTDataTypeFloat:
        for (int i = 0; i < n; ++i)
            v[i] = LoadFloat(p + 4 * i);
        break;
    case EMOXTDataTypeInt:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(static_cast<int32_t>(Load32(p + 4 * i)));
        break;
    case EMOXTDataTypeUnsignedShort:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(Load16(p + 2 * i));
        break;
    case EMOXTDataTypeRGBA:
    {
        // The first component sits in the top byte, which comes last in memory. The word
        // 0xFF800040 reads as (1.0, 0.502, 0.0, 0.251).
        uint32_t w = Load32(p);
        v[0] = static_cast<float>((w >> 24) & 0xFF) * c_Inv255;
        v[1] = static_cast<float>((w >> 16) & 0xFF) * c_Inv255;
        v[2] = static_cast<float>((w >> 8) & 0xFF) * c_Inv255;
        v[3] = static_cast<float>(w & 0xFF) * c_Inv255;
        break;
    }
    case EMOXTDataTypeARGB:
    case EMOXTDataTypeD3DCOLOR:
    {
        uint32_t w = Load32(p);
        v[0] = static_cast<float>((w >> 16) & 0xFF) * c_Inv255;
        v[1] = static_cast<float>((w >> 8) & 0xFF) * c_Inv255;
        v[2] = static_cast<float>(w & 0xFF) * c_Inv255;
        v[3] = static_cast<float>((w >> 24) & 0xFF) * c_Inv255;
        break;
    }
    case EMOXTDataTypeUBYTE4:
    {
        // Same byte order as ABGR but unscaled, so components come out as 0 to 255.
        uint32_t w = Load32(p);
        for (int i = 0; i < 4; ++i)
            v[i] = static_cast<float>((w >> (8 * i)) & 0xFF);
        break;
    }
    case EMOXTDataTypeABGR:
    {
        uint32_t w = Load32(p);
        for (int i = 0; i < 4; ++i)
            v[i] = static_cast<float>((w >> (8 * i)) & 0xFF) * c_Inv255;
        break;
    }
    case EMOXTDataTypeDEC3N:
    {
        // Three signed 10-bit fields start at the lowest bit; the top two bits are ignored and w
        // stays 1. A raw -512 reads slightly below -1, as the scale is 1/511.
        uint32_t w = Load32(p);
        for (int i = 0; i < 3; ++i)
            v[i] = static_cast<float>(SignExtend(w >> (10 * i), 10)) * c_Inv511;
        break;
    }
    // Dividing in double keeps all 32 bits until the single rounding to float. The word 0x00018000
    // is 98304, which gives 1.5.
    case EMOXTDataTypeFixed16_16:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(static_cast<int32_t>(Load32(p + 4 * i)) / 65536.0);
        break;
    case EMOXTDataTypeUnsignedByte:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(Load8(p + i));
        break;
    case EMOXTDataTypeShort:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(SignExtend(Load16(p + 2 * i), 16));
        break;
    case EMOXTDataTypeShortNorm:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(SignExtend(Load16(p + 2 * i), 16)) / 32767.0f;
        break;
    case EMOXTDataTypeByte:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(SignExtend(Load8(p + i), 8));
        break;
    case EMOXTDataTypeByteNorm:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(SignExtend(Load8(p + i), 8)) / 127.0f;
        break;
    case EMOXTDataTypeUnsignedByteNorm:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(Load8(p + i)) / 255.0f;
        break;
    case EMOXTDataTypeUnsignedShortNorm:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(Load16(p + 2 * i)) / 65535.0f;
        break;
    case EMOXTDataTypeUnsignedInt:
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(Load32(p + 4 * i));
        break;
    default:
        break;
    }
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    out->w = v[3];
}

void MOXTVertexRead(unsigned int* out, const void* data, EMOXTDataType type)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (type == EMOXTDataTypeUnsignedInt)
        *out = Load32(p);
    else if (type == EMOXTDataTypeUnsignedShort)
        *out = Load16(p);
}

void MOXTVertexWrite(void* data, EMOXTDataType type, int count, const MOXTVECTOR4f* in)
{
    uint8_t* p = static_cast<uint8_t*>(data);
    const float v[4] = {in->x, in->y, in->z, in->w};
    int n = ComponentLimit(count, 4);
    switch (type)
    {
    case EMOXTDataTypeFloat:
        for (int i = 0; i < n; ++i)
            StoreFloat(p + 4 * i, v[i]);
        break;
    // Signed and unsigned types can share a case, because wrapping yields the same bit pattern for
    // both: -1.0 is stored as 0xFFFFFFFF.
    case EMOXTDataTypeInt:
    case EMOXTDataTypeUnsignedInt:
        for (int i = 0; i < n; ++i)
            Store32(p + 4 * i, static_cast<uint32_t>(TruncWrapped(v[i])));
        break;
    // Out-of-range values wrap: 70000 is stored as 4464.
    case EMOXTDataTypeUnsignedShort:
    case EMOXTDataTypeShort:
        for (int i = 0; i < n; ++i)
            Store16(p + 2 * i, static_cast<uint32_t>(TruncWrapped(v[i])));
        break;
    case EMOXTDataTypeRGBA:
    case EMOXTDataTypeARGB:
    case EMOXTDataTypeD3DCOLOR:
    case EMOXTDataTypeABGR:
    {
        float c[4];
        // A three-component colour is written with alpha 0, although reading a missing fourth
        // component elsewhere gives 1.
        ComponentsOrZero(c, in, count);
        uint32_t b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = ColourByte(c[i]);
        uint32_t w;
        // The shifts must match those in MOXTVertexRead. The colour (1, 0.5, 0, 1) becomes
        // 0xFF7F00FF as RGBA, 0xFF007FFF as ABGR and 0xFFFF7F00 in the last branch, which serves
        // both ARGB and D3DCOLOR.
        if (type == EMOXTDataTypeRGBA)
            w = (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        else if (type == EMOXTDataTypeABGR)
            w = b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24);
        else
            w = (b[3] << 24) | (b[0] << 16) | (b[1] << 8) | b[2];
        Store32(p, w);
        break;
    }
    case EMOXTDataTypeUBYTE4:
    {
        float c[4];
        ComponentsOrZero(c, in, count);
        uint32_t w = 0;
        // Clamping makes 300 end up as 255 here, while the UnsignedByte case wraps it to 44. It
        // also keeps each value inside its own byte of the word.
        for (int i = 0; i < 4; ++i)
            w |= static_cast<uint32_t>(TruncClamped(c[i], 0.0f, 255.0f)) << (8 * i);
        Store32(p, w);
        break;
    }
    case EMOXTDataTypeDEC3N:
    {
        float c[4];
        // The count is cut at 3 because the word has no field for w; its top two bits are written
        // as zero.
        ComponentsOrZero(c, in, count < 3 ? count : 3);
        // For (1, -1, 0) the fields are 0x1FF, 0x201 and 0, packed as 0x805FF.
        Store32(p, Dec3NField(c[0]) | (Dec3NField(c[1]) << 10) | (Dec3NField(c[2]) << 20));
        break;
    }
    // 1.5 is stored as 0x00018000 and -1.5 as 0xFFFE8000. From 32768 upward the result wraps and
    // reads back as negative.
    case EMOXTDataTypeFixed16_16:
        for (int i = 0; i < n; ++i)
            Store32(p + 4 * i, static_cast<uint32_t>(TruncWrapped(65536.0f * v[i])));
        break;
    case EMOXTDataTypeUnsignedByte:
    case EMOXTDataTypeByte:
        for (int i = 0; i < n; ++i)
            Store8(p + i, static_cast<uint32_t>(TruncWrapped(v[i])));
        break;
    // The normalized per-component types wrap too, so signed ones expect inputs from -1 to 1 and
    // unsigned ones from 0 to 1. As UnsignedByteNorm, 1.5 scales to 382 and is stored as 126.
    case EMOXTDataTypeShortNorm:
        for (int i = 0; i < n; ++i)
            Store16(p + 2 * i, static_cast<uint32_t>(TruncWrapped(32767.0f * v[i])));
        break;
    case EMOXTDataTypeByteNorm:
        for (int i = 0; i < n; ++i)
            Store8(p + i, static_cast<uint32_t>(TruncWrapped(127.0f * v[i])));
        break;
    case EMOXTDataTypeUnsignedByteNorm:
        for (int i = 0; i < n; ++i)
            Store8(p + i, static_cast<uint32_t>(TruncWrapped(255.0f * v[i])));
        break;
    case EMOXTDataTypeUnsignedShortNorm:
        for (int i = 0; i < n; ++i)
            Store16(p + 2 * i, static_cast<uint32_t>(TruncWrapped(65535.0f * v[i])));
        break;
    default:
        break;
    }
}

void MOXTVertexWrite(void* data, EMOXTDataType type, unsigned int value)
{
    uint8_t* p = static_cast<uint8_t*>(data);
    if (type == EMOXTDataTypeUnsignedInt)
        Store32(p, value);
    else if (type == EMOXTDataTypeUnsignedShort)
        Store16(p, value);
}
