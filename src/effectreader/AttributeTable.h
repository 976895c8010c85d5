#pragma once

#include "effectreader/KeyedName.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>

namespace mox
{
namespace jex
{

/// The attributes of one element, gathered once, so that a step that asks for
/// many names, most of them absent, compares the names in place instead of
/// asking the document for each.
class AttributeTable
{
public:
    explicit AttributeTable(const pugi::xml_node& element);

    /// The first attribute of that name, as pugi::xml_node::attribute gives it;
    /// an empty attribute when there is none.
    pugi::xml_attribute operator[](const KeyedName& name) const
    {
        if (overflow)
            return element.attribute(name.text);
        const size_t at = indexOf(name);
        return at == count ? c_none : slots[at].attribute;
    }

    /// The value of the first attribute of that name; "" when there is none, as
    /// the library gives it.
    const char* value(const KeyedName& name) const
    {
        if (overflow)
            return element.attribute(name.text).value();
        const size_t at = indexOf(name);
        return at == count ? "" : values[at];
    }

    // The library's conversions, asked only for attributes that are there.
    int asInt(const KeyedName& name, int defaultValue) const
    {
        if (overflow)
            return element.attribute(name.text).as_int(defaultValue);
        const size_t at = indexOf(name);
        return at == count ? defaultValue : slots[at].attribute.as_int(defaultValue);
    }
    unsigned asUint(const KeyedName& name, unsigned defaultValue) const
    {
        if (overflow)
            return element.attribute(name.text).as_uint(defaultValue);
        const size_t at = indexOf(name);
        return at == count ? defaultValue : slots[at].attribute.as_uint(defaultValue);
    }
    bool asBool(const KeyedName& name, bool defaultValue) const
    {
        if (overflow)
            return element.attribute(name.text).as_bool(defaultValue);
        const size_t at = indexOf(name);
        return at == count ? defaultValue : slots[at].attribute.as_bool(defaultValue);
    }

private:
    /// The first attribute of that name in the table; `count` when there is none.
    size_t indexOf(const KeyedName& name) const
    {
        size_t at = 0;
        while (at < count && !name.matches(names[at], keys[at]))
            ++at;
        return at;
    }

    static constexpr size_t c_capacity = 16;
    pugi::xml_node element;
    size_t count = 0;
    /// More attributes than the table holds: the document is asked.
    bool overflow = false;
    uint64_t keys[c_capacity];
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
