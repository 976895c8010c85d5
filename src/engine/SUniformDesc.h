#pragma once

#include "engine/SGenericUniformDesc.h"
#include "toolkit/MOXTString.h"

#include <cstdint>

/** What the panels show of one uniform of a shader effect. */
struct SUniformDesc
{
    uint32_t semantic = 0;
    SGenericUniformDesc desc = {SGenericUniformDesc::eKindUnset, SGenericUniformDesc::eComponentUnset, 0, 0};
    CMOXTString variableName;
    /** The semantic's name, with the uniform's index appended for an indexed semantic. */
    CMOXTString semanticName;
    /** GLSL type name of desc. */
    CMOXTString typeName;
    /** The value at the last draw, as text; empty for shapes without a text form. */
    CMOXTString valueText;
    /** A semantic of the toolkit or of the program (id below 73), not a user one. */
    bool builtIn = false;
};
