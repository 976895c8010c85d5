#pragma once

#include "compilers/ICompilerConfiguration.h"

namespace moxtest
{

/// A configuration that runs nothing itself; it opens the base's shared
/// operations to the tests.
class CTestConfiguration : public ICompilerConfiguration
{
public:
    explicit CTestConfiguration(const QString& name = QStringLiteral("Test"),
                                const QString& executable = QStringLiteral("mox_fake_compiler"))
        : ICompilerConfiguration(name, executable)
    {
    }

    ICompilerConfiguration* getInstance() const override { return new CTestConfiguration(*this); }
    QString getVersionStr(bool refresh) const override { return getMoxVersionStr(refresh); }
    bool executeCompile(const CompileInputData&, CompileIntermediates*) override { return false; }
    bool processOutput(const CompileIntermediates&, CompileOutput*) override { return false; }

    void setOutputDir(const QString& folder) { m_outputDir = folder; }
    using ICompilerConfiguration::writeSourceFile;
};

} // namespace moxtest
