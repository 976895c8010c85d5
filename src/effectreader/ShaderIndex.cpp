#include "effectreader/ShaderIndex.h"

#include <cstdint>

namespace mox
{
namespace jex
{

size_t ShaderIndex::start(const StringHash& name, const StringHash& version) const
{
    // The names' FNV values differ mostly in their low bits: multiplied, the high
    // bits of the product depend on all of them.
    const uint64_t c_spread = 0x9E3779B97F4A7C15ull;
    const uint64_t mixed = (uint64_t(name.hash) * c_spread) ^ uint64_t(version.hash);
    return size_t((mixed * c_spread) >> shift);
}

size_t ShaderIndex::slotOf(const StringHash& name, const StringHash& version) const
{
    const size_t mask = slots.size() - 1;
    size_t at = start(name, version);
    for (;; at = (at + 1) & mask)
    {
        const Slot& slot = slots[at];
        if (!slot.shader)
            return at;
        if (slot.nameHash == name.hash && slot.versionHash == version.hash && slot.shader->name.text == name.text &&
            slot.version->text == version.text)
            return at;
    }
}

void ShaderIndex::grow()
{
    std::vector<Slot> old;
    old.swap(slots);
    slots.resize(old.empty() ? 64 : 2 * old.size());
    shift = 64;
    for (size_t size = slots.size(); size > 1; size /= 2)
        --shift;
    for (const Slot& slot : old)
        if (slot.shader)
            slots[slotOf(slot.shader->name, *slot.version)] = slot;
}

void ShaderIndex::add(const StringHash& version, const effect::Shader& shader)
{
    if (2 * (used + 1) > slots.size())
        grow();
    Slot& slot = slots[slotOf(shader.name, version)];
    if (!slot.shader)
        ++used;
    slot.nameHash = shader.name.hash;
    slot.versionHash = version.hash;
    slot.version = &version;
    slot.shader = &shader;
}

const effect::Shader* ShaderIndex::find(const StringHash& name, const StringHash& version) const
{
    if (slots.empty())
        return nullptr;
    return slots[slotOf(name, version)].shader;
}

} // namespace jex
} // namespace mox
