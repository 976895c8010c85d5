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

StringHash::StringHash(const char* s) : text(s ? s : ""), hash(fnv1(text.data(), text.size())) {}

bool operator<(const StringHash& a, const StringHash& b)
{
    if (a.hash != b.hash)
        return a.hash < b.hash;
    const size_t common = a.text.size() < b.text.size() ? a.text.size() : b.text.size();
    const int order = common == 0 ? 0 : std::memcmp(a.text.data(), b.text.data(), common);
    if (order != 0)
        return order < 0;
    return a.text.size() < b.text.size();
}

bool operator==(const StringHash& a, const StringHash& b)
{
    return a.hash == b.hash && a.text == b.text;
}

bool operator!=(const StringHash& a, const StringHash& b)
{
    return !(a == b);
}

} // namespace mox
