#pragma once

#include "effectreader/EffectTypes.h"
#include "effectreader/Pass.h"
#include "effectreader/PipelineDefinition.h"
#include "effectreader/StringHash.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mox
{
namespace effect
{

struct TextureDefinition
{
    StringHash name;
    /// Stored only; no file is opened.
    StringHash path;
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format = TextureFormat::rgba8();
};

struct BufferDefinition
{
    struct Entry
    {
        StringHash semantic;
        GpuDatatypes dataType = GpuDatatypes::None;
        int32_t arrayElements = 1;
    };

    StringHash name;
    /// 0x10 bound as a uniform buffer, 0x20 as a storage buffer.
    uint32_t bindingUses = 0;
    /// Whether the last pipeline reference binds it as a dynamic buffer.
    bool isDynamic = false;
    std::vector<Entry> entries;
    ScopeKind scope = ScopeKind::Effect;
    bool multibuffering = false;
};

struct Shader
{
    StringHash name;
    std::string source;
    ShaderType type = ShaderType::Unspecified;
};

/// A whole XML effect. Pipeline definitions point at shader records inside
/// `shadersByVersion`, so an effect is moved, never copied: moving keeps every
/// map node at its address.
class Effect
{
public:
    template <typename T>
    using NameMap = std::map<StringHash, T>;

    Effect() = default;
    Effect(Effect&&) = default;
    Effect& operator=(Effect&&) = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    /// The API versions: on first use the keys of `pipelinesByVersion`, in
    /// map order; never refreshed afterwards.
    const std::vector<StringHash>& getVersions() const;

    StringHash name;
    NameMap<std::string> rootAttributes;
    NameMap<NameMap<Shader>> shadersByVersion;
    NameMap<NameMap<PipelineDefinition>> pipelinesByVersion;
    NameMap<TextureDefinition> textures;
    NameMap<BufferDefinition> buffers;
    std::vector<Pass> passes;

private:
    mutable std::vector<StringHash> versions;
};

} // namespace effect
} // namespace mox
