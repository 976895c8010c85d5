#include "compilers/HulCompiler.h"

#include <QRegularExpression>

HulCompiler::HulCompiler(const QString& name, const QString& executable)
    : ICompilerConfiguration(name, executable)
{
    m_stages = {CompilerWisdom::Vertex, CompilerWisdom::Fragment};
    m_options = {
        {CCompilerOption::Text, QStringLiteral("Compiler version string"), QStringLiteral("version"), {}},
        {CCompilerOption::Switch, QStringLiteral("Enable profiling"), QStringLiteral("profile"), {}},
        {CCompilerOption::Switch, QStringLiteral("Enable perf sim"), QStringLiteral("perfSim"), {}},
        {CCompilerOption::Path,
         QStringLiteral("Use custom compiler path at:"),
         QStringLiteral("customPath"),
         {}},
    };
}

QString HulCompiler::getVersionStr(bool refresh) const
{
    return getMoxVersionStr(refresh);
}

bool HulCompiler::doHulCompile(const CompileInputData& input, CompileIntermediates* intermediates)
{
    QString folder;
    QString baseName;
    QString sourcePath;
    if (!writeCompileSource(input, intermediates, &folder, &baseName, &sourcePath))
        return false;
    QString flag;
    if (input.kind == CompilerWisdom::Vertex)
        flag = QStringLiteral("-v");
    else if (input.kind == CompilerWisdom::Fragment)
        flag = QStringLiteral("-f");
    else
    {
        intermediates->log = unsupportedKindMessage(input.kind);
        return false;
    }

    const QStringList executable = compileExecutable(input, intermediates);
    if (executable.isEmpty())
        return false;
    QStringList flags;
    if (input.options.value(QStringLiteral("profile")).toBool())
        flags << QStringLiteral("-profile");
    if (input.options.value(QStringLiteral("perfSim")).toBool())
        flags << QStringLiteral("-perfsim");

    const QString outputFolder = outputLocation(folder);
    const QStringList command = buildCommand(executable, sourcePath, outputFolder + baseName, flag, flags);
    runCommand(command, baseName, outputFolder, intermediates);
    return true;
}

bool HulCompiler::doHulProcessOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    const QString& text = intermediates.compilerOutput;
    // These compilers print nothing but their estimate when they could not
    // take the shader at all; such output carries no diagnostics to show.
    if (text.startsWith(QStringLiteral("Performance estimate")))
    {
        // A profile written all the same is still the compile's to remove.
        if (m_outputDir.isEmpty())
            m_tempFiles.append(intermediates.tempDirectory + intermediates.tempBaseName + QStringLiteral(".prof"));
        return false;
    }
    output->profileRows.append({QStringLiteral("Compiler version: "), versionOfRun(intermediates)});

    // The figure lines are matched with their exact spacing: the number
    // starts in column 29 of every one of them.
    auto figure = [&text](const char* pattern, QString* value)
    {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(text);
        if (!m.hasMatch())
            return false;
        *value = m.captured(1);
        return true;
    };
    QString value;
    if (figure("Cycle count:                (\\d+)", &value))
    {
        output->profileRows.append({QStringLiteral("Emulated Cycles: "), value});
    }
    else
    {
        if (figure("Average cycle count:        (\\d+)", &value))
            output->profileRows.append({QStringLiteral("Emulated Cycles: "), value});
        if (figure("Worst   cycle count:        (\\d+)", &value))
            output->profileRows.append({QStringLiteral("Emulated Cycles (Worst Case):"), value});
    }
    if (figure("Temporary registers used:   (\\d+)", &value))
        output->profileRows.append({QStringLiteral("Temporary Registers Used:"), value});
    if (figure("Primary attributes used:    (\\d+)", &value))
        output->profileRows.append({QStringLiteral("Primary Attributes Used:"), value});
    if (figure("Non-dependent texture reads:(\\d+)", &value))
        output->profileRows.append({QStringLiteral("Non-Dependent Texture Loads:"), value});

    parseMoxOutput(intermediates, output);
    reportSilentFailure(intermediates, output);
    // The compiler writes its profile only for a shader it took and was asked
    // to profile, so the profile decides the result; the log and marked lines
    // are filled either way.
    return parseMoxProfile(intermediates, output);
}
