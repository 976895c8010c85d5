/*
 * Answers questions about shader uniform semantics from two tables: the toolkit's built-in rows
 * and the engine's own, whose ids begin at 62. A lookup by id asks the toolkit first and then
 * indexes the engine's table, while a description is found by scanning for its id. The printed
 * list instead walks the name tables and the description table by position, so their row orders
 * have to agree. The tables are constant and the functions keep no state between calls. A separate
 * helper spells the GLSL type name of a uniform value description.
 */
#include "engine/ProgramSemantics.h"

#include <cstring>
#include <string>

// Rows stand in the order of EKalmirSemantic without gaps, because GetUniformSemantic uses the id
// minus 62 as the row index: BOUNDINGCENTER, id 65, has to be row 3. A new semantic needs an enum
// entry before eKalmirSemantic_End, a row at the same place here and one at the matching place in
// c_psSemanticDesc. The array size follows from the enum, so a forgotten row still compiles and
// leaves an empty one at the end.
const SUniformSemantic c_psKalmirSemantics[c_uiNumKalmirSemantics] = {
    {"GEOMETRYCOUNTER", eKalmirSemantic_GEOMETRYCOUNTER},
    {"LASTTIME", eKalmirSemantic_LASTTIME},
    {"ELAPSEDTIME", eKalmirSemantic_ELAPSEDTIME},
    {"BOUNDINGCENTER", eKalmirSemantic_BOUNDINGCENTER},
    {"BOUNDINGSPHERERADIUS", eKalmirSemantic_BOUNDINGSPHERERADIUS},
    {"BOUNDINGBOXSIZE", eKalmirSemantic_BOUNDINGBOXSIZE},
    {"BOUNDINGBOXMIN", eKalmirSemantic_BOUNDINGBOXMIN},
    {"BOUNDINGBOXMAX", eKalmirSemantic_BOUNDINGBOXMAX},
    {"MOUSEPOSITION", eKalmirSemantic_MOUSEPOSITION},
    {"LEFTMOUSEDOWN", eKalmirSemantic_LEFTMOUSEDOWN},
    {"RIGHTMOUSEDOWN", eKalmirSemantic_RIGHTMOUSEDOWN},
};

