/*
 * Reports whether AVX2 is present at run time and, where the target is not x86 or the compiler is
 * neither GCC nor Clang, defines the kernel functions as no-ops so that callers still link.
 */
#include "codecs/RUVEVTileKernel.h"

namespace moxtexture
{

bool ruvevBandKernelAvailable()
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

#if !((defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)))
void ruvevDecodeBandAVX2(const RUVEVBand&) {}
uint32_t ruvevTwoBppValuesAVX2(const uint32_t*, const uint32_t*, uint32_t, uint8_t* const[4], uint8_t*)
{
    // Zero blocks done leaves the whole row to the caller.
    return 0;
}
uint32_t ruvevTwoBppCodesAVX2(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint32_t, uint32_t,
                              uint8_t*)
{
    return 0;
}
void ruvevBlockColoursAVX2(const uint32_t*, uint32_t, bool, uint64_t*, uint64_t*, uint64_t*, uint64_t*, uint8_t*) {}
#endif

} // namespace moxtexture
