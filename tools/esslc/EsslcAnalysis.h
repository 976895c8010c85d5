#pragma once

#include <map>
#include <string>
#include <vector>

/// One estimated machine instruction, derived from a node of the compiled tree.
struct SEsslcInstruction
{
    int line = 0;
    int cycles = 0;
    std::string unit; ///< "alu", "sfu", "tex", "mov", "flow"
    std::string operation;
    std::string type;
};

/// What the front end made of one shader and the deterministic cost
/// estimate derived from its tree.
struct SEsslcAnalysis
{
    bool compiled = false;
    std::string infoLog; ///< diagnostics, one "ERROR: 0:<line>: ..." or "WARNING: ..." per line
    std::vector<SEsslcInstruction> instructions; ///< in evaluation order
    std::map<int, int> lineCycles;               ///< source line -> estimated cycles
    int aluInstructions = 0;
    int worstCycles = 0;
    double averageCycles = 0.0; ///< branch bodies counted at half weight
    int temporaries = 0;
    int attributes = 0;
    int plainTextureReads = 0; ///< texture reads whose coordinates come straight from an input
    int constants = 0;
};

/// Compiles `source` (GLSL ES 1.00 when it has no #version line) for the
/// glslang stage `stage` and estimates its cost.
SEsslcAnalysis analyseShader(const std::string& source, int stage);
