/*
 * Runs the driver-kit compiler on one shader and asks for a profile on each run. executeCompile
 * writes the source out, picks the stage flag and runs the command; processOutput then turns the
 * collected text and the profile into a result. What the run produced passes between them in the
 * CompileIntermediates record, so processOutput needs one that executeCompile has filled.
 */
#include "compilers/CDdkCompilerFrontend.h"

#include "compilers/TarskCompiler.h"

const char* const CDdkCompilerFrontend::c_coreConfiguration = "1.82.4.5";

CDdkCompilerFrontend::CDdkCompilerFrontend(const QString& name, const QString& executable)
    : ICompilerConfiguration(name, executable)
{
    m_stages = {CompilerWisdom::Vertex,   CompilerWisdom::Fragment,       CompilerWisdom::Compute,
                CompilerWisdom::Geometry, CompilerWisdom::TessEvaluation, CompilerWisdom::TessControl};
}

ICompilerConfiguration* CDdkCompilerFrontend::getInstance() const
{
    return new CDdkCompilerFrontend(*this);
}

QString CDdkCompilerFrontend::getVersionStr(bool) const
{
    return QString();
}

bool CDdkCompilerFrontend::executeCompile(const CompileInputData& input, CompileIntermediates* intermediates)
{
    QString folder;
    QString baseName;
    QString sourcePath;
    if (!writeCompileSource(input, intermediates, &folder, &baseName, &sourcePath))
        return false;
    if (m_executable.isEmpty())
    {
        intermediates->log = QString::fromLatin1(c_msgNoPath);
        return false;
    }
    // The same flags as the newer-architecture compiler, up to tessellation
    // control.
    const QString flag =
        input.kind <= CompilerWisdom::TessControl ? TarskCompiler::stageFlag(input.kind) : QString();
    // An empty flag covers two refusals: a kind past TessControl, for which stageFlag is not even
    // asked, and a kind for which stageFlag gives no flag.
    if (flag.isEmpty())
    {
        intermediates->log = unsupportedKindMessage(input.kind);
        return false;
    }

    const QString outputBase = folder + baseName;
    m_tempFiles.append(outputBase + QStringLiteral(".prof"));
    const QStringList command = buildCommand(
        {executableFilePath(m_executable)}, sourcePath, outputBase, flag,
        {QStringLiteral("-profile"), QStringLiteral("-corecfg"), QString::fromLatin1(c_coreConfiguration)});
    runCommand(command, baseName, folder, intermediates);
    return true;
}

bool CDdkCompilerFrontend::processOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    parseMoxOutput(intermediates, output);
    reportSilentFailure(intermediates, output);
    // Parsed before the verdict rather than inside the && chain, so a run that ended with code 1
    // still gets its profile read into the output.
    const bool profiled = parseMoxProfile(intermediates, output);
    return profiled && intermediates.exitCode == 0 && !hasErrorLines(intermediates.compilerOutput);
}
