#pragma once

#include <cstdint>

/// Component types of KIV data channels; stored as 32-bit values in files and records.
enum EMOXTDataType : uint32_t
{
    EMOXTDataTypeNone = 0,
    EMOXTDataTypeFloat = 1,
    EMOXTDataTypeInt = 2,
    EMOXTDataTypeUnsignedShort = 3,
    EMOXTDataTypeRGBA = 4,
    EMOXTDataTypeARGB = 5,
    EMOXTDataTypeD3DCOLOR = 6,
    EMOXTDataTypeUBYTE4 = 7,
    EMOXTDataTypeDEC3N = 8,
    EMOXTDataTypeFixed16_16 = 9,
    EMOXTDataTypeUnsignedByte = 10,
    EMOXTDataTypeShort = 11,
    EMOXTDataTypeShortNorm = 12,
    EMOXTDataTypeByte = 13,
    EMOXTDataTypeByteNorm = 14,
    EMOXTDataTypeUnsignedByteNorm = 15,
    EMOXTDataTypeUnsignedShortNorm = 16,
    EMOXTDataTypeUnsignedInt = 17,
    EMOXTDataTypeABGR = 18,
};

/// Bytes of one stored unit of the type; 0 outside 1..18.
uint32_t MOXTModelKIVDataTypeSize(EMOXTDataType type);

/// Values held by one unit (4 for the packed colour types, 3 for DEC3N, else 1); 0 outside 1..18.
uint32_t MOXTModelKIVDataTypeComponentCount(EMOXTDataType type);
