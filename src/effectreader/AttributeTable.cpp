/*
 * Copies an element's attributes into fixed arrays in document order, so that a forward search
 * meets the first of any duplicates.
 */
#include "effectreader/AttributeTable.h"

#include <new>

namespace mox
{
namespace jex
{

AttributeTable::AttributeTable(const pugi::xml_node& element) : element(element)
{
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute())
    {
        // Sixteen attributes still fit; only a seventeenth sets overflow.
        if (count == c_capacity)
        {
            overflow = true;
            return;
        }
        names[count] = attribute.name();
        keys[count] = KeyedName::keyOf(names[count]);
        values[count] = attribute.value();
        // The slot's constructor builds no attribute, so only slots below count hold one.
        new (&slots[count].attribute) pugi::xml_attribute(attribute);
        ++count;
    }
}

const pugi::xml_attribute AttributeTable::c_none;

} // namespace jex
} // namespace mox
