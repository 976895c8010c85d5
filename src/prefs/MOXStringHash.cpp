/*
 * Pairs a name with a hash of its bytes, computed at construction.
 */
#include "prefs/MOXStringHash.h"

#include <cstring>

MOXStringHash::MOXStringHash(const char* text) : hash(0), name(text ? text : "")
{
    hash = hashOf(name.data(), name.size());
}

MOXHash MOXStringHash::hashOf(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    MOXHash h = 2166136261u;
    for (size_t i = 0; i < length; ++i)
    {
        // Multiplying before the XOR is what makes this FNV-1; the other order is FNV-1a, with
        // different hashes.
        h *= 16777619u;
        h ^= bytes[i];
    }
    return h;
}
