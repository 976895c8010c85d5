#pragma once

#include "toolkit/MOXTDataType.h"

#include <cstdint>

/**
 * Export settings of one vertex attribute: whether it is written, its data type and
 * the nEnable bit set. nEnable: bits 0-3 enable the output components x, y, z, w;
 * bits 4-6 are never kept; bit 7 is an exporter flag that only the position,
 * normal, tangent, binormal and UVW formats keep; bits 20-23, 16-19, 12-15 and 8-11
 * name the source axis of output x, y, z and w with the one-hot values 1 (x),
 * 2 (y), 4 (z), 8 (w).
 */
class CVectorOpt
{
public:
    /// Field selectors of the typed option accessors.
    enum EBools
    {
        eExport = 0
    };
    enum EDataTypes
    {
        eDataType = 0
    };
    enum EUnsignedInts
    {
        eEnable = 0
    };

    static constexpr uint32_t c_enableMask = 0xF;
    static constexpr uint32_t c_neverKept = 0x70;
    static constexpr uint32_t c_exporterFlag = 0x80;
    /// Shift of the source-axis field of output component i (x, y, z, w).
    static constexpr int c_axisShift[4] = {20, 16, 12, 8};

    bool operator==(const CVectorOpt& o) const
    {
        return bExport == o.bExport && eType == o.eType && nEnable == o.nEnable;
    }
    bool operator!=(const CVectorOpt& o) const { return !(*this == o); }

    bool bExport;
    int32_t eType;
    uint32_t nEnable;
};
