/*
 * Sorts an enumerated pixel format number into its codec family through a chain of range tests.
 * The first match wins, and a number that no test accepts yields CF_None.
 */
#include "texture/CodecType.h"

namespace moxtexture
{

unsigned int getCodecType(LumakitPixelFormat format)
{
    const uint32_t f = format;
    if (f <= 5)
        return CF_RUVEV;
    if (f >= 55 && f <= 58)
        return CF_RUVEVHDR;
    if (f >= LPF_KVNIC_First && f <= LPF_KVNIC_Last)
        return CF_KVNIC;
    if (f == 6 || (f >= 22 && f <= 24))
        return CF_ETC;
    if (f == 25 || f == 26)
        return CF_EAC;
    if (f >= 7 && f <= 15)
        return CF_DXT;
    if (f >= 27 && f <= 50)
        return CF_ASTC;
    if (f == 51 || f == 52)
        return CF_BASISU;
    return CF_None;
}

} // namespace moxtexture
