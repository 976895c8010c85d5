/*
 * Describes a render pass as nested plain data: a pass owns its subpasses, these own groups, and
 * groups own pipeline references with their conditions. Pipelines are referred to by name, not by
 * pointer, so a user of a reference has to look the name up.
 */
#pragma once

#include "effectreader/StringHash.h"

#include <cstdint>
#include <vector>

namespace mox
{
namespace effect
{

/// What a pipeline reference needs to be used.
enum class PipelineConditionKind : uint32_t
{
    Always = 0,
    UniformSemanticPresent = 1,
    AttributeSemanticPresent = 2,
    UniformSemanticNotPresent = 3,
    AttributeSemanticNotPresent = 4,
};

struct PipelineCondition
{
    PipelineConditionKind type = PipelineConditionKind::Always;
    /// The semantic the condition tests.
    StringHash value;
};

struct PipelineReference
{
    StringHash pipelineName;
    std::vector<PipelineCondition> conditions;
    std::vector<StringHash> exportIdentifiers;
};

struct SubpassGroup
{
    StringHash name;
    std::vector<PipelineReference> pipelines;
};

struct Subpass
{
    // There are four slots of each kind, and one that was not set holds the empty text.
    StringHash targets[4];
    StringHash inputs[4];
    bool usesDepthStencil = true;
    std::vector<SubpassGroup> groups;
};

struct Pass
{
    StringHash name;
    StringHash targetDepthStencil;
    std::vector<Subpass> subpasses;
};

} // namespace effect
} // namespace mox
