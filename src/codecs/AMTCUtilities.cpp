/*
 * Gives the codecs formatted output that is flushed at once, a colour distance and a stable merge
 * sort that allocates nothing. The sort alternates between the caller's two buffers, doubling the
 * length of the sorted runs on each pass, and copies the result back when it ends in the scratch
 * buffer.
 */
#include "codecs/AMTCUtilities.h"

#include <cstdarg>
#include <cstring>

int printf_flush(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    return n;
}

int fprintf_flush(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(stream, format, args);
    va_end(args);
    if (stream == stdout || stream == stderr)
        std::fflush(stream);
    return n;
}

uint32_t SQColDist(const unsigned char* colourA, const unsigned char* colourB)
{
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The difference is signed before squaring; its largest square is 65025, so four channels
        // sum to at most 260100.
        const int32_t d = int32_t(colourA[i]) - int32_t(colourB[i]);
        sum += uint32_t(d * d);
    }
    return sum;
}

void moxmergesort(void* base, void* scratch, size_t count, size_t size,
                  int (*compare)(const void*, const void*))
{
    if (count < 2)
        return;
    const size_t total = count * size;
    unsigned char* src = static_cast<unsigned char*>(base);
    unsigned char* dst = static_cast<unsigned char*>(scratch);

    // Widths are in bytes. Five elements take passes with runs of 1, 2 and 4 elements, and the
    // last pass ends in scratch.
    for (size_t width = size;; width *= 2)
    {
        for (size_t start = 0; start < total; start += 2 * width)
        {
            const unsigned char* left = src + start;
            // Both run ends are clamped to total, so a left run without a partner meets an empty
            // right run and is copied through.
            const unsigned char* leftEnd = src + (start + width < total ? start + width : total);
            const unsigned char* right = leftEnd;
            const unsigned char* rightEnd = src + (start + 2 * width < total ? start + 2 * width : total);
            unsigned char* out = dst + start;
            while (left < leftEnd && right < rightEnd)
            {
                if (compare(left, right) <= 0)
                {
                    std::memcpy(out, left, size);
                    left += size;
                }
                else
                {
                    std::memcpy(out, right, size);
                    right += size;
                }
                out += size;
            }
            if (left < leftEnd)
            {
                std::memcpy(out, left, size_t(leftEnd - left));
                out += leftEnd - left;
            }
            if (right < rightEnd)
                std::memcpy(out, right, size_t(rightEnd - right));
        }
        // Breaking before the swap leaves dst naming the buffer that holds the sorted result.
        if (2 * width >= total)
            break;
        unsigned char* t = src;
        src = dst;
        dst = t;
    }
    if (dst != base)
        std::memcpy(base, dst, total);
}
