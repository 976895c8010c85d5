#pragma once

#include <cstdint>

/** Ids of the built-in uniform semantics. */
enum EMOXTJEXUniformSemantic : uint32_t
{
    eMOXTJEXSemantic_POSITION = 0,
    eMOXTJEXSemantic_NORMAL,
    eMOXTJEXSemantic_TANGENT,
    eMOXTJEXSemantic_BINORMAL,
    eMOXTJEXSemantic_UV,
    eMOXTJEXSemantic_VERTEXCOLOR,
    eMOXTJEXSemantic_BONEINDEX,
    eMOXTJEXSemantic_BONEWEIGHT,
    eMOXTJEXSemantic_WORLD,
    eMOXTJEXSemantic_WORLDI,
    eMOXTJEXSemantic_WORLDIT,
    eMOXTJEXSemantic_VIEW,
    eMOXTJEXSemantic_VIEWI,
    eMOXTJEXSemantic_VIEWIT,
    eMOXTJEXSemantic_PROJECTION,
    eMOXTJEXSemantic_PROJECTIONI,
    eMOXTJEXSemantic_PROJECTIONIT,
    eMOXTJEXSemantic_WORLDVIEW,
    eMOXTJEXSemantic_WORLDVIEWI,
    eMOXTJEXSemantic_WORLDVIEWIT,
    eMOXTJEXSemantic_WORLDVIEWPROJECTION,
    eMOXTJEXSemantic_WORLDVIEWPROJECTIONI,
    eMOXTJEXSemantic_WORLDVIEWPROJECTIONIT,
    eMOXTJEXSemantic_VIEWPROJECTION,
    eMOXTJEXSemantic_VIEWPROJECTIONI,
    eMOXTJEXSemantic_VIEWPROJECTIONIT,
    eMOXTJEXSemantic_OBJECT,
    eMOXTJEXSemantic_OBJECTI,
    eMOXTJEXSemantic_OBJECTIT,
    eMOXTJEXSemantic_UNPACKMATRIX,
    eMOXTJEXSemantic_BONECOUNT,
    eMOXTJEXSemantic_BONEMATRIXARRAY,
    eMOXTJEXSemantic_BONEMATRIXARRAYIT,
    eMOXTJEXSemantic_MATERIALOPACITY,
    eMOXTJEXSemantic_MATERIALSHININESS,
    eMOXTJEXSemantic_MATERIALCOLORAMBIENT,
    eMOXTJEXSemantic_MATERIALCOLORDIFFUSE,
    eMOXTJEXSemantic_MATERIALCOLORSPECULAR,
    eMOXTJEXSemantic_LIGHTCOLOR,
    eMOXTJEXSemantic_LIGHTPOSMODEL,
    eMOXTJEXSemantic_LIGHTPOSWORLD,
    eMOXTJEXSemantic_LIGHTPOSEYE,
    eMOXTJEXSemantic_LIGHTDIRMODEL,
    eMOXTJEXSemantic_LIGHTDIRWORLD,
    eMOXTJEXSemantic_LIGHTDIREYE,
    eMOXTJEXSemantic_LIGHTATTENUATION,
    eMOXTJEXSemantic_LIGHTFALLOFF,
    eMOXTJEXSemantic_EYEPOSMODEL,
    eMOXTJEXSemantic_EYEPOSWORLD,
    eMOXTJEXSemantic_TEXTURE,
    eMOXTJEXSemantic_ANIMATION,
    eMOXTJEXSemantic_VIEWPORTPIXELSIZE,
    eMOXTJEXSemantic_VIEWPORTCLIPPING,
    eMOXTJEXSemantic_TIME,
    eMOXTJEXSemantic_TIMECOS,
    eMOXTJEXSemantic_TIMESIN,
    eMOXTJEXSemantic_TIMETAN,
    eMOXTJEXSemantic_TIME2PI,
    eMOXTJEXSemantic_TIME2PICOS,
    eMOXTJEXSemantic_TIME2PISIN,
    eMOXTJEXSemantic_TIME2PITAN,
    eMOXTJEXSemantic_RANDOM,
    eMOXTJEXSemantic_NumSemantics
};

/** One built-in semantic: its upper-case name and id. */
struct SMOXTJEXUniformSemantic
{
    const char* name;
    uint32_t id;
};

/** Rows in the built-in table. */
const unsigned int c_uiNumBuiltInSemantics = eMOXTJEXSemantic_NumSemantics;

/**
 * The constant table of the 62 built-in semantics in its stored row order, which is not id order
 * (row 23 is "UNPACKMATRIX", id 29); effect registries copy the rows in this order.
 */
const SMOXTJEXUniformSemantic* MOXTJEXSemanticsGetSemanticList();

/** The row whose name equals name exactly (case-sensitive, without index digits); null when none. */
const SMOXTJEXUniformSemantic* MOXTJEXSemanticsFindByName(const char* name);

/** The row with the given id; null for an id that is not built in. */
const SMOXTJEXUniformSemantic* MOXTJEXSemanticsFindById(uint32_t id);
