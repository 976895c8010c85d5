// Effect elements of an XML effect: passes, subpasses, groups and pipeline
// references. A missing level is read from its parent element.
#include "effectreader/AttributeTable.h"
#include "effectreader/JexKeywords.h"
#include "effectreader/JexReaderSteps.h"
#include "effectreader/Strings.h"

namespace mox
{
namespace jex
{
namespace
{

// Turns an effect element into passes, subpasses, groups and pipeline references. Control goes
// down one level at a time: readEffect appends passes through addPass, then readLevel sizes the
// list of the next level and has addSubpass or addSubpassGroup fill it. Where a level has no
// elements, the same element is handed down again, so a pipeline placed directly in an effect
// element still ends up in one pass, one subpass and one group. The defaultDepthTextureAdded flag
// belongs to the caller and carries over from pass to pass.
const char c_defaultDepthBuffer[] = "JexDefaultDepthBuffer";

using effect::PipelineConditionKind;

// The keywords must be lower case, because lookupKeywordLowered lowers the document's text and not
// the table: "RequiresUniformSemantic" finds the first entry.
const Keyword<PipelineConditionKind> c_conditions[] = {
    {"requiresuniformsemantic", PipelineConditionKind::UniformSemanticPresent},
    {"requiresuniformsemanticpresent", PipelineConditionKind::UniformSemanticPresent},
    {"requiresattributesemantic", PipelineConditionKind::AttributeSemanticPresent},
    {"requiresattributesemanticpresent", PipelineConditionKind::AttributeSemanticPresent},
    {"requiresuniformsemanticnotpresent", PipelineConditionKind::UniformSemanticNotPresent},
    {"requiresattributesemanticnotpresent", PipelineConditionKind::AttributeSemanticNotPresent},
};

size_t countChildren(const pugi::xml_node& element, const char* name)
{
    size_t count = 0;
    for (const pugi::xml_node child : element.children(name))
    {
        (void)child;
        ++count;
    }
    return count;
}

// One record per child named `childName`, or, without such children, one
// record read from the parent element itself.
template <typename Record>
void readLevel(std::vector<Record>& records, pugi::xml_node& element, const char* childName,
               void (*fill)(Record&, pugi::xml_node&))
{
    const size_t count = countChildren(element, childName);
    // Sized once before filling, so that the record handed to fill stays in place while its own
    // nested lists grow.
    records.resize(count == 0 ? 1 : count);
    if (count == 0)
    {
        fill(records.front(), element);
        return;
    }
    size_t i = 0;
    for (pugi::xml_node child : element.children(childName))
        fill(records[i++], child);
}

effect::TextureDefinition defaultDepthTexture()
{
    effect::TextureDefinition texture;
    // Must equal the key under which addPass stores the texture, which is also the name the passes
    // refer to.
    texture.name = StringHash(c_defaultDepthBuffer);
    texture.format = TextureFormat{TextureFormat::pack("d", 32), 10, 0};
    return texture;
}

effect::PipelineReference readPipelineReference(const pugi::xml_node& element)
{
    effect::PipelineReference reference;
    reference.pipelineName = StringHash(element.attribute("name").value());
    for (const pugi::xml_node condition : element.children("condition"))
    {
        // Without a "type" attribute the entry keeps its default type; a type that is no keyword
        // becomes Always.
        effect::PipelineCondition entry;
        if (const pugi::xml_attribute type = condition.attribute("type"))
            entry.type = lookupKeywordLowered(c_conditions, type.value(), PipelineConditionKind::Always);
        entry.value = StringHash(condition.attribute("name").value());
        reference.conditions.push_back(std::move(entry));
    }
    for (const pugi::xml_node identifier : element.children("exportIdentifier"))
        reference.exportIdentifiers.emplace_back(identifier.attribute("name").value());
    return reference;
}

} // namespace

void readEffect(effect::Effect& effect, pugi::xml_node& element, bool& defaultDepthTextureAdded)
{
    // A loop rather than a plain lookup, so that an element without a name leaves the effect's
    // present name alone.
    for (const pugi::xml_attribute attribute : element.attributes())
        if (sameText(attribute.name(), "name"))
            effect.name = StringHash(attribute.value());
    if (!element.child("pass"))
    {
        addPass(effect, element, defaultDepthTextureAdded);
        return;
    }
    for (pugi::xml_node pass : element.children("pass"))
        addPass(effect, pass, defaultDepthTextureAdded);
}

void addPass(effect::Effect& effect, pugi::xml_node& element, bool& defaultDepthTextureAdded)
{
    effect.passes.emplace_back();
    effect::Pass& pass = effect.passes.back();
    pass.name = StringHash(element.attribute("name").as_string(""));
    pass.targetDepthStencil = StringHash(element.attribute("targetDepthStencil").as_string(""));
    if (pass.targetDepthStencil.empty())
    {
        pass.targetDepthStencil = StringHash(c_defaultDepthBuffer);
        if (!defaultDepthTextureAdded)
        {
            // Only the first pass without a depth target gets here. It replaces a texture already
            // stored under this name; later passes just refer to it.
            effect.textures[pass.targetDepthStencil] = defaultDepthTexture();
            defaultDepthTextureAdded = true;
        }
    }
    readLevel(pass.subpasses, element, "subpass", addSubpass);
}

void addSubpass(effect::Subpass& subpass, pugi::xml_node& element)
{
    static const KeyedName targets[4] = {"target0", "target1", "target2", "target3"};
    static const KeyedName inputs[4] = {"input0", "input1", "input2", "input3"};
    const AttributeTable attributes(element);
    // Only the first target has a fallback name; targets 1 to 3 take the attribute's value as it
    // is.
    subpass.targets[0] = StringHash(attributes[targets[0]].as_string("default"));
    for (int i = 1; i < 4; ++i)
        subpass.targets[i] = StringHash(attributes.value(targets[i]));
    for (int i = 0; i < 4; ++i)
        subpass.inputs[i] = StringHash(attributes.value(inputs[i]));
    subpass.usesDepthStencil = attributes.asBool("usesDepthStencil", true);

    readLevel(subpass.groups, element, "subpassgroup", addSubpassGroup);
}

void addSubpassGroup(effect::SubpassGroup& group, pugi::xml_node& element)
{
    // A group read from a parent element takes that element's name: a pass "main" without
    // subpasses and groups gives a group "main".
    group.name = StringHash(element.attribute("name").as_string(""));
    group.pipelines.reserve(countChildren(element, "pipeline"));
    for (const pugi::xml_node pipeline : element.children("pipeline"))
        group.pipelines.push_back(readPipelineReference(pipeline));
}

} // namespace jex
} // namespace mox
