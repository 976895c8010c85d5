#pragma once

#include <pugixml.hpp>

#include <cstddef>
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

/// The attributes of one element, gathered once, so that a step that asks for
/// many names, most of them absent, compares the names in place instead of
/// asking the document for each.
class AttributeTable
{
public:
    explicit AttributeTable(const pugi::xml_node& element);

    /// The first attribute of that name, as pugi::xml_node::attribute gives it;
    /// an empty attribute when there is none.
    pugi::xml_attribute operator[](const char* name) const
    {
        if (overflow)
            return element.attribute(name);
        const size_t at = indexOf(name);
        return at == count ? c_none : slots[at].attribute;
    }

    /// The value of the first attribute of that name; "" when there is none, as
    /// the library gives it.
    const char* value(const char* name) const
    {
        if (overflow)
            return element.attribute(name).value();
        const size_t at = indexOf(name);
        return at == count ? "" : values[at];
    }

    // The library's conversions, asked only for attributes that are there.
    int asInt(const char* name, int defaultValue) const
    {
        if (overflow)
            return element.attribute(name).as_int(defaultValue);
        const size_t at = indexOf(name);
        return at == count ? defaultValue : slots[at].attribute.as_int(defaultValue);
    }
    unsigned asUint(const char* name, unsigned defaultValue) const
    {
        if (overflow)
            return element.attribute(name).as_uint(defaultValue);
        const size_t at = indexOf(name);
        return at == count ? defaultValue : slots[at].attribute.as_uint(defaultValue);
    }
    bool asBool(const char* name, bool defaultValue) const
    {
        if (overflow)
            return element.attribute(name).as_bool(defaultValue);
        const size_t at = indexOf(name);
        return at == count ? defaultValue : slots[at].attribute.as_bool(defaultValue);
    }

private:
    /// The first attribute of that name in the table; `count` when there is none.
    size_t indexOf(const char* name) const
    {
        size_t at = 0;
        while (at < count && !sameText(names[at], name))
            ++at;
        return at;
    }

    static constexpr size_t c_capacity = 16;
    pugi::xml_node element;
    size_t count = 0;
    /// More attributes than the table holds: the document is asked.
    bool overflow = false;
    const char* names[c_capacity];
    const char* values[c_capacity];
    // The library's attribute handle is built out of line: the slots are filled
    // by copying handles, never built empty first.
    union Slot
    {
        Slot() {}
        pugi::xml_attribute attribute;
    };
    Slot slots[c_capacity];

    /// An empty attribute, built once.
    static const pugi::xml_attribute c_none;
};

} // namespace jex
} // namespace mox
