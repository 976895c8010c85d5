#pragma once

#include "compilers/ICompilerConfiguration.h"

/// Configuration family of the newer-architecture offline compiler: every
/// stage from vertex to tessellation control, profiling and disassembly.
class TarskCompiler : public ICompilerConfiguration
{
public:
    TarskCompiler(const QString& name, const QString& executable);

    QString getVersionStr(bool refresh) const override;

    /// Writes the source and runs the compiler; true when a run was made.
    bool tarskCompile(const CompileInputData& input, CompileIntermediates* intermediates);
    /// Fills the result from the run and returns true: diagnostics are in the
    /// log and the marked lines, not in the result's success.
    bool tarskProcessOutput(const CompileIntermediates& intermediates, CompileOutput* output);
    /// Reads the ".disasm" file when disassembly was asked for; false only when
    /// it was asked for and the file cannot be opened.
    bool parseDisassembly(const CompileIntermediates& intermediates, CompileOutput* output);

    /// Command-line flag of a stage, empty for a kind this compiler cannot take.
    static QString stageFlag(int kind);
};
