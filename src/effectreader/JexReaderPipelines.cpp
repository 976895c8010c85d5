// Pipeline elements of an XML effect: one definition per API version.
#include "effectreader/AttributeTable.h"
#include "effectreader/JexKeywords.h"
#include "effectreader/JexReaderSteps.h"
#include "effectreader/Logger.h"
#include "effectreader/PipelineKeywords.h"
#include "effectreader/Strings.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace mox
{
namespace jex
{
namespace
{

using effect::PipelineDefinition;

// An 8-bit index; -1 (all ones) stands for a value not given.
uint8_t index8(const AttributeTable& attributes, const KeyedName& name, int defaultValue)
{
    // Only the low 8 bits are kept: -1 becomes 255 and 256 becomes 0.
    return static_cast<uint8_t>(attributes.asInt(name, defaultValue));
}

StringHash hashed(const AttributeTable& attributes, const KeyedName& name)
{
    return StringHash(attributes.value(name));
}

// The attribute names of one face's stencil values.
struct StencilNames
{
    // There is no name for a comparison function here, since the faces share one. The two
    // constants below fill these members by position, and as all have the same type, a swapped
    // pair would still compile.
    KeyedName opDepthFail;
    KeyedName opDepthPass;
    KeyedName opStencilFail;
    KeyedName compareMask;
    KeyedName writeMask;
    KeyedName reference;
};

const StencilNames c_frontStencil = {"stencilOpDepthFailFront", "stencilOpDepthPassFront", "stencilOpStencilFailFront",
                                     "stencilCompareMaskFront", "stencilWriteMaskFront",   "stencilReferenceFront"};
const StencilNames c_backStencil = {"stencilOpDepthFailBack", "stencilOpDepthPassBack", "stencilOpStencilFailBack",
                                    "stencilCompareMaskBack", "stencilWriteMaskBack",   "stencilReferenceBack"};

// With this single entry the lookup is a yes or no question: "linear" in any case gives true,
// everything else the fallback.
const Keyword<bool> c_linear[] = {{"linear", true}};

// The state comes in holding the values common to both faces, and each of them serves as the
// fallback of its own override. With stencilReference 3 and stencilReferenceBack 5, the front face
// keeps 3 and the back face gets 5.
void overrideStencil(const AttributeTable& attributes, const StencilNames& names, effect::StencilState& state)
{
    state.opDepthFail = stencilOpFromString(attributes.value(names.opDepthFail), state.opDepthFail);
    state.opDepthPass = stencilOpFromString(attributes.value(names.opDepthPass), state.opDepthPass);
    state.opStencilFail = stencilOpFromString(attributes.value(names.opStencilFail), state.opStencilFail);
    state.compareMask = attributes.asUint(names.compareMask, state.compareMask);
    state.writeMask = attributes.asUint(names.writeMask, state.writeMask);
    state.reference = attributes.asUint(names.reference, state.reference);
}

} // namespace

void addElementsToPipelines(ReadContext& context, PipelineDefinitions& definitions, pugi::xml_node& element,
                            const char* version, PipelineAdder adder)
{
    // A null version means that the element names none and goes into every definition. An empty
    // string is not null: it selects the definition of the empty version alone.
    if (version)
    {
        const StringHash key(version);
        adder(context, key, definitionFor(context.effect, definitions, key), element);
        return;
    }
    // The adder must not add to or remove from this list while the loop runs over it.
    for (auto& entry : definitions)
        adder(context, *entry.first, *entry.second, element);
}

void addPipelineAttribute(ReadContext&, const StringHash&, PipelineDefinition& definition, pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    effect::AttributeSemantic attribute;
    attribute.semantic = hashed(attributes, "semantic");
    attribute.variableName = hashed(attributes, "variable");
    // An unknown type gives None and a Warning, and the attribute is still added. The message also
    // makes addToPipelines read the element again for each further version.
    attribute.dataType = dataTypeFromString(attributes.value("dataType"));
    attribute.location = index8(attributes, "location", 0);
    attribute.vboBinding = index8(attributes, "vboBinding", 0);
    definition.attributes.push_back(std::move(attribute));
}

void addPipelineUniform(ReadContext&, const StringHash&, PipelineDefinition& definition, pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    effect::UniformSemantic uniform;
    uniform.set = index8(attributes, "set", 0);
    uniform.binding = index8(attributes, "binding", 0);
    uniform.semantic = hashed(attributes, "semantic");
    uniform.variableName = hashed(attributes, "variable");
    uniform.dataType = dataTypeFromString(attributes.value("dataType"));
    uniform.arrayElements = attributes.asUint("arrayElements", 0);
    // Absent and zero both count as one element, so arrayElements is at least 1 afterwards.
    if (uniform.arrayElements == 0)
        uniform.arrayElements = 1;
    // The attribute itself is passed, not its text, because an absent scope is silently Effect
    // while a value that is no keyword also logs an Error.
    uniform.scope = scopeFromString(attributes["scope"]);
    definition.uniforms.push_back(std::move(uniform));
}

void addPipelineShader(ReadContext& context, const StringHash& version, PipelineDefinition& definition,
                       pugi::xml_node& element)
{
    // An element without a version comes here once per definition. Its name is hashed and looked
    // up the first time and kept in the context, so the following calls only have to pick the
    // version. Another element replaces the kept values.
    if (element != context.shaderElement)
    {
        context.shaderName = StringHash(element.attribute("name").value());
        context.shaderVersions = context.shaders.findName(context.shaderName);
        context.shaderElement = element;
    }
    const StringHash& name = context.shaderName;
    if (const effect::Shader* shader = context.shaders.find(context.shaderVersions, version))
    {
        // The definition holds a pointer, not a copy, so the shader must stay at its address for
        // as long as the definition is used.
        definition.shaders.push_back(shader);
        return;
    }
    // Not read by this read: maybe by an earlier one into the same effect.
    auto& shaders = context.effect.shadersByVersion[version];
    const auto found = shaders.find(name);
    if (found != shaders.end())
    {
        definition.shaders.push_back(&found->second);
        return;
    }
    // A missing shader is only reported: the pipeline keeps the shaders it has found and reading
    // goes on. The empty version has no text to print, hence the separate message.
    if (version.empty())
        Log(Warning, "JEXParser: Could not find shader with name [%s] referenced in pipeline [%s] for api unspecified.",
            name.c_str(), definition.name.c_str());
    else
        Log(Warning, "JEXParser: Could not find shader with name [%s] referenced in pipeline [%s] for api [%s]",
            name.c_str(), definition.name.c_str(), version.c_str());
}

void addPipelineBuffer(ReadContext& context, const StringHash&, PipelineDefinition& definition,
                       pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    const StringHash name = hashed(attributes, "name");
    // The buffers must have been read before the pipelines, as readJEX does; a reference to an
    // unknown one is reported and left out.
    const auto found = context.effect.buffers.find(name);
    if (found == context.effect.buffers.end())
    {
        Log(Error, "JEXParser: Could not find buffer definition [%s] referenced in pipeline [%s]", name.c_str(),
            definition.name.c_str());
        return;
    }
    effect::BufferRef buffer;
    buffer.binding = index8(attributes, "binding", 0);
    buffer.set = index8(attributes, "set", 0);
    buffer.semantic = hashed(attributes, "semantic");
    buffer.type = bufferBindingTypeFromString(attributes.value("type"));
    buffer.bufferName = name;

    using effect::BufferBindingType;
    const bool uniform = buffer.type == BufferBindingType::Uniform || buffer.type == BufferBindingType::UniformDynamic;
    // The bits gather over all references: a buffer used once as uniform and once as storage ends
    // with 0x10 | 0x20 = 0x30. Setting them again for the same element changes nothing.
    found->second.bindingUses |= uniform ? 0x10u : 0x20u;
    found->second.isDynamic =
        buffer.type == BufferBindingType::UniformDynamic || buffer.type == BufferBindingType::StorageDynamic;
    definition.buffers.push_back(std::move(buffer));
}

void addPipelineTexture(ReadContext& context, const StringHash&, PipelineDefinition& definition,
                        pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    const StringHash name = hashed(attributes, "name");
    // Unlike an unknown buffer, an unknown texture is skipped without a message. The read then
    // counts as quiet, and since nothing was appended, addToPipelines carries nothing over to the
    // other versions.
    if (context.effect.textures.find(name) == context.effect.textures.end())
        return;
    effect::TextureReference texture;
    texture.textureName = name;
    texture.binding = index8(attributes, "binding", 0);
    // An absent set becomes 255, not 0, so it stays distinct from a given set 0. An absent binding
    // is simply 0.
    texture.set = index8(attributes, "set", -1);
    texture.semantic = hashed(attributes, "semantic");
    texture.variableName = hashed(attributes, "variable");

    const unsigned minification = unsigned(filterFromString(attributes.value("minification")));
    const unsigned magnification = unsigned(filterFromString(attributes.value("magnification")));
    const bool linearMipmaps = lookupKeywordLowered(c_linear, attributes.value("mipmap"), false);
    // Packs three choices into one byte: minification in bits 0 and 1, magnification in bits 2 and
    // 3, linear mipmaps in bit 4. This needs Filter values below 4, or the fields would run into
    // each other. Values 1 and 2 with linear mipmaps give 1 + 8 + 16 = 25.
    texture.samplerFilter = static_cast<uint8_t>(minification + 4 * magnification + (linearMipmaps ? 16 : 0));

    // r, s, t first; then u, x override r, v, y override s and w, z override t.
    const SamplerAddressMode clamp = SamplerAddressMode::Clamp;
    texture.wrapS = wrapFromString(attributes.value("wrap_s"), clamp);
    texture.wrapT = wrapFromString(attributes.value("wrap_t"), clamp);
    texture.wrapR = wrapFromString(attributes.value("wrap_r"), clamp);
    // From here on the present value is the fallback, so an absent or unknown attribute changes
    // nothing and the last valid one wins. With wrap_s "repeat", no wrap_v and wrap_y "clamp",
    // wrapS goes repeat, repeat, clamp.
    texture.wrapR = wrapFromString(attributes.value("wrap_u"), texture.wrapR);
    texture.wrapS = wrapFromString(attributes.value("wrap_v"), texture.wrapS);
    texture.wrapT = wrapFromString(attributes.value("wrap_w"), texture.wrapT);
    texture.wrapR = wrapFromString(attributes.value("wrap_x"), texture.wrapR);
    texture.wrapS = wrapFromString(attributes.value("wrap_y"), texture.wrapS);
    texture.wrapT = wrapFromString(attributes.value("wrap_z"), texture.wrapT);
    definition.textures.push_back(std::move(texture));
}

void addPipelineInputAttachment(ReadContext&, const StringHash&, PipelineDefinition& definition,
                                pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    effect::InputAttachmentRef attachment;
    attachment.set = index8(attributes, "set", -1);
    attachment.binding = index8(attributes, "binding", 0);
    // Set and target index are 255 when absent, as 0 is a usable value for both.
    attachment.targetIndex = index8(attributes, "targetIndex", -1);
    definition.inputAttachments.push_back(attachment);
}

void addPipelineBlending(ReadContext&, const StringHash&, PipelineDefinition& definition, pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    // Written in place and in full: attributes that are absent go back to their defaults, so a
    // second blending element replaces the first instead of adding to it. The default factors, One
    // and Zero, keep the source and drop the destination.
    effect::BlendState& blending = definition.blending;
    blending.enabled = attributes.asBool("enabled", false);
    blending.srcColorFactor = blendFactorFromString(attributes.value("srcColorFactor"), BlendFactor::One);
    blending.srcAlphaFactor = blendFactorFromString(attributes.value("srcAlphaFactor"), BlendFactor::One);
    blending.dstColorFactor = blendFactorFromString(attributes.value("dstColorFactor"), BlendFactor::Zero);
    blending.dstAlphaFactor = blendFactorFromString(attributes.value("dstAlphaFactor"), BlendFactor::Zero);
    blending.colorBlendOp = blendOpFromString(attributes.value("colorBlendOp"));
    blending.alphaBlendOp = blendOpFromString(attributes.value("alphaBlendOp"));

    // Lowered first, so "RG" and "rg" are the same. An absent or empty mask enables all four
    // channels.
    const std::string mask = strings::toLower(attributes.value("writeMask"));
    if (mask.empty())
        blending.writeMask = 15;
    else if (mask == "none")
        blending.writeMask = 0;
    else
    {
        const auto has = [&mask](char c) { return mask.find(c) != std::string::npos; };
        // The letters may come in any order and others are ignored: "rg" gives 1 + 2 = 3 and
        // "bgra" gives 15. Text with none of the four letters gives 0.
        blending.writeMask = (has('r') ? 1u : 0u) | (has('g') ? 2u : 0u) | (has('b') ? 4u : 0u) | (has('a') ? 8u : 0u);
    }
}

void addPipelineDepthStencil(ReadContext&, const StringHash&, PipelineDefinition& definition,
                             pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    definition.depthFunc = comparisonModeFromString(attributes.value("depthFunc"), CompareOp::Less);
    definition.depthTest = attributes.asBool("depthTest", false);
    definition.depthWrite = attributes.asBool("depthWrite", true);
    definition.stencilTest = attributes.asBool("stencilTest", true);

    // The attributes without a face suffix are gathered here first, to become the starting point
    // of both faces.
    effect::StencilState common;
    common.opDepthFail = stencilOpFromString(attributes.value("stencilOpDepthFail"), effect::StencilOp::Keep);
    common.opDepthPass = stencilOpFromString(attributes.value("stencilOpDepthPass"), effect::StencilOp::Keep);
    common.opStencilFail = stencilOpFromString(attributes.value("stencilOpStencilFail"), effect::StencilOp::Keep);
    common.compareMask = attributes.asUint("stencilCompareMask", 0xFF);
    common.writeMask = attributes.asUint("stencilWriteMask", 0xFF);
    common.reference = attributes.asUint("stencilReference", 0);
    // There is no per-face comparison: both faces keep this one.
    common.compareOp = comparisonModeFromString(attributes.value("stencilFunc"), CompareOp::Always);
    // The copies must come before the overrides, which use the values already in each face as
    // their fallbacks.
    definition.stencilFront = common;
    definition.stencilBack = common;
    overrideStencil(attributes, c_frontStencil, definition.stencilFront);
    overrideStencil(attributes, c_backStencil, definition.stencilBack);
}

void addPipelineRasterization(ReadContext&, const StringHash&, PipelineDefinition& definition,
                              pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    definition.faceCulling = faceCullingFromString(attributes.value("faceCulling"));
    // Counter-clockwise is the winding when the attribute is absent. Both members are written on
    // every call, so the last element applied decides both.
    definition.frontFaceWinding = faceWindingFromString(attributes["frontFaceWinding"].as_string("ccw"));
}

void addPipelineVertexInputBinding(ReadContext&, const StringHash&, PipelineDefinition& definition,
                                   pugi::xml_node& element)
{
    const AttributeTable attributes(element);
    effect::PipelineVertexBinding binding;
    binding.index = attributes.asUint("index", 0);
    binding.stepRate = stepRateFromString(attributes.value("stepRate"));
    definition.vertexBinding.push_back(binding);
}

namespace
{

// What an element that reads the same for every API version left in the definition it
// was applied to, carried over to another definition.
using PipelineCopier = void (*)(const PipelineDefinition& from, size_t before, PipelineDefinition& to);
// The size of the list such an element appends to, before it is applied.
using PipelineCounter = size_t (*)(const PipelineDefinition& definition);

// The list is a template argument, so each use is a plain function that fits the PipelineCounter
// pointer in the groups table.
template <typename T, std::vector<T> PipelineDefinition::*List> size_t countOf(const PipelineDefinition& definition)
{
    return (definition.*List).size();
}

// Copies only what the element just read has added. If the source held 2 entries before and holds
// 3 now, entry 2 alone is copied. The earlier ones must stay out: the target has its own, and
// their number may differ because of elements meant for one version.
template <typename T, std::vector<T> PipelineDefinition::*List>
void copyAppended(const PipelineDefinition& from, size_t before, PipelineDefinition& to)
{
    for (size_t i = before; i < (from.*List).size(); ++i)
        (to.*List).push_back((from.*List)[i]);
}

void copyBlending(const PipelineDefinition& from, size_t, PipelineDefinition& to)
{
    to.blending = from.blending;
}

// Must name every member that addPipelineDepthStencil writes. One left out would reach the first
// version's definition and none of the others.
void copyDepthStencil(const PipelineDefinition& from, size_t, PipelineDefinition& to)
{
    to.depthFunc = from.depthFunc;
    to.depthTest = from.depthTest;
    to.depthWrite = from.depthWrite;
    to.stencilTest = from.stencilTest;
    to.stencilFront = from.stencilFront;
    to.stencilBack = from.stencilBack;
}

// As with copyDepthStencil, the members here have to match those that addPipelineRasterization
// writes.
void copyRasterization(const PipelineDefinition& from, size_t, PipelineDefinition& to)
{
    to.faceCulling = from.faceCulling;
    to.frontFaceWinding = from.frontFaceWinding;
}

// How one kind of child element is handled: the name it is recognised by, the function that reads
// it into a definition, and the two functions that let addToPipelines read it once for several
// versions.
struct Group
{
    KeyedName name;
    PipelineAdder adder;
    /// Null for elements whose reading depends on the version, or that change the
    /// effect other than in the same way for each version.
    PipelineCopier copy;
    // Null for elements that overwrite members instead of appending. Any entry that uses
    // copyAppended needs it, or the copy would start at 0 and repeat earlier entries.
    PipelineCounter count;
};

// An element without "apiVersion" goes into every definition. Where what it reads does not
// depend on the version, it is read once and carried over; unless reading it logged
// something: then each definition reads it, so every message comes once per version.
void addToPipelines(ReadContext& context, PipelineDefinitions& definitions, pugi::xml_node& element,
                    const char* version, const Group& group)
{
    // Reading once pays off only with a copier, at least two definitions and an element meant for
    // all of them; anything else is read directly.
    if (!group.copy || definitions.size() < 2 || version)
    {
        addElementsToPipelines(context, definitions, element, version, group.adder);
        return;
    }
    const auto first = definitions.begin();
    PipelineDefinition& read = *first->second;
    // Taken before the adder runs, so that it marks where the new entries begin.
    const size_t before = group.count ? group.count(read) : 0;
    // Comparing the number of log calls before and after tells whether this read logged something.
    const size_t logged = LogCallCount();
    group.adder(context, *first->first, read, element);
    const bool quiet = LogCallCount() == logged;
    // Starts at the second definition, since the first has been read above. Either way each
    // definition gets the element exactly once.
    for (auto other = std::next(first); other != definitions.end(); ++other)
    {
        if (quiet)
            group.copy(read, before, *other->second);
        else
            group.adder(context, *other->first, *other->second, element);
    }
}

} // namespace

// Finds the definition of a version in the list, which is sorted by version, or makes one and
// inserts it where it keeps that order. The result lives in the effect, not in the list, so it is
// not moved by the insertion into the list.
PipelineDefinition& definitionFor(effect::Effect& effect, PipelineDefinitions& definitions, const StringHash& version)
{
    auto at = definitions.begin();
    while (at != definitions.end() && *at->first < version)
        ++at;
    if (at != definitions.end() && !(version < *at->first))
        return *at->second;
    // A version none of the definitions has: a definition without a name, as the
    // pipeline's name is given to the versions known when its element is met.
    auto& byName = effect.pipelinesByVersion[version];
    const auto slot = byName.emplace(StringHash(), PipelineDefinition()).first;
    // A nameless definition of this version may exist already, and emplace then leaves it as it
    // was; the assignment empties it.
    slot->second = PipelineDefinition();
    // The list stores the address of the map's own key, not of the parameter, because
    // addElementsToPipelines passes a local that is gone after the call.
    definitions.insert(at, {&effect.pipelinesByVersion.find(version)->first, &slot->second});
    return slot->second;
}

// Works in three stages: it sorts the children into groups and collects the versions they name,
// sets up one empty definition per version, and then applies the children group by group. The
// working lists belong to the context and are cleared here, so nothing carries over from the
// pipeline before.
void readPipeline(ReadContext& context, const pugi::xml_node& element, const ScannedChildren& elementChildren)
{
    effect::Effect& effect = context.effect;
    using effect::AttributeSemantic;
    using effect::InputAttachmentRef;
    using effect::PipelineVertexBinding;
    using effect::TextureReference;
    using effect::UniformSemantic;
    // The order matters twice: it is the order in which the kinds are applied, and the positions
    // are used as numbers below, by the reserve calls and by c_rasterization. A new kind put
    // anywhere but at the end shifts them.
    static const Group groups[] = {
        {"attribute", addPipelineAttribute, copyAppended<AttributeSemantic, &PipelineDefinition::attributes>,
         countOf<AttributeSemantic, &PipelineDefinition::attributes>},
        {"uniform", addPipelineUniform, copyAppended<UniformSemantic, &PipelineDefinition::uniforms>,
         countOf<UniformSemantic, &PipelineDefinition::uniforms>},
        {"shader", addPipelineShader, nullptr, nullptr},
        // What a buffer reference changes in the effect's buffer is the same for each
        // version, so the reference read once stands for all of them.
        {"buffer", addPipelineBuffer, copyAppended<effect::BufferRef, &PipelineDefinition::buffers>,
         countOf<effect::BufferRef, &PipelineDefinition::buffers>},
        {"texture", addPipelineTexture, copyAppended<TextureReference, &PipelineDefinition::textures>,
         countOf<TextureReference, &PipelineDefinition::textures>},
        {"inputattachment", addPipelineInputAttachment,
         copyAppended<InputAttachmentRef, &PipelineDefinition::inputAttachments>,
         countOf<InputAttachmentRef, &PipelineDefinition::inputAttachments>},
        {"blending", addPipelineBlending, copyBlending, nullptr},
        {"depthstencil", addPipelineDepthStencil, copyDepthStencil, nullptr},
        {"rasterization", addPipelineRasterization, copyRasterization, nullptr},
        {"vbobinding", addPipelineVertexInputBinding,
         copyAppended<PipelineVertexBinding, &PipelineDefinition::vertexBinding>,
         countOf<PipelineVertexBinding, &PipelineDefinition::vertexBinding>},
    };
    constexpr size_t c_groups = sizeof(groups) / sizeof(groups[0]);
    // The position of "rasterization" in the table above, counted from 0.
    constexpr size_t c_rasterization = 8;

    StringHash name;
    for (const pugi::xml_attribute attribute : element.attributes())
        if (sameText(attribute.name(), "name"))
            name = StringHash(attribute.value());

    // The children are looked at once: their group and their version. The versions are
    // mostly all among the effect's already; any other is kept aside.
    const std::vector<StringHash>& known = effect.getVersions();
    static const StringHash c_unversioned;
    std::vector<StringHash>& others = context.otherVersions;
    others.clear();
    // Every pipeline gets a definition for the empty version, even when no element asks for one.
    if (std::find(known.begin(), known.end(), c_unversioned) == known.end())
        others.push_back(c_unversioned);
    std::vector<PipelineChild>& children = context.pipelineChildren;
    children.clear();
    size_t perGroup[c_groups] = {};
    for (const ScannedChild& scanned : elementChildren)
    {
        const pugi::xml_node child = scanned.node;
        const char* version = scanned.version;
        if (version)
        {
            // Compared as text: a known version is not hashed again.
            const auto same = [version](const StringHash& known) { return sameText(known.text, version); };
            // A version is collected even if its element turns out to belong to no group.
            // Duplicates in the list do no harm, as they are removed after sorting.
            if (std::find_if(known.begin(), known.end(), same) == known.end())
                others.emplace_back(version);
        }
        const char* childName = child.name();
        const uint64_t childKey = KeyedName::keyOf(childName);
        for (size_t g = 0; g < c_groups; ++g)
            if (groups[g].name.matches(childName, childKey))
            {
                // The name and version are kept with the group number, so that applying the groups
                // later needs no further text comparison.
                children.push_back({child, version, g});
                ++perGroup[g];
                break;
            }
    }
    std::vector<const StringHash*>& versions = context.pipelineVersions;
    versions.clear();
    for (const StringHash& version : known)
        versions.push_back(&version);
    // Pointers into this list are taken only now that it is complete, since growing it could move
    // its strings and leave the pointers dangling.
    for (const StringHash& version : others)
        versions.push_back(&version);
    const auto before = [](const StringHash* a, const StringHash* b) { return *a < *b; };
    const auto same = [](const StringHash* a, const StringHash* b) { return *a == *b; };
    // Sorting brings equal versions together, which std::unique needs, and gives the order that
    // definitionFor relies on. The comparisons look at the strings, not at the pointers.
    std::sort(versions.begin(), versions.end(), before);
    versions.erase(std::unique(versions.begin(), versions.end(), same), versions.end());

    // Each version's definition is read in its place in the effect; one read earlier
    // under the same name is replaced whole.
    PipelineDefinitions& definitions = context.definitions;
    definitions.clear();
    for (const StringHash* version : versions)
    {
        auto byVersion = effect.pipelinesByVersion.find(*version);
        if (byVersion == effect.pipelinesByVersion.end())
            byVersion = effect.pipelinesByVersion.emplace(*version, effect::Effect::NameMap<PipelineDefinition>()).first;
        // Gives the existing definition when the name is taken. Emptying it then keeps the lists
        // of an earlier pipeline of that name from mixing with the new ones.
        const auto slot = byVersion->second.try_emplace(name);
        PipelineDefinition& definition = slot.first->second;
        if (!slot.second)
            definition = PipelineDefinition();
        definition.name = name;
        // The counts cover the children of all versions, so they are upper limits. With 3
        // attributes, one of them for a single version, each definition has room for 3 while most
        // need 2.
        definition.attributes.reserve(perGroup[0]);
        definition.uniforms.reserve(perGroup[1]);
        definition.shaders.reserve(perGroup[2]);
        definition.buffers.reserve(perGroup[3]);
        definition.textures.reserve(perGroup[4]);
        definition.inputAttachments.reserve(perGroup[5]);
        definition.vertexBinding.reserve(perGroup[9]);
        // The list points at the key and the definition inside the effect's maps, so what the
        // adders write goes straight into the effect.
        definitions.emplace_back(&byVersion->first, &definition);
    }

    // Grouped by kind first, in document order within a kind. For kinds that overwrite, the later
    // element wins: a blending element without a version that follows one for a single version
    // replaces that one too.
    for (size_t g = 0; g < c_groups; ++g)
        for (PipelineChild& child : children)
            if (child.group == g)
                addToPipelines(context, definitions, child.node, child.version, groups[g]);
    // Cull mode and winding may stand on the pipeline element itself.
    if (perGroup[c_rasterization] == 0)
    {
        // A copy of the handle, because the adder takes a node it may change; it still refers to
        // the same element. This also runs when the element has neither attribute, and then sets
        // the defaults.
        pugi::xml_node self = element;
        static const Group c_self = {"", addPipelineRasterization, copyRasterization, nullptr};
        // An absent attribute must be passed on as null. Its value() would be an empty string,
        // which selects the empty version's definition instead of all of them.
        const pugi::xml_attribute version = element.attribute("apiVersion");
        addToPipelines(context, definitions, self, version ? version.value() : nullptr, c_self);
    }
}

} // namespace jex
} // namespace mox
