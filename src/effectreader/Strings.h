#pragma once

#include <string>

namespace mox
{
namespace strings
{

/// printf-style formatting into a string of exactly the formatted length,
/// without a length limit. Throws std::length_error when formatting fails.
std::string createFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// A copy of `s` with every byte passed through the C library's tolower.
std::string toLower(const std::string& s);

} // namespace strings
} // namespace mox
