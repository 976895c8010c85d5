#pragma once

#include <cstdint>

/**
 * FNV-1 of a NUL-terminated text at compile time, the same value CMOXTHash computes (0 for the
 * empty text). JEX section tags and keywords are dispatched on it, so two keywords whose hashes
 * collided would fail to compile as duplicate case labels.
 */
constexpr uint32_t MOXTJEXKeywordHash(const char* text)
{
    if (!text || !*text)
    {
        return 0;
    }
    uint32_t hash = 2166136261u;
    for (; *text; ++text)
    {
        hash = static_cast<uint32_t>(hash * 16777619u);
        hash ^= static_cast<unsigned char>(*text);
    }
    return hash;
}
