#pragma once

#include "compilers/ICompilerConfiguration.h"

/// Configuration family of the older-architecture offline compilers, which
/// take OpenGL ES 2 vertex and fragment shaders only.
class HulCompiler : public ICompilerConfiguration
{
public:
    HulCompiler(const QString& name, const QString& executable);

    QString getVersionStr(bool refresh) const override;

    /// Writes the source and runs the compiler; true when a run was made.
    bool doHulCompile(const CompileInputData& input, CompileIntermediates* intermediates);
    /// Fills the result from the run: version and figure rows, diagnostics and
    /// the profile file. Returns false with nothing filled when the output
    /// opens with "Performance estimate"; otherwise the result's success is
    /// whether the profile file could be read.
    bool doHulProcessOutput(const CompileIntermediates& intermediates, CompileOutput* output);
};
