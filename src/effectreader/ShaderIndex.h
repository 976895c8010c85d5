#pragma once

#include "effectreader/Effect.h"
#include "effectreader/StringHash.h"

#include <cstddef>
#include <vector>

namespace mox
{
namespace jex
{

/// The shaders one read has stored in an effect, by name and API version, so
/// that a pipeline finds each of them in one probe instead of a walk down the
/// effect's maps. It only points into the effect's maps: the shaders and the
/// version keys must stay where they are while it is used.
class ShaderIndex
{
public:
    /// Files `shader`, kept in the effect under `version` and its own name;
    /// one filed before under the same name and version is replaced.
    void add(const StringHash& version, const effect::Shader& shader);

    /// The shader filed under that name and version; null when there is none.
    const effect::Shader* find(const StringHash& name, const StringHash& version) const;

private:
    // The hashes are kept beside the pointers: a probe reads no shader but the one
    // it finds.
    struct Slot
    {
        size_t nameHash = 0;
        size_t versionHash = 0;
        const StringHash* version = nullptr;
        const effect::Shader* shader = nullptr;
    };

    /// Where the probe for that name and version starts.
    size_t start(const StringHash& name, const StringHash& version) const;
    /// The slot that holds that name and version, or the empty one it would go to.
    size_t slotOf(const StringHash& name, const StringHash& version) const;
    void grow();

    /// Open addressing, a power of two in size, never more than half full.
    std::vector<Slot> slots;
    size_t used = 0;
    /// 64 less the bits of a slot number.
    unsigned shift = 64;
};

} // namespace jex
} // namespace mox
