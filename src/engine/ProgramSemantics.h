#pragma once

#include "engine/SGenericUniformDesc.h"
#include "toolkit/MOXTJEXSemantics.h"
#include "toolkit/MOXTString.h"

#include <cstdint>

/** One uniform semantic: its name and id (the layout of the toolkit's built-in rows). */
using SUniformSemantic = SMOXTJEXUniformSemantic;

/** Ids of the engine's own semantics, which follow the toolkit's 62. */
enum EKalmirSemantic : uint32_t
{
    eKalmirSemantic_GEOMETRYCOUNTER = 62,
    eKalmirSemantic_LASTTIME,
    eKalmirSemantic_ELAPSEDTIME,
    eKalmirSemantic_BOUNDINGCENTER,
    eKalmirSemantic_BOUNDINGSPHERERADIUS,
    eKalmirSemantic_BOUNDINGBOXSIZE,
    eKalmirSemantic_BOUNDINGBOXMIN,
    eKalmirSemantic_BOUNDINGBOXMAX,
    eKalmirSemantic_MOUSEPOSITION,
    eKalmirSemantic_LEFTMOUSEDOWN,
    eKalmirSemantic_RIGHTMOUSEDOWN,
    eKalmirSemantic_End
};

const unsigned c_uiNumKalmirSemantics = eKalmirSemantic_End - eKalmirSemantic_GEOMETRYCOUNTER;
/** The toolkit's semantics and the engine's together. */
const unsigned c_uiNumAllSemantics = c_uiNumBuiltInSemantics + c_uiNumKalmirSemantics;

/** The engine's 11 semantics, ids 62 to 72 in order. */
extern const SUniformSemantic c_psKalmirSemantics[c_uiNumKalmirSemantics];

/** What the effect panels and the semantic list show of one semantic. */
struct SSemanticDescription
{
    uint32_t id;
    /** Used with a numeric index after its name (UV0, LIGHTCOLOR5). */
    bool indexed;
    /** GLSL type of the value; alternatives separated by ';'. */
    CMOXTString valueType;
    /** Starts with " - ". */
    CMOXTString description;
};

/** Row k describes the k-th semantic of the toolkit's table followed by the engine's. */
extern const SSemanticDescription c_psSemanticDesc[c_uiNumAllSemantics];

/** Points out at the engine's table and returns its row count (11). */
unsigned GetKalmirSemantics(const SUniformSemantic** out);

/** The semantic of an id from either table; null for an unknown id. */
const SUniformSemantic* GetUniformSemantic(uint32_t id);

/** The first description row of the id; null when there is none. */
const SSemanticDescription* GetUniformSemanticDescription(uint32_t id);

/**
 * One line per semantic in description-row order: the name, a space, dots up to 23 characters,
 * a space, the value type and the description. No line break after the last line.
 */
CMOXTString GetSemanticsList();

/** The GLSL type name of a uniform value description ("vec3", "mat4", ...), or "unknown". */
void UtilGetShaderVariableDataType(const SGenericUniformDesc& desc, CMOXTString& out);
