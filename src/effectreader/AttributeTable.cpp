#include "effectreader/AttributeTable.h"

namespace mox
{
namespace jex
{

AttributeTable::AttributeTable(const pugi::xml_node& element) : element(element)
{
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute())
    {
        if (count == c_capacity)
        {
            overflow = true;
            return;
        }
        names[count] = attribute.name();
        attributes[count] = attribute;
        ++count;
    }
}

} // namespace jex
} // namespace mox
