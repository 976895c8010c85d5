/*
 * Runs the parser on two unlike effect texts from three threads at once and expects each parser to
 * report only what its own text says. CheckFirst and CheckSecond each build their own parser,
 * parse one constant text and compare names, indices and shader code, answering with a bool the
 * threads can count. The test calls both alone first, so a plain parsing failure shows before
 * threads are involved, then repeats them behind a common start flag.
 */
#include "toolkit/MOXTJEXParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{

// Two different texts whose words must not be mixed up between parsers running at the same time.
const char c_first[] =
    "[TEXTURES]\nFILE base base.mox LINEAR-NEAREST CLAMP\n[/TEXTURES]\n"
    "[TARGET]\nNAME glow\nRESOLUTION 256 128\nSURFACETYPE RGB565\n[/TARGET]\n"
    "[VERTEXSHADER]\nNAME vsA\n[GLSL_CODE]\nattribute vec4 a; // c\nvoid main() {}\n"
    "[/GLSL_CODE]\n[/VERTEXSHADER]\n"
    "[FRAGMENTSHADER]\nNAME fsA\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[EFFECT]\nNAME first\nVERTEXSHADER vsA\nFRAGMENTSHADER fsA\nTEXTURE 0 base\n"
    "UNIFORM sBase TEXTURE vec4(1, 2, 3, 4)\nATTRIBUTE inPos POSITION\nTARGET COLOR glow\n"
    "[/EFFECT]\n";
const char c_second[] =
    "[HEADER]\nVERSION 7\n[/HEADER]\n"
    "[TEXTURE]\nNAME mirror\nVIEW cam1\nWRAP CLAMP-REPEAT\n[/TEXTURE]\n"
    "[FRAGMENTSHADER]\nNAME fsB\n[GLSL_CODE]\nuniform float t;\nvoid main() {}\n[/GLSL_CODE]\n"
    "[/FRAGMENTSHADER]\n"
    "[VERTEXSHADER]\nNAME vsB\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/VERTEXSHADER]\n"
    "[EFFECT]\nNAME second\nVERTEXSHADER vsB\nFRAGMENTSHADER fsB\nTEXTURE 3 mirror\n"
    "UNIFORM sMirror TEXTURE3\nUNIFORM light LIGHTPOSMODEL2 ivec2(5, 6)\n[/EFFECT]\n";

bool CheckFirst()
{
    CMOXTJEXParser parser;
    CMOXTString error;
    if (parser.ParseFromMemory(c_first, &error) != 0 || parser.GetNumberEffects() != 1)
    {
        return false;
    }
    const SMOXTJEXParserEffect& effect = parser.GetEffect(0);
    const SMOXTJEXParserTexture& base = parser.GetTexture(0);
    // The target glow comes out as texture 1, after base, hence the width of 256. The expected
    // code has lost "// c" and the space before it. The pass must point at this parser's own
    // effect, so addresses are compared.
    return effect.name == "first" && effect.uniforms.GetSize() == 1 &&
           std::string(effect.uniforms[0].variableName) == "sBase" &&
           effect.uniforms[0].defaultValue.floatData[3] == 4.0f && base.minFilter == 1 &&
           base.magFilter == 0 && base.wrapS == 0 && parser.GetTexture(1).width == 256 &&
           parser.GetRenderPass(0).effect == &effect &&
           std::string(parser.GetVertexShader(0).code) == "attribute vec4 a;\nvoid main() {}\n";
}

bool CheckSecond()
{
    CMOXTJEXParser parser;
    CMOXTString error;
    if (parser.ParseFromMemory(c_second, &error) != 0 || parser.GetNumberEffects() != 1)
    {
        return false;
    }
    const SMOXTJEXParserEffect& effect = parser.GetEffect(0);
    // LIGHTPOSMODEL2 is split into a name and the index 2, and ivec2(5, 6) leaves 6 in intData[1].
    return effect.name == "second" && effect.uniforms.GetSize() == 2 &&
           std::string(effect.uniforms[1].semanticName) == "LIGHTPOSMODEL" &&
           effect.uniforms[1].semanticIndex == 2 && effect.uniforms[1].defaultValue.intData[1] == 6 &&
           parser.GetVersion() == "7" && parser.GetTexture(0).wrapT == 1 &&
           parser.GetRenderPass(0).cameraName == "cam1" &&
           std::string(parser.GetFragmentShader(0).code) == "uniform float t;\nvoid main() {}\n";
}

} // namespace

TEST(JEXParserThreads, TwoTextsParsedOnTwoThreadsAtOnce)
{
    ASSERT_TRUE(CheckFirst());
    ASSERT_TRUE(CheckSecond());

    std::atomic<int> failures(0);
    std::atomic<bool> go(false);
    auto run = [&](bool (*check)())
    {
        // Holds each thread until all three exist; otherwise the first could finish its 300 rounds
        // before the last has started.
        while (!go.load())
        {
            std::this_thread::yield();
        }
        for (int i = 0; i < 300; ++i)
        {
            if (!check())
            {
                ++failures;
            }
        }
    };
    std::thread a(run, &CheckFirst);
    std::thread b(run, &CheckSecond);
    std::thread c(run, &CheckFirst);
    go = true;
    // The lambda refers to the atomics on this stack frame, so the threads must end before the
    // test returns.
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
}
