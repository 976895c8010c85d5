#pragma once

#include "compilers/ICompilerConfiguration.h"

/// The reference GLSL validator run on one shader: errors marked on their
/// lines, and the human-readable SPIR-V module on request ("asSpirv").
/// Source text is read as HLSL unless the request says "asGlsl".
class CKhronosReferenceCompiler : public ICompilerConfiguration
{
public:
    CKhronosReferenceCompiler(const QString& name, const QString& executable);

    ICompilerConfiguration* getInstance() const override;
    /// Empty: the validator has no version banner this program reads.
    QString getVersionStr(bool refresh) const override;
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override;
    /// True only when the validator ended with exit code 0.
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override;
};
