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

#include "compilers/HulCompiler.h"
#include "compilers/TarskCompiler.h"

namespace moxtest
{

/// The newer-architecture configuration pointed at the recording fake.
class CTestTarsk : public TarskCompiler
{
public:
    CTestTarsk() : TarskCompiler(QStringLiteral("Test Tarsk"), QStringLiteral("mox_fake_compiler")) {}
    ICompilerConfiguration* getInstance() const override { return new CTestTarsk(*this); }
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override
    {
        return tarskCompile(input, intermediates);
    }
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override
    {
        return tarskProcessOutput(intermediates, output);
    }
    void setOptionValues(const QHash<QString, QVariant>& values) { m_optionValues = values; }
};

/// The older-architecture configuration pointed at the recording fake.
class CTestHul : public HulCompiler
{
public:
    CTestHul() : HulCompiler(QStringLiteral("Test Hul"), QStringLiteral("mox_fake_compiler")) {}
    ICompilerConfiguration* getInstance() const override { return new CTestHul(*this); }
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override
    {
        return doHulCompile(input, intermediates);
    }
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override
    {
        return doHulProcessOutput(intermediates, output);
    }
};

/// One shader through a configuration as the compile pipeline drives it.
struct SCompileRun
{
    bool executed = false;
    CompileIntermediates intermediates;
    CompileOutput output;
};
SCompileRun compileOnce(ICompilerConfiguration& configuration, const CompileInputData& input);

/// Removes what a configuration listed, as the pipeline does after a request.
void removeListed(ICompilerConfiguration& configuration);

} // namespace moxtest
