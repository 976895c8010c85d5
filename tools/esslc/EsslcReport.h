#pragma once

#include "EsslcAnalysis.h"
#include "EsslcVariant.h"

#include <string>

/// Writes the per-line profile: "line: N, count: M" rows, then the totals.
bool writeProfile(const std::string& path, const SEsslcAnalysis& analysis);

/// Writes the newer architecture's disassembly listing with its
/// performance estimate and the constant-calculation section.
bool writeDisassembly(const std::string& path, const SEsslcAnalysis& analysis, const std::string& stageFlag);

/// The older architecture's performance figures, one per line, each number
/// starting in column 29.
std::string performanceFigures(const SEsslcVariant& variant, const SEsslcAnalysis& analysis);
