/*
 * Formats text in two passes, one to measure and one to write, and lowers text byte by byte.
 */
#include "effectreader/Strings.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace mox
{
namespace strings
{

std::string createFormatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The measuring pass uses up its argument list, so the writing pass needs its own copy.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length < 0)
    {
        va_end(copy);
        throw std::length_error("createFormatted: formatting failed");
    }
    // One byte more for the terminating zero, which the result leaves out: "ab" has length 2 and
    // needs 3 bytes.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string toLower(const std::string& s)
{
    std::string lower(s);
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which bytes above 127 can become.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace strings
} // namespace mox
