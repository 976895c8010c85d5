#pragma once

#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTJEXParserSemantic.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTStringHash.h"

#include <cstdint>

/** One TEXTURE line of an [EFFECT]: the texture's NAME and the unit it is bound to. */
struct SMOXTJEXParserEffectTexture
{
    SMOXTJEXParserEffectTexture() : unit(0) {}

    CMOXTStringHash name;
    uint32_t unit;
};

/** One TARGET line of an [EFFECT]: the buffer type ("COLOR" or "DEPTH") and the target's NAME. */
struct SMOXTTargetPair
{
    CMOXTString bufferType;
    CMOXTString targetName;
};

/** One [EFFECT] section; copied whole, lists element by element. */
struct SMOXTJEXParserEffect
{
    SMOXTJEXParserEffect();

    CMOXTStringHash name;
    /** The [ANNOTATION] lines, each followed by a line feed. */
    CMOXTString annotation;
    CMOXTStringHash vertexShaderName;
    CMOXTStringHash fragmentShaderName;
    CMOXTArray<SMOXTJEXParserSemantic> uniforms;
    CMOXTArray<SMOXTJEXParserSemantic> attributes;
    CMOXTArray<SMOXTJEXParserEffectTexture> textures;
    CMOXTArray<SMOXTTargetPair> targets;
};
