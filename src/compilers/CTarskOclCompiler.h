#pragma once

#include "compilers/ICompilerConfiguration.h"

/// The newer-architecture compiler run on an OpenCL kernel. The compiler
/// writes its profile and disassembly beside the source file (<source>.prof,
/// <source>.disasm); with profiling on only the profile is read.
class CTarskOclCompiler : public ICompilerConfiguration
{
public:
    CTarskOclCompiler(const QString& name, const QString& executable);

    ICompilerConfiguration* getInstance() const override;
    QString getVersionStr(bool refresh) const override;
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override;
    /// False when the output file asked for is missing, the compiler ended
    /// with a non-zero code or reported an error.
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override;

private:
    bool readProfile(const QString& path, CompileOutput* output);
    bool readDisassembly(const QString& path, CompileOutput* output);
};
