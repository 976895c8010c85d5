#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mox
{
namespace jex
{

/// Whether two texts are equal, compared in place (names are short, and most
/// differ in their first bytes).
inline bool sameText(const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

/// Whether `text` holds the bytes of the C string `other`, compared in place
/// (the library's comparison measures `other` first).
inline bool sameText(const std::string& text, const char* other)
{
    const size_t size = text.size();
    const char* bytes = text.data();
    for (size_t i = 0; i < size; ++i)
        if (other[i] == 0 || other[i] != bytes[i])
            return false;
    return other[size] == 0;
}

/// A name or keyword the reader looks for, with its first eight bytes in one
/// word (zeros past its end): most names differ within them, so a table of
/// names is searched one word per entry. Made from a literal, the word is a
/// constant.
struct KeyedName
{
    template <size_t N>
    constexpr KeyedName(const char (&name)[N])
        : text(name), key(byte(name, N - 1, 0) | byte(name, N - 1, 1) << 8 | byte(name, N - 1, 2) << 16 |
                          byte(name, N - 1, 3) << 24 | byte(name, N - 1, 4) << 32 | byte(name, N - 1, 5) << 40 |
                          byte(name, N - 1, 6) << 48 | byte(name, N - 1, 7) << 56)
    {
    }
    /// Any NUL-terminated name.
    explicit KeyedName(const char* name) : text(name), key(keyOf(name)) {}

    /// The word of a NUL-terminated name.
    static uint64_t keyOf(const char* name)
    {
        uint64_t key = 0;
        for (size_t i = 0; i < 8 && name[i] != 0; ++i)
            key |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
        return key;
    }
    /// Whether a name of this word has bytes past the eighth to compare.
    static bool isLong(uint64_t key) { return (key >> 56) != 0; }
    /// Whether `other`, whose word is `otherKey`, is this name.
    bool matches(const char* other, uint64_t otherKey) const
    {
        return otherKey == key && (!isLong(key) || sameText(other + 8, text + 8));
    }

    const char* text;
    uint64_t key;

private:
    static constexpr uint64_t byte(const char* name, size_t size, size_t i)
    {
        return i < size ? uint64_t(static_cast<unsigned char>(name[i])) : 0;
    }
};

} // namespace jex
} // namespace mox
