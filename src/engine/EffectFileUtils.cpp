/*
 * Reads effect names from effect files through CMOXTJEXParser and supplies the text of an empty
 * effect file. Each query parses the file again and keeps nothing between calls. The two name
 * getters throw on failure, while the validity check answers false.
 */
#include "engine/EffectFileUtils.h"

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXParserEffect.h"

#include <stdexcept>

namespace
{

// The NAME, VERTEXSHADER and FRAGMENTSHADER entries carry no values; the user fills them in.
const char c_effectFileTemplate[] = "[HEADER]\n[/HEADER]\n\n[TEXTURES]\n[/TEXTURES]\n\n[VERTEXSHADER]\n\tNAME\n"
                                    "\t[GLSL_CODE]\n\t[/GLSL_CODE]\n[/VERTEXSHADER]\n\n[FRAGMENTSHADER]\n\tNAME\n"
                                    "\t[GLSL_CODE]\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n \n[EFFECT] \n\tNAME\n"
                                    "\tVERTEXSHADER\n\tFRAGMENTSHADER\n[/EFFECT]\n";

// The parser's own message is not passed on: the callers show one text for every failure.
std::vector<std::string> EffectNames(const std::string& path)
{
    const std::runtime_error failure("Failed to get effects for " + path);
    if (path.empty())
        throw failure;
    CMOXTJEXParser parser;
    CMOXTString error;
    // A file that parses but holds no effects also fails, so a returned list has at least one
    // name.
    if (parser.ParseFromFile(path.c_str(), &error) != 0 || parser.GetNumberEffects() == 0)
        throw failure;
    std::vector<std::string> names;
    for (unsigned i = 0; i < parser.GetNumberEffects(); ++i)
        names.emplace_back(parser.GetEffect(i).name.c_str());
    return names;
}

} // namespace

const char* GetEffectFileTemplate()
{
    // Points to static storage, so callers must not free it.
    return c_effectFileTemplate;
}

std::string UtilGetFirstEffectName(const std::string& path)
{
    // front() is valid here because EffectNames throws rather than return an empty list.
    return EffectNames(path).front();
}

std::vector<std::string> UtilGetEffectNames(const std::string& path)
{
    return EffectNames(path);
}

bool UtilIsValidEffectName(const CMOXTString& path, const CMOXTString& effectName)
{
    CMOXTJEXParser parser;
    CMOXTString error;
    if (parser.ParseFromFile(path.c_str(), &error) != 0)
        return false;
    for (unsigned i = 0; i < parser.GetNumberEffects(); ++i)
        if (parser.GetEffect(i).name.String() == effectName)
            return true;
    return false;
}
