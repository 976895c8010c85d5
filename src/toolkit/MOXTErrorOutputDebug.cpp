/*
 * Formats into a fixed stack buffer, so printing allocates no message memory, and prints nothing
 * when formatting fails.
 */
#include "toolkit/MOXTErrorOutputDebug.h"

#include <cstdarg>
#include <cstdio>

void MOXTErrorOutputDebug(const char* fmt, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (n < 0)
        return;
    std::fputs(buffer, stderr);
}
