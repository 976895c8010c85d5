#pragma once

// The element steps of the XML effect reader, shared by its source files.

#include "effectreader/Effect.h"
#include "effectreader/IAssetProvider.h"
#include "effectreader/StringHash.h"

#include <pugixml.hpp>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

void readPipeline(effect::Effect& effect, const pugi::xml_node& element);

/// Applies one child element of a pipeline to the pipeline's definitions.
using PipelineAdder = void (*)(effect::Effect& effect, const StringHash& version,
                               effect::PipelineDefinition& definition, pugi::xml_node& element);

/// The definitions one pipeline element is read into, each in its place in the
/// effect, with the version it is kept under; in the order of the versions.
using PipelineDefinitions = std::vector<std::pair<const StringHash*, effect::PipelineDefinition*>>;

/// The definition of `version` among `definitions`; one is made (without a name) for
/// a version they do not have.
effect::PipelineDefinition& definitionFor(effect::Effect& effect, PipelineDefinitions& definitions,
                                          const StringHash& version);

/// Calls `adder` for the version the element's "apiVersion" (`version`) names,
/// or for every definition without one.
void addElementsToPipelines(effect::Effect& effect, PipelineDefinitions& definitions, pugi::xml_node& element,
                            const pugi::xml_attribute& version, PipelineAdder adder);

void addPipelineAttribute(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineUniform(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineShader(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineBuffer(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineTexture(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineInputAttachment(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineBlending(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineDepthStencil(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineRasterization(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineVertexInputBinding(effect::Effect&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);

/// Reads one "effect" element into passes; the first pass without a
/// depth-stencil target of a read adds the default depth texture.
void readEffect(effect::Effect& effect, pugi::xml_node& element, bool& defaultDepthTextureAdded);
void addPass(effect::Effect& effect, pugi::xml_node& element, bool& defaultDepthTextureAdded);
void addSubpass(effect::Subpass& subpass, pugi::xml_node& element);
void addSubpassGroup(effect::SubpassGroup& group, pugi::xml_node& element);

} // namespace jex
} // namespace mox
