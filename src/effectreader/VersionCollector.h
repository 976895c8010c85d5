#pragma once

#include "effectreader/KeyedName.h"
#include "effectreader/StringHash.h"

#include <pugixml.hpp>
#include <cstddef>
#include <set>
#include <string>

namespace mox
{
namespace jex
{

/// Gathers the "apiVersion" values of elements into a set of versions.
/// Documents name a few versions many times: a value equal to one met before
/// is in the set already, and is found by its text without being hashed.
class VersionCollector
{
public:
    explicit VersionCollector(std::set<StringHash>& found) : versions(found) {}

    /// Adds the "apiVersion" of `node` when it has one; gives that value, or
    /// null when it has none.
    const char* add(const pugi::xml_node& node)
    {
        const pugi::xml_attribute attribute = node.attribute("apiVersion");
        if (!attribute)
            return nullptr;
        const char* version = attribute.value();
        for (size_t i = 0; i < seenCount; ++i)
            if (sameText(*seen[i], version))
                return version;
        // Set elements stay where they are, so their texts can be pointed at.
        const auto at = versions.insert(StringHash(version)).first;
        if (seenCount < c_seenTexts)
            seen[seenCount++] = &at->text;
        return version;
    }

private:
    static constexpr size_t c_seenTexts = 8;
    std::set<StringHash>& versions;
    const std::string* seen[c_seenTexts];
    size_t seenCount = 0;
};

/// Adds the "apiVersion" value of every element below `node` (not of `node`
/// itself) to `versions`, in document order. The walk needs no recursion, so
/// nesting depth costs no stack.
void findVersions(std::set<StringHash>& versions, const pugi::xml_node& node);

} // namespace jex
} // namespace mox
