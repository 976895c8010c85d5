/*
 * Supplies fixed shader sources for the compiler tests: a small effect with known line numbers,
 * and a long fragment shader assembled from numbered templates. The effect is kept as a list of
 * lines, so a test can change one before effectText joins them. Both texts are the same on every
 * call.
 */
#include "support/EffectText.h"

namespace moxtest
{

QStringList effectLines()
{
    // The [EFFECT] block uses VertA and Frag. VertB is defined but not referenced there, and it
    // has no mvp uniform, so the two vertex shaders differ in their interface as well as their
    // code.
    return {
        "[HEADER]",                                             // 1
        "VERSION 01.00.00.00",                                  // 2
        "DESCRIPTION Pipeline test effect",                     // 3
        "[/HEADER]",                                            // 4
        "",                                                     // 5
        "[VERTEXSHADER]",                                       // 6
        "NAME VertA",                                           // 7
        "[GLSL_CODE]",                                          // 8
        "attribute vec4 inVertex;",                             // 9
        "uniform mat4 mvp;",                                    // 10
        "varying vec2 uv;",                                     // 11
        "void main()",                                          // 12
        "{",                                                    // 13
        "    uv = inVertex.xy;",                                // 14
        "    gl_Position = mvp * inVertex;",                    // 15
        "}",                                                    // 16
        "[/GLSL_CODE]",                                         // 17
        "[/VERTEXSHADER]",                                      // 18
        "",                                                     // 19
        "[VERTEXSHADER]",                                       // 20
        "NAME VertB",                                           // 21
        "[GLSL_CODE]",                                          // 22
        "attribute vec4 inVertex;",                             // 23
        "varying vec2 uv;",                                     // 24
        "void main() // passes the vertex through",             // 25
        "{",                                                    // 26
        "    uv = inVertex.zw;",                                // 27
        "    gl_Position = inVertex;",                          // 28
        "}",                                                    // 29
        "[/GLSL_CODE]",                                         // 30
        "[/VERTEXSHADER]",                                      // 31
        "",                                                     // 32
        "[FRAGMENTSHADER]",                                     // 33
        "NAME Frag",                                            // 34
        "[GLSL_CODE]",                                          // 35
        "precision mediump float;",                             // 36
        "uniform sampler2D sTexture;",                          // 37
        "varying vec2 uv;",                                     // 38
        "void main()",                                          // 39
        "{",                                                    // 40
        "    vec4 c = texture2D(sTexture, uv);",                // 41
        "    gl_FragColor = vec4(pow(c.rgb, vec3(2.2)), c.a);", // 42
        "}",                                                    // 43
        "[/GLSL_CODE]",                                         // 44
        "[/FRAGMENTSHADER]",                                    // 45
        "",                                                     // 46
        "[EFFECT]",                                             // 47
        "NAME Main",                                            // 48
        "ATTRIBUTE inVertex POSITION",                          // 49
        "UNIFORM mvp WORLDVIEWPROJECTION",                      // 50
        "VERTEXSHADER VertA",                                   // 51
        "FRAGMENTSHADER Frag",                                  // 52
        "[/EFFECT]",                                            // 53
    };
}

QString effectText(const QStringList& lines)
{
    // The join puts line feeds only between lines, so one more is added to end the last line. The
    // 53 default lines therefore give 53 line feeds.
    return lines.join('\n') + '\n';
}

// The length is the sum of the parts: 9 declaration lines, 18 helpers of 9 lines each (162), 9
// lines to open main, 17 calls and 4 closing lines, 201 in all. A change to any template or loop
// bound changes that total.
QString longFragmentShader()
{
    QString text = QStringLiteral("precision mediump float;\n"
                                  "uniform sampler2D sAlbedo;\n"
                                  "uniform sampler2D sNormal;\n"
                                  "uniform vec3 lightDir[4];\n"
                                  "uniform vec3 lightColour[4];\n"
                                  "uniform vec3 eyePos;\n"
                                  "varying vec2 uv;\n"
                                  "varying vec3 worldPos;\n"
                                  "varying vec3 worldNormal;\n");
    // Helper functions, each a small block of arithmetic.
    for (int f = 0; f < 18; ++f)
    {
        // The numbers are pasted in as text, so no two helpers are alike. Helper 0 gets the
        // exponent 8.0, the factor 0.1 and the mix 0.9; helper 17 gets 25.0, 0.18 and 0.1. The
        // last digit, 9 - f % 9, stays between 1 and 9.
        text += QStringLiteral("vec3 shade%1(vec3 n, vec3 l, vec3 c)\n"
                               "{\n"
                               "    float d = max(dot(n, l), 0.0);\n"
                               "    vec3 h = normalize(l + normalize(eyePos - worldPos));\n"
                               "    float s = pow(max(dot(n, h), 0.0), %2.0);\n"
                               "    vec3 r = c * (d + s * 0.%3);\n"
                               "    r = mix(r, r * r, 0.%4);\n"
                               "    return clamp(r, 0.0, 1.0);\n"
                               "}\n")
                    .arg(f)
                    .arg(8 + f)
                    .arg(f + 1)
                    .arg(9 - f % 9);
    }
    // The loop calls shade0 once for each of the four lights, matching the size of the uniform
    // arrays.
    text += QStringLiteral("void main()\n"
                           "{\n"
                           "    vec4 albedo = texture2D(sAlbedo, uv);\n"
                           "    vec3 n = normalize(texture2D(sNormal, uv).xyz * 2.0 - 1.0 + worldNormal);\n"
                           "    vec3 colour = vec3(0.0);\n"
                           "    for (int i = 0; i < 4; ++i)\n"
                           "    {\n"
                           "        colour += shade0(n, lightDir[i], lightColour[i]);\n"
                           "    }\n");
    // Starts at 1 because shade0 is already used in the loop, so every helper is called and none
    // is dead code. The light index f % 4 stays within the arrays of four, and one arg call fills
    // both places marked %2. For f = 17 the line uses light 1 and the factor 0.09.
    for (int f = 1; f < 18; ++f)
        text += QStringLiteral("    colour += shade%1(n, lightDir[%2], lightColour[%2]) * 0.0%3;\n")
                    .arg(f)
                    .arg(f % 4)
                    .arg(f % 9 + 1);
    // The discard depends on a texture read, so the shader also contains a branch that cannot be
    // settled when it is compiled.
    text += QStringLiteral("    if (albedo.a < 0.1)\n"
                           "        discard;\n"
                           "    gl_FragColor = vec4(colour * albedo.rgb, albedo.a);\n"
                           "}\n");
    return text;
}

} // namespace moxtest
