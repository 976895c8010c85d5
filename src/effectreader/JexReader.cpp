#include "effectreader/JexReader.h"

#include "effectreader/AttributeTable.h"
#include "effectreader/JexReaderSteps.h"
#include "effectreader/MoxError.h"

#include <cstring>
#include <memory>
#include <vector>

namespace mox
{
namespace jex
{

namespace
{

// The library walks its own tree without a call per step, and without recursion.
class VersionFinder : public pugi::xml_tree_walker
{
public:
    explicit VersionFinder(std::set<StringHash>& found) : versions(found) {}

    bool for_each(pugi::xml_node& node) override
    {
        if (const pugi::xml_attribute version = node.attribute("apiVersion"))
        {
            // Documents name a few versions many times: a value equal to the one
            // met last is in the set already.
            const char* value = version.value();
            if (!last || !sameText(value, last))
            {
                versions.insert(StringHash(value));
                last = value;
            }
        }
        return true;
    }

private:
    std::set<StringHash>& versions;
    const char* last = nullptr;
};

} // namespace

void findVersions(std::set<StringHash>& versions, const pugi::xml_node& node)
{
    VersionFinder finder(versions);
    pugi::xml_node(node).traverse(finder);
}

void readJEX(const Stream& stream, const IAssetProvider* provider, effect::Effect& effect)
{
    // Parsed in place: the buffer must outlive the document. The bytes from the
    // position to the end, as Stream::readToEnd gives them, into memory that is not
    // cleared first, since the read fills it.
    const size_t size = stream._getSize();
    const size_t position = stream._getPosition();
    const size_t count = size > position ? size - position : 0;
    const std::unique_ptr<char[]> buffer(count != 0 ? new char[count] : nullptr);
    if (count != 0)
    {
        size_t dataRead = 0;
        stream.read(1, count, buffer.get(), dataRead);
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer_inplace(buffer.get(), count, pugi::parse_default, pugi::encoding_auto);
    if (!parsed || document.empty())
        throw InvalidDataError("[JexParser::readAsset_]: Failed to parse JEX file - not valid XML");
    const pugi::xml_node root = document.first_child();
    if (!root || std::strcmp(root.name(), "jex") != 0)
        throw InvalidDataError("[JexParser::readAsset_]: Failed to parse JEX file - root <jex> element not found");

    for (const pugi::xml_attribute attribute : root.attributes())
        effect.rootAttributes[StringHash(attribute.name())] = attribute.value();

    std::set<StringHash> versions{StringHash()};
    findVersions(versions, root);
    for (const StringHash& version : versions)
    {
        effect.shadersByVersion[version];
        effect.pipelinesByVersion[version];
    }

    // The kinds are read in this order, each in document order; each child's kind is
    // found once.
    enum Kind
    {
        Texture,
        Buffer,
        Shader,
        Pipeline,
        EffectElement,
        Kinds
    };
    static const char* const c_kinds[Kinds] = {"texture", "buffer", "shader", "pipeline", "effect"};
    std::vector<std::pair<Kind, pugi::xml_node>> children;
    children.reserve(64);
    size_t perKind[Kinds] = {};
    for (const pugi::xml_node child : root.children())
    {
        const char* name = child.name();
        for (int kind = 0; kind < Kinds; ++kind)
            if (sameText(name, c_kinds[kind]))
            {
                children.emplace_back(Kind(kind), child);
                ++perKind[kind];
                break;
            }
    }
    const auto each = [&children](Kind kind, auto&& read) {
        for (const auto& child : children)
            if (child.first == kind)
                read(child.second);
    };

    each(Texture, [&effect](const pugi::xml_node& element) { readTexture(effect, element); });
    each(Buffer, [&effect](const pugi::xml_node& element) { readBuffer(effect, element); });
    ReadContext context(effect);
    context.shaders.reserve(perKind[Shader], versions.size());
    each(Shader, [&context, provider](const pugi::xml_node& element) { readShader(context, element, provider); });
    each(Pipeline, [&context](const pugi::xml_node& element) { readPipeline(context, element); });
    bool defaultDepthTextureAdded = false;
    each(EffectElement, [&effect, &defaultDepthTextureAdded](pugi::xml_node element) {
        readEffect(effect, element, defaultDepthTextureAdded);
    });
}

effect::Effect readJEX(const Stream& stream, const IAssetProvider* provider)
{
    effect::Effect effect;
    readJEX(stream, provider, effect);
    return effect;
}

} // namespace jex
} // namespace mox
