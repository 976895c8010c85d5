#pragma once

#include <cstdio>
#include <string>

namespace dialogtest
{

/// A float as text with the given number of significant digits.
inline std::string NumberText(float v, int digits)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, double(v));
    return buffer;
}

/// Floats as text, comma-separated, each with the given number of significant digits.
inline std::string NumbersText(const float* v, int n, int digits)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + NumberText(v[i], digits);
    return text;
}

} // namespace dialogtest
