/*
 * Turns the command line into a request in two passes: first the three positional arguments, with
 * the stage flag looked up in one table for both architectures, then the options, whose accepted
 * set depends on the variant. The first problem found ends the parse with a message, so after a
 * false return the request may be partly filled.
 */
#include "EsslcRequest.h"

#include <glslang/Public/ShaderLang.h>

#include <cstring>

namespace
{

struct SStageFlag
{
    const char* flag;
    int stage; ///< -1: known to the newer architecture, but not to the front end
    bool older;
};

const SStageFlag c_stageFlags[] = {
    {"-v", EShLangVertex, true},
    {"-f", EShLangFragment, true},
    {"-c", EShLangCompute, false},
    {"-g", EShLangGeometry, false},
    {"-te", EShLangTessEvaluation, false},
    {"-tc", EShLangTessControl, false},
    {"-rs", -1, false},
    {"-fs", -1, false},
};

} // namespace

bool parseEsslcRequest(const SEsslcVariant& variant, int argc, const char* const* argv,
                       SEsslcRequest* request, std::string* error)
{
    // The program name counts too, so three positional arguments make argc 4.
    if (argc < 4)
    {
        *error =
            "usage: " + std::string(variant.executable) + " <source> <output base> <stage flag> [options]";
        return false;
    }
    request->sourcePath = argv[1];
    request->outputBase = argv[2];
    request->stageFlag = argv[3];

    const SStageFlag* found = nullptr;
    for (const SStageFlag& s : c_stageFlags)
    {
        if (request->stageFlag == s.flag && (variant.newerArchitecture || s.older))
            found = &s;
    }
    // Both ways of failing share this message: on the older architecture "-g" matches no row,
    // while on the newer one "-rs" matches a row whose stage is -1.
    if (!found || found->stage < 0)
    {
        *error = "Shader stage '" + request->stageFlag + "' is not supported by this compiler.";
        return false;
    }
    request->stage = found->stage;

    for (int i = 4; i < argc; ++i)
    {
        const char* option = argv[i];
        if (std::strcmp(option, "-profile") == 0)
            request->profile = true;
        else if (variant.newerArchitecture && std::strcmp(option, "-disasm") == 0)
            request->disasm = true;
        else if (!variant.newerArchitecture && std::strcmp(option, "-perfsim") == 0)
            request->perfsim = true;
        else
        {
            *error = "Unknown option '" + std::string(option) + "'.";
            return false;
        }
    }
    return true;
}
