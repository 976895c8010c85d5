#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** A 32-bit hash value. */
typedef uint32_t MOXHash;

/**
 * A name with its FNV-1 32-bit hash. The hash of an empty text (or of a null
 * pointer) is 0 rather than the FNV offset basis.
 */
struct MOXStringHash
{
    explicit MOXStringHash(const char* text);

    /** FNV-1 32-bit of `length` bytes; 0 when length is 0. */
    static MOXHash hashOf(const void* data, size_t length);

    MOXHash hash;
    std::string name;
};
