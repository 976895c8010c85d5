// Stand-in offline GLSL ES compiler. Run without arguments it prints its
// version banner; run as <source> <output base> <stage flag> [options] it
// compiles the source with the glslang front end, prints the diagnostics and
// writes the output files that were asked for. It never reads standard input.

#include "EsslcAnalysis.h"
#include "EsslcReport.h"
#include "EsslcRequest.h"
#include "EsslcVariant.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

#if defined(ESSLC_VARIANT_Mk1)
const SEsslcVariant c_variant = {
    "ESSLCompiler_Mk1",
    "ESSLCompiler_Mk1: offline GLSL ES compiler for HUL rev 1 (glslang front end) Version 1.4.0", false,
    false};
#elif defined(ESSLC_VARIANT_Mk1b)
const SEsslcVariant c_variant = {
    "ESSLCompiler_Mk1b",
    "ESSLCompiler_Mk1b: offline GLSL ES compiler for HUL rev 2 (glslang front end) hulddk 1.9.0@3512", false,
    true};
#elif defined(ESSLC_VARIANT_Tarsk)
const SEsslcVariant c_variant = {"ESSLCompiler_Tarsk",
                                 "ESSLCompiler_Tarsk: offline GLSL ES compiler for Tarsk, Version 2.9.0@1204",
                                 true, false};
#else
#error "Build with one of ESSLC_VARIANT_Mk1, ESSLC_VARIANT_Mk1b or ESSLC_VARIANT_Tarsk"
#endif

// Shader sources beyond this size are refused rather than read.
constexpr std::streamoff c_maxSourceBytes = 16 * 1024 * 1024;

bool readSource(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > c_maxSourceBytes)
        return false;
    in.seekg(0, std::ios::beg);
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc <= 1)
    {
        std::printf("%s\n", c_variant.banner);
        return 0;
    }
    SEsslcRequest request;
    std::string error;
    if (!parseEsslcRequest(c_variant, argc, argv, &request, &error))
    {
        std::printf("ERROR: %s\n", error.c_str());
        return 2;
    }
    std::string source;
    if (!readSource(request.sourcePath, &source))
    {
        std::printf("ERROR: Unable to read source file '%s'.\n", request.sourcePath.c_str());
        return 1;
    }

    const SEsslcAnalysis analysis = analyseShader(source, request.stage);
    std::fputs(analysis.infoLog.c_str(), stdout);
    if (!analysis.compiled)
        return 1;

    int status = 0;
    if (!c_variant.newerArchitecture)
        std::fputs(performanceFigures(c_variant, analysis).c_str(), stdout);
    if (request.profile && !writeProfile(request.outputBase + ".prof", analysis))
    {
        std::printf("ERROR: Unable to write '%s.prof'.\n", request.outputBase.c_str());
        status = 1;
    }
    if (request.disasm && !writeDisassembly(request.outputBase + ".disasm", analysis, request.stageFlag))
    {
        std::printf("ERROR: Unable to write '%s.disasm'.\n", request.outputBase.c_str());
        status = 1;
    }
    return status;
}
