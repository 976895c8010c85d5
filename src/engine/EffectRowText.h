#pragma once

#include <string>

/**
 * How the effects' task-list rows name a material, in one place for the rows that say it and
 * for the effect manager, which names it anew in the rows it keeps when the material is renamed.
 */
namespace EffectRowText
{

/** How a row about the material begins: "Material 'name'". */
inline std::string MaterialLead(const std::string& name)
{
    return "Material '" + name + "'";
}

/** How a row about a mesh that lacks data the material's effect needs ends. */
inline std::string MaterialRequires(const std::string& name)
{
    return ", material '" + name + "' requires them.";
}

/** The row's text naming the material `to` where it named it `from`; any other text as it is. */
inline std::string Renamed(const std::string& text, const std::string& from, const std::string& to)
{
    const std::string lead = MaterialLead(from);
    if (text.compare(0, lead.size(), lead) == 0)
        return MaterialLead(to) + text.substr(lead.size());
    const std::string tail = MaterialRequires(from);
    if (text.size() >= tail.size() && text.compare(0, 6, "Mesh '") == 0 &&
        text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        return text.substr(0, text.size() - tail.size()) + MaterialRequires(to);
    return text;
}

} // namespace EffectRowText
