// Parses arbitrary bytes as a JEX text effect file, then walks every record and asks for the render
// passes of every effect. Disk reads are switched off so that FILE and BINARYFILE lines only find the
// few files registered in memory here, and runs stay reproducible.
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTResourceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Stands in for the disk loader and reports each file as not found: null data and size 0.
void* NoDiskFiles(const char*, char**, size_t& size)
{
    size = 0;
    return nullptr;
}

const char c_shaderText[] = "void main() { gl_Position = vec4(0.0); }\n";
const char c_binary[] = {'\x7f', 'B', 'I', 'N', '\0', '\x01'};

bool Setup()
{
    // No release function is needed, because the loader never hands out memory.
    CMOXTResourceFile::SetLoadReleaseFunctions(&NoDiskFiles, nullptr);
    // The minus 1 leaves out the literal's closing NUL. c_binary is a list of chars without one,
    // so its full size of 6 is right, zero byte included.
    CMOXTMemoryFileSystem::RegisterMemoryFile("shader.vsh", c_shaderText, sizeof c_shaderText - 1, false);
    CMOXTMemoryFileSystem::RegisterMemoryFile("shader.bin", c_binary, sizeof c_binary, false);
    CMOXTMemoryFileSystem::RegisterMemoryFile("empty.fsh", "", 0, false);
    return true;
}

void Check(bool condition)
{
    if (!condition)
    {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static runs Setup once, on the first input; its return value exists only to allow this.
    static const bool s_ready = Setup();
    (void)s_ready;

    // The copy supplies the closing NUL that the raw input lacks. As only c_str() is passed on, an
    // input with a NUL inside is parsed up to that point.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CMOXTJEXParser parser;
    CMOXTString error;
    const uint32_t result = parser.ParseFromMemory(text.c_str(), &error);
    Check(result == 0 || result == 1);
    // Success (0) promises at least one effect, one vertex shader and one fragment shader. After
    // an error (1) the counts may be anything, and the loops below still walk whatever records the
    // parser holds.
    Check(result == 1 || (parser.GetNumberEffects() > 0 && parser.GetNumberVertexShaders() > 0 &&
                          parser.GetNumberFragmentShaders() > 0));

    // Summing the lengths makes strlen read each string up to its terminator, so a missing one
    // shows up as an over-read.
    size_t touched = 0;
    for (unsigned int i = 0; i < parser.GetNumberVertexShaders(); ++i)
    {
        const SMOXTJEXParserShader& shader = parser.GetVertexShader(i);
        touched += shader.code ? strlen(shader.code) : 0;
        // A last line of 0 is exempt; otherwise it must lie beyond the first, so 10 to 11 passes
        // and 10 to 10 fails.
        Check(shader.lastLineNumber == 0 || shader.lastLineNumber > shader.firstLineNumber);
    }
    for (unsigned int i = 0; i < parser.GetNumberFragmentShaders(); ++i)
    {
        const SMOXTJEXParserShader& shader = parser.GetFragmentShader(i);
        touched += shader.code ? strlen(shader.code) : 0;
        // The copy is destroyed at the end of each turn while the parser keeps the original, so a
        // code buffer owned by both would be freed twice.
        SMOXTJEXParserShader copy(shader);
        Check((copy.code == nullptr) == (shader.code == nullptr));
    }
    for (unsigned int i = 0; i < parser.GetNumberTextures(); ++i)
    {
        const SMOXTJEXParserTexture& texture = parser.GetTexture(i);
        Check(texture.minFilter < 4 && texture.magFilter < 4 && texture.mipFilter < 4);
        Check(texture.wrapS < 2 && texture.wrapT < 2 && texture.wrapR < 2);
    }
    for (unsigned int i = 0; i < parser.GetNumberRenderPasses(); ++i)
    {
        const SMOXTJEXRenderPass& pass = parser.GetRenderPass(i);
        Check(pass.texture != nullptr);
        touched += pass.textureName.length() + pass.cameraName.length();
    }
    for (unsigned int i = 0; i < parser.GetNumberEffects(); ++i)
    {
        const SMOXTJEXParserEffect& effect = parser.GetEffect(i);
        for (unsigned int u = 0; u < effect.uniforms.GetSize(); ++u)
        {
            Check(effect.uniforms[u].defaultValue.type <= 16);
            touched += strlen(effect.uniforms[u].variableName) + strlen(effect.uniforms[u].semanticName);
        }
        CMOXTArray<SMOXTJEXRenderPass*> passes;
        CMOXTArray<CMOXTStringHash> names;
        names.AddLast(effect.name);
        // Dependencies are asked for only after a good parse, starting from the effect's own name.
        // Listing passes repeatedly could push the count over the parser's total, which the second
        // check catches.
        if (result == 0)
        {
            Check(parser.RetrieveRenderPassDependencies(passes, names));
            Check(passes.GetSize() <= parser.GetNumberRenderPasses());
        }
        SMOXTJEXParserEffect copy(effect);
        Check(copy.uniforms.GetSize() == effect.uniforms.GetSize());
    }
    // Using touched here gives the reads above a visible result, so they cannot be dropped as
    // unused; in practice the sum never reaches that value and 0 is returned.
    return touched == static_cast<size_t>(-1) ? 1 : 0;
}
