/*
 * Reduces text or raw blocks to 32 bits; the constructors share Compute, so the same bytes give
 * the same value whichever one takes them.
 */
#include "toolkit/MOXTHash.h"

#include "toolkit/MOXTString.h"

#include <cstring>

uint32_t CMOXTHash::Compute(const void* data, size_t size)
{
    if (!data || size == 0)
    {
        return 0;
    }
    // Read as unsigned, so a byte above 0x7F is not sign-extended into the upper hash bits.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
    {
        hash *= 16777619u;
        hash ^= bytes[i];
    }
    return hash;
}

CMOXTHash::CMOXTHash(const CMOXTString& text) : m_ui32Hash(Compute(text.c_str(), text.length())) {}

CMOXTHash::CMOXTHash(const char* text) : m_ui32Hash(text ? Compute(text, strlen(text)) : 0) {}

CMOXTHash::CMOXTHash(const void* data, size_t size) : m_ui32Hash(Compute(data, size)) {}
