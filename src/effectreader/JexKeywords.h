#pragma once

#include "effectreader/EffectTypes.h"
#include "effectreader/KeyedName.h"

#include <pugixml.hpp>
#include <cctype>
#include <cstring>
#include <string>

namespace mox
{
namespace jex
{

/// One keyword of a lookup table.
template <typename T>
struct Keyword
{
    template <size_t N>
    constexpr Keyword(const char (&keyword)[N], T keywordValue) : name(keyword), value(keywordValue)
    {
    }

    KeyedName name;
    T value;
};

/// Finds `text` among the keywords (whole text, exact case); gives `fallback`
/// when none is equal.
template <typename T, size_t N>
T lookupKeyword(const Keyword<T> (&table)[N], const char* text, T fallback)
{
    const uint64_t key = KeyedName::keyOf(text);
    for (const Keyword<T>& keyword : table)
        if (keyword.name.matches(text, key))
            return keyword.value;
    return fallback;
}

/// `c` through std::tolower. Lower-case letters, digits and the underscore,
/// the bytes keywords are made of, are their own lower case in every locale and
/// skip the call.
inline char lowerByte(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
        return c;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

/// Finds `text` in lower case (each byte through std::tolower) among the
/// keywords, which are all lower case, without making a string of it; gives
/// `fallback` when none is equal. Keywords are shorter than 64 bytes.
template <typename T, size_t N>
T lookupKeywordLowered(const Keyword<T> (&table)[N], const char* text, T fallback)
{
    // No keyword is empty: an absent attribute, the most common case, is none.
    if (text[0] == 0)
        return fallback;
    char lowered[64];
    size_t length = 0;
    for (; text[length] != 0; ++length)
    {
        // Longer than every keyword: equal to none.
        if (length == sizeof(lowered) - 1)
            return fallback;
        lowered[length] = lowerByte(text[length]);
    }
    lowered[length] = 0;
    const uint64_t key = KeyedName::keyOf(lowered);
    for (const Keyword<T>& keyword : table)
        if (keyword.name.matches(lowered, key))
            return keyword.value;
    return fallback;
}

/// Scope keyword of a buffer or uniform; Effect when the attribute is absent,
/// and Effect with an Error message when its value is no keyword.
ScopeKind scopeFromString(const pugi::xml_attribute& attribute);

/// Data-type name in any case; None with a Warning when unknown.
GpuDatatypes dataTypeFromString(const char* name);

/// Filter keyword ("nearest", "linear", "cubic", "none") in any case; Nearest,
/// without a message, when the attribute is absent or its value is no keyword.
Filter filterFromAttribute(const pugi::xml_attribute& attribute);

/// As filterFromAttribute, from an attribute's value ("" when absent).
Filter filterFromString(const char* text);

/// "clamp" or "repeat" in any case; `defaultMode`, without a message, when the
/// attribute is absent or its value is neither.
SamplerAddressMode wrapFromAttribute(const pugi::xml_attribute& attribute, SamplerAddressMode defaultMode);

/// As wrapFromAttribute, from an attribute's value ("" when absent).
SamplerAddressMode wrapFromString(const char* text, SamplerAddressMode defaultMode);

/// Texture format name in any case; 8-bit RGBA when absent, the same with a
/// Warning when unknown.
TextureFormat getFormat(const pugi::xml_attribute& attribute);

/// Shader type keyword in any case; Unspecified when unknown.
ShaderType shaderTypeFromString(const char* text);

} // namespace jex
} // namespace mox