// The order is by position in the name tables, not by id: row 23 holds id 29, and ids 30 to 32
// come after 37. GetSemanticsList pairs row k with the k-th name, so sorting these rows by id
// would print descriptions beside the wrong names.
const SSemanticDescription c_psSemanticDesc[c_uiNumAllSemantics] = {
    {0, false, "vec4", " - Position Attribute"},
    {1, false, "vec3", " - Normal Attribute"},
    {2, false, "vec3", " - Tangent Attribute"},
    {3, false, "vec3", " - Binormal Attribute"},
    {4, true, "vec2", " - UV Attribute. UV0...UV7"},
    {5, false, "vec4", " - Vertex Colour Attribute"},
    {6, false, "vec4", " - Bone Index Attribute"},
    {7, false, "vec4", " - Bone Weight Attribute"},
    {8, false, "mat4", " - World matrix"},
    {9, false, "mat4", " - World Inverse matrix"},
    {10, false, "mat3", " - World Inverse Transpose matrix"},
    {11, false, "mat4", " - View matrix"},
    {12, false, "mat4", " - View Inverse matrix"},
    {13, false, "mat3", " - View Inverse Transpose matrix"},
    {14, false, "mat4", " - Projection matrix"},
    {15, false, "mat4", " - Projection Inverse matrix"},
    {16, false, "mat3", " - Projection Inverse Transpose matrix"},
    {17, false, "mat4", " - World-View matrix"},
    {18, false, "mat4", " - World-View Inverse matrix"},
    {19, false, "mat3", " - World-View Inverse Transpose matrix"},
    {20, false, "mat4", " - World-View-Projection matrix"},
    {21, false, "mat4", " - World-View-Projection Inverse matrix"},
    {22, false, "mat3", " - World-View-Projection Inverse Transpose matrix"},
    {29, false, "mat4",
     " - Matrix used to scale and offset vertex positions if the data has been exported with an unpack matrix"},
    {23, false, "mat4", " - View-Projection matrix"},
    {24, false, "mat4", " - View-Projection Inverse matrix"},
    {25, false, "mat3", " - View-Projection Inverse Transpose matrix"},
    {26, false, "mat4", " - Object matrix (no parent transformations)"},
    {27, false, "mat4", " - Object Inverse matrix (no parent transformations)"},
    {28, false, "mat3", " - Object Inverse Transpose matrix (no parent transformations)"},
    {33, false, "float", " - Opacity of material"},
    {34, false, "float", " - Shininess of material"},
    {35, false, "vec3", " - Ambient color of material"},
    {36, false, "vec3", " - Diffuse color of material"},
    {37, false, "vec3", " - Specular color of material"},
    {30, false, "int", " - Number of bones"},
    {31, false, "mat4", " - Bone Matrix Array"},
    {32, false, "mat3", " - Bone Matrix Array Inverse Transpose"},
    {38, true, "vec3", " - Colour of light (RGB). Example LIGHTCOLOR5."},
    {39, true, "vec3", " - Position of light n in model space. Example LIGHTPOSMODEL1"},
    {40, true, "vec3", " - Position of light n in world space. Example LIGHTPOSWORLD1"},
    {41, true, "vec3", " - Position of light n in view space. Example LIGHTPOSEYE1"},
    {42, true, "vec3", " - Direction of light n in model space. Example LIGHTDIRMODEL1"},
    {43, true, "vec3", " - Direction of light n in world space. Example LIGHTDIRWORLD1"},
    {44, true, "vec3", " - Direction of light n in view space. Example LIGHTDIREYE1"},
    {45, true, "vec3", " - Attenuation for spot lights (constant, linear, quadratic)."},
    {46, true, "vec2", " - Falloff for spot lights (angle, exponent)."},
    {47, false, "vec3", " - Eye position in model space"},
    {48, false, "vec3", " - Eye position in world space"},
    {49, true, "sampler2D;samplerCube", " - Sampler for texture. Example TEXTURE2"},
    {50, false, "float", " - Contains the object's distance through its animation (Range 0 to 1)"},
    {51, false, "vec2", " - Size of the viewport in pixels"},
    {52, false, "vec4", " - Near distance, far distance, width angle(radians), height angle(radians)"},
    {53, false, "float", " - The current time in seconds"},
    {54, false, "float", " - Cosine of the current time in seconds"},
    {55, false, "float", " - Sine of the current time in seconds"},
    {56, false, "float", " - Tangent of the current time in seconds"},
    {57, false, "float", " - The current time in seconds wrapped to 2*pi"},
    {58, false, "float", " - Cosine of the current time in seconds wrapped to 2*pi"},
    {59, false, "float", " - Sine of the current time in seconds wrapped to 2*pi"},
    {60, false, "float", " - Tangent of the current time in seconds wrapped to 2*pi"},
    {61, false, "float", " - A random value (Range 0 to 1)"},
    {62, false, "int",
     " - Resets to 0 at the beginning of each render frame and increases by one for each submission of geometry"},
    {63, false, "float", " - The last frame's time"},
    {64, false, "float", " - The time between adjacent frames"},
    {65, false, "vec3", " - Bounding box center"},
    {66, false, "float", " - Bounding sphere radius"},
    {67, false, "vec3", " - Bounding box size"},
    {68, false, "vec3", " - Bounding minimum for x, y, z"},
    {69, false, "vec3", " - Bounding maximum for x, y, z"},
    {70, false, "vec3", " - The mouse position on screen (x,y,time)"},
    {71, false, "vec4", " - The left mouse down state, and its position at that time ( x, y, isdown, timedown)"},
    {72, false, "vec4", " - The right mouse down state, and its position at that time (x, y, isdown, timedown)"},
};

unsigned GetKalmirSemantics(const SUniformSemantic** out)
{
    // A null out is allowed and leaves just the row count as the answer.
    if (out)
        *out = c_psKalmirSemantics;
    return c_uiNumKalmirSemantics;
}

