#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

// Small helpers shared by the JEX section readers (not part of the toolkit's interface).
namespace MOXTJEXWords
{

/** A writable copy of a stored line, for splitting into words without touching the line. */
inline std::vector<char> CopyLine(const char* line)
{
    return std::vector<char>(line, line + strlen(line) + 1);
}

/**
 * The rest of the line after a word that starts at offset `start` of line and is `length` long, and
 * the one space that ends it; null when nothing follows.
 */
inline const char* RestAfter(const char* line, size_t start, size_t length)
{
    const char* end = line + start + length;
    if (*end == '\0')
    {
        return nullptr;
    }
    ++end;
    return *end ? end : nullptr;
}

/** A decimal number read from the word's leading digits only; 0 without any, saturating. */
inline unsigned long LeadingDigits(const char* word)
{
    unsigned long value = 0;
    for (; *word >= '0' && *word <= '9'; ++word)
    {
        const unsigned digit = static_cast<unsigned>(*word - '0');
        value = value > (0xFFFFFFFFul - digit) / 10 ? 0xFFFFFFFFul : value * 10 + digit;
    }
    return value;
}

/** A signed decimal number as atoi reads it, kept within the range of int. */
inline long SignedNumber(const char* word)
{
    long value = strtol(word, nullptr, 10);
    if (value > INT_MAX)
    {
        return INT_MAX;
    }
    if (value < INT_MIN)
    {
        return INT_MIN;
    }
    return value;
}

} // namespace MOXTJEXWords
