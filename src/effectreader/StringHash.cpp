#include "effectreader/StringHash.h"

#include <cstring>

namespace mox
{

uint32_t StringHash::fnv1(const char* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
    {
        hash *= 16777619u;
        hash ^= static_cast<unsigned char>(data[i]);
    }
    return hash;
}

StringHash::StringHash() : hash(fnv1(nullptr, 0)) {}

StringHash::StringHash(const std::string& s) : text(s), hash(fnv1(s.data(), s.size())) {}

StringHash::StringHash(const char* s) : StringHash(s ? s : "", s ? std::strlen(s) : 0) {}

StringHash::StringHash(const char* s, size_t size) : text(s, size), hash(fnv1(s, size)) {}

} // namespace mox
