// Effect texts come from JEX files anywhere. Replacing the fragment shaders for the white and
// depth-complexity variants, filling the placeholders of a built-in text and finding the type
// of a uniform's variable must take any bytes, end, and leave what is not theirs alone.
#include "support/ShaderEffectHarness.h"

#include "toolkit/MOXTJEXParserSemantic.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text(input.c_str()); // stops at the first NUL, as the loaders do
    CTestShaderEffect effect(nullptr, nullptr, nullptr, nullptr, nullptr);

    // Nothing before the first fragment section changes.
    const size_t first = text.find("[FRAGMENTSHADER]");
    for (const std::string& code : {effect.GetWhiteFragShader(), std::string()})
    {
        const std::string replaced = effect.ReplaceFragmentShader(text, code);
        if (first == std::string::npos ? replaced != text : replaced.compare(0, first, text, 0, first) != 0)
            abort();
    }
    effect.AddTextureNameToShader(text, "texture.png");

    // The first line names a variable, the rest is the code it is looked for in.
    const size_t lineEnd = text.find('\n');
    const std::string name = text.substr(0, lineEnd);
    const std::string code = lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
    SMOXTJEXParserSemantic declaration;
    declaration.variableName = strdup(name.c_str());
    declaration.semanticName = strdup("WORLD");
    CMOXTString type;
    CMOXTString semantic;
    ExtractValues(code.c_str(), declaration, type, semantic);
    const std::string found = type.c_str() ? type.c_str() : "";
    if (!found.empty() &&
        (code.find(found) == std::string::npos || found.find_first_of(" \t\n") != std::string::npos))
        abort();
    return 0;
}
