#pragma once

#include "compilers/ICompilerConfiguration.h"

/// The driver-kit compiler front end: stages vertex to tessellation control,
/// always profiled for one fixed GPU core, read like the shader compilers'
/// output and profile.
class CDdkCompilerFrontend : public ICompilerConfiguration
{
public:
    /// The GPU core the front end is asked to profile for.
    static const char* const c_coreConfiguration;

    CDdkCompilerFrontend(const QString& name, const QString& executable);

    ICompilerConfiguration* getInstance() const override;
    /// Empty: the front end's banner is not read.
    QString getVersionStr(bool refresh) const override;
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override;
    /// False when the profile is missing, the front end ended with a non-zero
    /// code or reported an error.
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override;
};