const SUniformSemantic* GetUniformSemantic(uint32_t id)
{
    if (const SUniformSemantic* builtIn = MOXTJEXSemanticsFindById(id))
        return builtIn;
    // The range is half open: 62 gives row 0, 72 gives row 10, and 73 is eKalmirSemantic_End and
    // refused. The lower bound also keeps the unsigned subtraction from wrapping.
    if (id >= eKalmirSemantic_GEOMETRYCOUNTER && id < eKalmirSemantic_End)
        return &c_psKalmirSemantics[id - eKalmirSemantic_GEOMETRYCOUNTER];
    return nullptr;
}

const SSemanticDescription* GetUniformSemanticDescription(uint32_t id)
{
    // The id cannot serve as an index here, since some rows stand away from their id's place;
    // hence the scan.
    for (const SSemanticDescription& row : c_psSemanticDesc)
        if (row.id == id)
            return &row;
    return nullptr;
}

CMOXTString GetSemanticsList()
{
    // Names and their dots fill this many columns.
    const size_t nameColumns = 23;
    const SUniformSemantic* builtIn = MOXTJEXSemanticsGetSemanticList();
    std::string list;
    for (unsigned k = 0; k < c_uiNumAllSemantics; ++k)
    {
        // Positions past the built-in rows restart at row 0 of the engine's table, so with 62
        // built-in rows k = 62 names GEOMETRYCOUNTER.
        const char* name = k < c_uiNumBuiltInSemantics ? builtIn[k].name
                                                       : c_psKalmirSemantics[k - c_uiNumBuiltInSemantics].name;
        const size_t length = std::strlen(name);
        list += name;
        list += ' ';
        // LASTTIME has 8 letters and gets 15 dots. The test keeps the unsigned difference from
        // wrapping for a name longer than the column; such a name, or one of exactly 23 letters,
        // gets no dots and just the two spaces.
        if (length < nameColumns)
            list.append(nameColumns - length, '.');
        list += ' ';
        list += c_psSemanticDesc[k].valueType.c_str();
        list += c_psSemanticDesc[k].description.c_str();
        if (k + 1 < c_uiNumAllSemantics)
            list += '\n';
    }
    return CMOXTString(list.c_str());
}

void UtilGetShaderVariableDataType(const SGenericUniformDesc& desc, CMOXTString& out)
{
    // Set first, so that every path below which finds no name leaves this answer: an unlisted
    // kind, a scalar of another component type, or a colour without 3 or 4 rows.
    out = "unknown";
    switch (desc.kind)
    {
    case SGenericUniformDesc::eScalar:
        if (desc.componentType == SGenericUniformDesc::eBool)
            out = "bool";
        else if (desc.componentType == SGenericUniformDesc::eInt)
            out = "int";
        else if (desc.componentType == SGenericUniformDesc::eFloat)
            out = "float";
        break;
    case SGenericUniformDesc::eVector:
        // Any component type other than bool and int falls to the plain "vec" prefix. The row
        // count is then appended as it is, so an int vector of 3 rows gives "ivec3".
        out = desc.componentType == SGenericUniformDesc::eBool  ? "bvec"
              : desc.componentType == SGenericUniformDesc::eInt ? "ivec"
                                                                : "vec";
        out += std::to_string(desc.rows).c_str();
        break;
    case SGenericUniformDesc::eMatrix:
        out = "mat";
        // Only square matrices of 2 to 4 rows get a digit, which also keeps the sum within a
        // single character: 3 by 3 gives "mat3", while 4 by 3 gives "mat?".
        if (desc.rows == desc.columns && desc.rows >= 2 && desc.rows <= 4)
            out += static_cast<char>('0' + desc.rows);
        else
            out += "?";
        break;
    case SGenericUniformDesc::eColour:
        if (desc.rows == 4)
            out = "vec4";
        else if (desc.rows == 3)
            out = "vec3";
        break;
    default:
        break;
    }
}
