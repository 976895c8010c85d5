#include "codecs/AMTCEngineEntry.h"

#include "codecs/AMTCUtilities.h"

uint32_t TwiddleUV(uint32_t height, uint32_t width, uint32_t y, uint32_t x, int linear)
{
    if (linear)
        return y * width + x;
    const uint32_t smaller = height < width ? height : width;
    uint32_t index = 0;
    uint32_t bits = 0;
    while (bits < 32 && (uint64_t(1) << bits) < smaller)
    {
        index |= ((y >> bits) & 1u) << (2 * bits);
        index |= ((x >> bits) & 1u) << (2 * bits + 1);
        ++bits;
    }
    const uint32_t longer = height < width ? x : y;
    if (bits < 16)
        index |= (longer >> bits) << (2 * bits);
    return index;
}

int ValIsPOW2(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0 ? 1 : 0;
}

void WriteU32(uint32_t value, FILE* stream)
{
    if (std::fwrite(&value, 1, 4, stream) < 4)
        fprintf_flush(stderr, "Warning! Write failed  WriteU32\n");
}
