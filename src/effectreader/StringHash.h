#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace mox
{

/// A text with its 32-bit FNV-1 hash, computed when the text is set. Ordered
/// by hash first, then by the bytes of the text, so maps keyed by it iterate
/// in hash order.
struct StringHash
{
    std::string text;
    size_t hash;

    /// The empty text, hash 2166136261.
    StringHash() : hash(2166136261u) {}
    StringHash(const std::string& s);
    // Inline: the reader makes one of most attribute values it keeps.
    StringHash(const char* s) : StringHash(s ? s : "", s ? std::strlen(s) : 0) {}
    /// The `size` bytes at `s`.
    StringHash(const char* s, size_t size) : text(s, size), hash(fnv1(s, size)) {}

    /// FNV-1 (multiply, then exclusive-or per byte) over `size` bytes.
    static uint32_t fnv1(const char* data, size_t size)
    {
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < size; ++i)
            hash = fnv1Next(hash, static_cast<unsigned char>(data[i]));
        return hash;
    }
    /// One step of fnv1: the hash with `byte` taken in.
    static uint32_t fnv1Next(uint32_t hash, unsigned char byte) { return (hash * 16777619u) ^ byte; }

    const char* c_str() const { return text.c_str(); }
    bool empty() const { return text.empty(); }
};

// Inline: maps keyed by texts compare them at every step, mostly by hash alone.
inline bool operator<(const StringHash& a, const StringHash& b)
{
    if (a.hash != b.hash)
        return a.hash < b.hash;
    return a.text < b.text;
}

inline bool operator==(const StringHash& a, const StringHash& b)
{
    return a.hash == b.hash && a.text == b.text;
}

inline bool operator!=(const StringHash& a, const StringHash& b)
{
    return !(a == b);
}

} // namespace mox
