#pragma once

#include "compilers/ICompilerConfiguration.h"

/// The reference GLSL validator, configured for the ray and frame stages;
/// it runs and reads the validator exactly as CKhronosReferenceCompiler.
class CKhronosRayCompiler : public ICompilerConfiguration
{
public:
    CKhronosRayCompiler(const QString& name, const QString& executable);

    ICompilerConfiguration* getInstance() const override;
    /// Empty: the validator has no version banner this program reads.
    QString getVersionStr(bool refresh) const override;
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override;
    /// True only when the validator ended with exit code 0.
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override;
};
