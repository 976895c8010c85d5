#include "effectreader/ShaderIndex.h"

#include <algorithm>

namespace mox
{
namespace jex
{

size_t ShaderIndex::start(size_t nameHash) const
{
    // The names' FNV values differ mostly in their low bits: multiplied, the high
    // bits of the product depend on all of them.
    return size_t((uint64_t(nameHash) * 0x9E3779B97F4A7C15ull) >> shift);
}

size_t ShaderIndex::slotOf(const StringHash& name) const
{
    const size_t mask = slots.size() - 1;
    for (size_t at = start(name.hash);; at = (at + 1) & mask)
    {
        const Slot& slot = slots[at];
        if (!slot.first || (slot.nameHash == name.hash && slot.first->name.text == name.text))
            return at;
    }
}

void ShaderIndex::rehash(size_t size)
{
    std::vector<Slot> old(size);
    old.swap(slots);
    shift = 64;
    for (size_t bits = slots.size(); bits > 1; bits /= 2)
        --shift;
    // The names are distinct: each goes to the first empty slot of its probe.
    const size_t mask = slots.size() - 1;
    for (const Slot& slot : old)
        if (slot.first)
        {
            size_t at = start(slot.nameHash);
            while (slots[at].first)
                at = (at + 1) & mask;
            slots[at] = slot;
        }
}

void ShaderIndex::reserve(size_t names, size_t perName)
{
    // A document may name many versions, few shaders each: no more room than the
    // common case needs.
    versions.reserve(names * (perName < 8 ? perName : 8));
    size_t size = 64;
    while (size < 2 * names)
        size *= 2;
    if (size > slots.size())
        rehash(size);
}

void ShaderIndex::clear()
{
    // A table a large document grew is given up rather than wiped at every read.
    if (slots.size() > 1024)
        std::vector<Slot>().swap(slots);
    else
        std::fill(slots.begin(), slots.end(), Slot());
    versions.clear();
    used = 0;
}

void ShaderIndex::add(const StringHash& version, const effect::Shader& shader)
{
    if (2 * (used + 1) > slots.size())
        rehash(slots.empty() ? 64 : 2 * slots.size());
    Slot& slot = slots[slotOf(shader.name)];
    if (!slot.first)
    {
        ++used;
        slot.nameHash = shader.name.hash;
        slot.first = &shader;
    }
    for (Versions at = slot.versions; at != c_none; at = versions[at].next)
    {
        Version& known = versions[at];
        if (known.versionHash == version.hash && known.version->text == version.text)
        {
            known.shader = &shader;
            return;
        }
    }
    versions.push_back({version.hash, &version, &shader, slot.versions});
    slot.versions = Versions(versions.size() - 1);
}

ShaderIndex::Versions ShaderIndex::findName(const StringHash& name) const
{
    if (slots.empty())
        return c_none;
    return slots[slotOf(name)].versions;
}

const effect::Shader* ShaderIndex::find(Versions at, const StringHash& version) const
{
    for (; at != c_none; at = versions[at].next)
    {
        const Version& known = versions[at];
        if (known.versionHash == version.hash && known.version->text == version.text)
            return known.shader;
    }
    return nullptr;
}

} // namespace jex
} // namespace mox
