#pragma once

#include "EsslcVariant.h"

#include <string>

/// One compile as given on the command line:
/// <source> <output base> <stage flag> [options].
struct SEsslcRequest
{
    std::string sourcePath;
    std::string outputBase;
    std::string stageFlag;
    int stage = -1; ///< glslang EShLanguage value
    bool profile = false;
    bool disasm = false;
    bool perfsim = false;
};

/// Reads the arguments after the program name. Returns false with a message
/// in `error` when they do not form a request this variant accepts.
bool parseEsslcRequest(const SEsslcVariant& variant, int argc, const char* const* argv,
                       SEsslcRequest* request, std::string* error);
