#pragma once

// The element steps of the XML effect reader, shared by its source files.

#include "effectreader/Effect.h"
#include "effectreader/IAssetProvider.h"
#include "effectreader/ShaderIndex.h"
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

/// The definitions one pipeline element is read into, each in its place in the
/// effect, with the version it is kept under; in the order of the versions.
using PipelineDefinitions = std::vector<std::pair<const StringHash*, effect::PipelineDefinition*>>;

/// A child of a pipeline element with what its steps look at more than once.
struct PipelineChild
{
    pugi::xml_node node;
    /// Its "apiVersion", null when it has none.
    const char* version;
    size_t group;
};

/// One version's text of a shader element while it is read.
struct ShaderPiece
{
    StringHash version;
    ShaderType type;
    std::string source;
    size_t codeSize;
};

/// A child of a shader element, with the piece it is read into.
struct ShaderChild
{
    pugi::xml_node node;
    size_t piece;
    bool versioned;
    bool isCode;
    /// A code element's one text, when it has exactly one, and its size.
    const char* text;
    size_t textSize;
};

/// The lists the steps of a read work in. They are emptied, not freed, from one
/// element to the next, and kept by the thread from one read to the next (unless
/// a large document grew them), so that a read of a small effect allocates none
/// of them.
struct ReadLists
{
    ShaderIndex shaders;
    std::vector<PipelineChild> pipelineChildren;
    std::vector<StringHash> otherVersions;
    std::vector<const StringHash*> pipelineVersions;
    PipelineDefinitions definitions;
    std::vector<ShaderPiece> shaderPieces;
    std::vector<ShaderChild> shaderChildren;
};

/// What the steps of one read share: the effect, the shaders it stored, and
/// the lists kept from one element to the next. The lists are taken from the
/// thread's and given back when the read ends; a read inside a read (an asset
/// provider that reads another effect) starts with lists of its own.
struct ReadContext : ReadLists
{
    explicit ReadContext(effect::Effect& target);
    ~ReadContext();
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;

    effect::Effect& effect;
    /// The name of the shader element a pipeline read last: one element without a
    /// version is looked up once per version.
    pugi::xml_node shaderElement;
    StringHash shaderName;
    ShaderIndex::Versions shaderVersions = ShaderIndex::c_none;
};

/// A child node of a shader or pipeline element, as the walk over the document
/// met it, with the value of its "apiVersion" attribute (null when it has none).
struct ScannedChild
{
    pugi::xml_node node;
    const char* version;
};

/// Every child node of one element, in document order.
struct ScannedChildren
{
    const ScannedChild* first;
    const ScannedChild* last;

    const ScannedChild* begin() const { return first; }
    const ScannedChild* end() const { return last; }
};

void readTexture(effect::Effect& effect, const pugi::xml_node& element);
void readBuffer(effect::Effect& effect, const pugi::xml_node& element);
void readShader(ReadContext& context, const pugi::xml_node& element, const ScannedChildren& children,
                const IAssetProvider* provider);

void readPipeline(ReadContext& context, const pugi::xml_node& element, const ScannedChildren& elementChildren);

/// Applies one child element of a pipeline to the pipeline's definitions.
using PipelineAdder = void (*)(ReadContext& context, const StringHash& version,
                               effect::PipelineDefinition& definition, pugi::xml_node& element);

/// The definition of `version` among `definitions`; one is made (without a name) for
/// a version they do not have.
effect::PipelineDefinition& definitionFor(effect::Effect& effect, PipelineDefinitions& definitions,
                                          const StringHash& version);

/// Calls `adder` for the version the element's "apiVersion" (`version`) names,
/// or for every definition when it has none (null).
void addElementsToPipelines(ReadContext& context, PipelineDefinitions& definitions, pugi::xml_node& element,
                            const char* version, PipelineAdder adder);

void addPipelineAttribute(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineUniform(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineShader(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineBuffer(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineTexture(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineInputAttachment(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineBlending(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineDepthStencil(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineRasterization(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);
void addPipelineVertexInputBinding(ReadContext&, const StringHash&, effect::PipelineDefinition&, pugi::xml_node&);

/// Reads one "effect" element into passes; the first pass without a
/// depth-stencil target of a read adds the default depth texture.
void readEffect(effect::Effect& effect, pugi::xml_node& element, bool& defaultDepthTextureAdded);
void addPass(effect::Effect& effect, pugi::xml_node& element, bool& defaultDepthTextureAdded);
void addSubpass(effect::Subpass& subpass, pugi::xml_node& element);
void addSubpassGroup(effect::SubpassGroup& group, pugi::xml_node& element);

} // namespace jex
} // namespace mox
