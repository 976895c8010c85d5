#pragma once

#include <pugixml.hpp>

#include <cstddef>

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
        for (size_t i = 0; i < count; ++i)
            if (sameText(names[i], name))
                return slots[i].attribute;
        return c_none;
    }

private:
    static constexpr size_t c_capacity = 16;
    pugi::xml_node element;
    size_t count = 0;
    /// More attributes than the table holds: the document is asked.
    bool overflow = false;
    const char* names[c_capacity];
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
