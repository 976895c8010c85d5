/*
 * Gives three of a new effect's lists a starting capacity of 100.
 */
#include "toolkit/MOXTJEXParserEffect.h"

SMOXTJEXParserEffect::SMOXTJEXParserEffect()
{
    uniforms.SetCapacity(100);
    attributes.SetCapacity(100);
    textures.SetCapacity(100);
}
