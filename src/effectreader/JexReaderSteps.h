#pragma once

// The element steps of the XML effect reader, shared by its source files.

#include "effectreader/Effect.h"
#include "effectreader/IAssetProvider.h"
#include "effectreader/StringHash.h"

#include <pugixml.hpp>
#include <set>

namespace mox
{
namespace jex
{

/// Adds the "apiVersion" value of every element below `node` (not of `node`
/// itself) to `versions`; iterative, so nesting depth costs no stack.
void findVersions(std::set<StringHash>& versions, const pugi::xml_node& node);

void readTexture(effect::Effect& effect, const pugi::xml_node& element);
void readBuffer(effect::Effect& effect, const pugi::xml_node& element);
void readShader(effect::Effect& effect, const pugi::xml_node& element, const IAssetProvider* provider);

/// The text of an element: every text and CDATA child, joined in order.
std::string elementText(const pugi::xml_node& element);

} // namespace jex
} // namespace mox
