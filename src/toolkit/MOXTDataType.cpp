#include "toolkit/MOXTDataType.h"

namespace
{

struct STypeInfo
{
    uint32_t size;
    uint32_t values;
};

const STypeInfo c_TypeInfo[19] = {
    {0, 0}, // none
    {4, 1}, // Float
    {4, 1}, // Int
    {2, 1}, // UnsignedShort
    {4, 4}, // RGBA
    {4, 4}, // ARGB
    {4, 4}, // D3DCOLOR
    {4, 4}, // UBYTE4
    {4, 3}, // DEC3N
    {4, 1}, // Fixed16_16
    {1, 1}, // UnsignedByte
    {2, 1}, // Short
    {2, 1}, // ShortNorm
    {1, 1}, // Byte
    {1, 1}, // ByteNorm
    {1, 1}, // UnsignedByteNorm
    {2, 1}, // UnsignedShortNorm
    {4, 1}, // UnsignedInt
    {4, 4}, // ABGR
};

} // namespace

uint32_t MOXTModelKIVDataTypeSize(EMOXTDataType type)
{
    return type <= 18 ? c_TypeInfo[type].size : 0;
}

uint32_t MOXTModelKIVDataTypeComponentCount(EMOXTDataType type)
{
    return type <= 18 ? c_TypeInfo[type].values : 0;
}
