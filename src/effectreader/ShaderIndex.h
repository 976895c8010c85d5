#pragma once

#include "effectreader/Effect.h"
#include "effectreader/StringHash.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mox
{
namespace jex
{

/// The shaders one read has stored in an effect, by name and then by API
/// version, so that a pipeline finds a name in one probe and each of its
/// versions beside it, instead of walking down the effect's maps once per
/// version. It only points into the effect's maps: the shaders and the version
/// keys must stay where they are while it is used.
class ShaderIndex
{
public:
    /// A name's versions, as found by findName.
    using Versions = uint32_t;
    static constexpr Versions c_none = ~Versions(0);

    /// Room for `names` names in up to `perName` versions each (at most eight).
    void reserve(size_t names, size_t perName);

    /// Forgets every shader; the room stays, unless a large document made it.
    void clear();
    /// Files `shader`, kept in the effect under `version` and its own name;
    /// one filed before under the same name and version is replaced.
    void add(const StringHash& version, const effect::Shader& shader);

    /// The versions filed under that name; c_none when there are none.
    Versions findName(const StringHash& name) const;
    /// The shader among `versions` filed under that version; null when there is
    /// none.
    const effect::Shader* find(Versions versions, const StringHash& version) const;

private:
    // The hashes are kept beside the pointers: a probe reads no shader but the one
    // it finds.
    struct Slot
    {
        size_t nameHash = 0;
        const effect::Shader* first = nullptr;
        Versions versions = c_none;
    };
    struct Version
    {
        size_t versionHash;
        const StringHash* version;
        const effect::Shader* shader;
        Versions next;
    };

    /// Where the probe for a name of that hash starts.
    size_t start(size_t nameHash) const;
    /// The slot that holds that name, or the empty one it would go to.
    size_t slotOf(const StringHash& name) const;
    void rehash(size_t size);

    /// Open addressing, a power of two in size, never more than half full.
    std::vector<Slot> slots;
    std::vector<Version> versions;
    size_t used = 0;
    /// 64 less the bits of a slot number.
    unsigned shift = 64;
};

} // namespace jex
} // namespace mox
