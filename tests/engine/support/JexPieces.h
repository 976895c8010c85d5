#pragma once

// Pieces of JEX effect text the GL tests put together into small effect files: a header,
// a vertex shader that places the object, one that covers the screen with the built-in
// quad, fragment shaders that write a constant or change what they sample, and effects that
// draw the quad.

#include <string>

namespace jexpieces
{

inline const char c_header[] = "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION test\n\tCOPYRIGHT test\n[/HEADER]\n";

// Places the object with the world-view-projection matrix.
inline const char c_objectVertexShader[] = "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
                                           "\t\tattribute highp vec3 inVertex;\n\t\tuniform highp mat4 WVP;\n"
                                           "\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
                                           "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n";

// Covers the screen with the built-in quad.
inline const char c_quadVertexShader[] =
    "[VERTEXSHADER]\n\tNAME QuadVS\n\t[GLSL_CODE]\n"
    "\t\tattribute highp vec3 inVertex;\n\t\tattribute mediump vec2 inTexCoord;\n"
    "\t\tvarying mediump vec2 TexCoord;\n"
    "\t\tvoid main() { gl_Position = vec4(inVertex, 1.0); TexCoord = inTexCoord; }\n"
    "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n";

inline std::string ConstantFragmentShader(const std::string& name, const std::string& colour)
{
    return "[FRAGMENTSHADER]\n\tNAME " + name +
           "\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
           "\t\tvoid main() { gl_FragColor = vec4(" +
           colour + "); }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n";
}

// Writes expression, in which c is what the shader samples of its texture unit 0.
inline std::string SamplingFragmentShader(const std::string& name, const std::string& expression)
{
    return "[FRAGMENTSHADER]\n\tNAME " + name +
           "\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
           "\t\tuniform sampler2D Source;\n\t\tvarying mediump vec2 TexCoord;\n"
           "\t\tvoid main() { vec4 c = texture2D(Source, TexCoord); gl_FragColor = " +
           expression + "; }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n";
}

// An effect that draws the built-in quad with fragment into target (the screen when empty),
// sampling source (nothing when empty) on texture unit 0.
inline std::string QuadEffect(const std::string& name, const std::string& fragment, const std::string& target,
                              const std::string& source)
{
    std::string text =
        "[EFFECT]\n\tNAME " + name + "\n\tATTRIBUTE inVertex POSITION\n\tATTRIBUTE inTexCoord UV0\n";
    if (!source.empty())
        text += "\tTEXTURE 0 " + source + "\n\tUNIFORM Source TEXTURE0\n";
    if (!target.empty())
        text += "\tTARGET COLOR " + target + "\n";
    return text + "\tVERTEXSHADER QuadVS\n\tFRAGMENTSHADER " + fragment + "\n[/EFFECT]\n";
}

} // namespace jexpieces
