#pragma once

#include "effectreader/PipelineDefinition.h"

#include <pugixml.hpp>

namespace mox
{
namespace jex
{

/// Blend factor in any case; `defaultValue` when empty or unknown.
BlendFactor blendFactorFromString(const char* text, BlendFactor defaultValue);

/// Blend operation in any case; Add when the attribute is absent or empty, Add
/// with an Error message when its value is no keyword.
effect::BlendOp blendOpFromString(const pugi::xml_attribute& attribute);

/// As above, from an attribute's value ("" when absent).
effect::BlendOp blendOpFromString(const char* text);

/// Comparison in any case; `defaultValue` when empty or unknown.
CompareOp comparisonModeFromString(const char* text, CompareOp defaultValue);

/// Stencil operation in any case, from an attribute's value ("" when absent);
/// `defaultValue` when absent or unknown.
effect::StencilOp stencilOpFromString(const char* text, effect::StencilOp defaultValue);

/// Cull mode, exact case; None when absent or unknown.
effect::FaceCulling faceCullingFromString(const char* text);

/// Winding, exact case; CounterClockwise when unknown.
effect::FaceWinding faceWindingFromString(const char* text);

/// Step rate in any case; Vertex when absent or unknown.
effect::StepRate stepRateFromString(const char* text);

/// Buffer binding type in any case; Uniform when absent or unknown.
effect::BufferBindingType bufferBindingTypeFromString(const char* text);

} // namespace jex
} // namespace mox
