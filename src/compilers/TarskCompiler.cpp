/*
 * Runs the Tarsk offline compiler on one shader and turns what it leaves behind into a result. A
 * compile writes the source, finds the executable, picks the stage flag and runs the command; the
 * output step then reads the log, the profile and the disassembly file. The two steps share
 * m_optionValues, which the compile sets and the output step reads, so they must run in that order
 * on the same object.
 */
#include "compilers/TarskCompiler.h"

#include <QFile>
#include <QRegularExpression>

TarskCompiler::TarskCompiler(const QString& name, const QString& executable)
    : ICompilerConfiguration(name, executable)
{
    m_description = QStringLiteral("Talvora Tarsk architecture compiler. This includes:\n"
                                   "    Talvora Mk2\n"
                                   "    Talvora Mk2b\n"
                                   "    Talvora Mk3a\n"
                                   "    Talvora Mk3b\n"
                                   "    Talvora Mk3c\n"
                                   "    Talvora Mk4a\n"
                                   "\n"
                                   "Compatible with ES2, ES3, and ES3.1 shaders.\n"
                                   "\n"
                                   "Disassembly output option available.");
    m_stages = {CompilerWisdom::Vertex,   CompilerWisdom::Fragment,       CompilerWisdom::Compute,
                CompilerWisdom::Geometry, CompilerWisdom::TessEvaluation, CompilerWisdom::TessControl};
    // The third value of an entry is the key under which the compile step looks the option up, so
    // "profile" and "disasm" must stay spelled as they are in tarskCompile, tarskProcessOutput and
    // parseDisassembly.
    m_options = {
        {CCompilerOption::Text, QStringLiteral("Compiler version string"), QStringLiteral("version"), {}},
        {CCompilerOption::Switch, QStringLiteral("Enable profiling"), QStringLiteral("profile"), {}},
        {CCompilerOption::Switch, QStringLiteral("Enable disassembly"), QStringLiteral("disasm"), {}},
        {CCompilerOption::Path,
         QStringLiteral("Use custom compiler path at:"),
         QStringLiteral("customPath"),
         {}},
    };
}

QString TarskCompiler::getVersionStr(bool refresh) const
{
    return getMoxVersionStr(refresh);
}

// Ray and Frame have flags here although the constructor does not list them in m_stages. An empty
// result makes tarskCompile refuse the kind before anything is run.
QString TarskCompiler::stageFlag(int kind)
{
    switch (kind)
    {
    case CompilerWisdom::Vertex:
        return QStringLiteral("-v");
    case CompilerWisdom::Fragment:
        return QStringLiteral("-f");
    case CompilerWisdom::Compute:
        return QStringLiteral("-c");
    case CompilerWisdom::Geometry:
        return QStringLiteral("-g");
    case CompilerWisdom::TessEvaluation:
        return QStringLiteral("-te");
    case CompilerWisdom::TessControl:
        return QStringLiteral("-tc");
    case CompilerWisdom::Ray:
        return QStringLiteral("-rs");
    case CompilerWisdom::Frame:
        return QStringLiteral("-fs");
    default:
        return QString();
    }
}

bool TarskCompiler::tarskCompile(const CompileInputData& input, CompileIntermediates* intermediates)
{
    QString folder;
    QString baseName;
    QString sourcePath;
    if (!writeCompileSource(input, intermediates, &folder, &baseName, &sourcePath))
        return false;
    // An empty list means there is no program to start, and the compile ends without a run.
    const QStringList executable = compileExecutable(input, intermediates);
    if (executable.isEmpty())
        return false;
    const QString flag = stageFlag(input.kind);
    if (flag.isEmpty())
    {
        intermediates->log = unsupportedKindMessage(input.kind);
        return false;
    }

    // The output step gets only the intermediates, so the options of this request are kept for it
    // here. A run refused above leaves the earlier values in place.
    m_optionValues = input.options;
    QStringList flags;
    if (input.options.value(QStringLiteral("profile")).toBool())
        flags << QStringLiteral("-profile");
    if (input.options.value(QStringLiteral("disasm")).toBool())
        flags << QStringLiteral("-disasm");

    // The output path has no extension; parseDisassembly later looks for the same base name with
    // ".disasm" added.
    const QStringList command =
        buildCommand(executable, sourcePath, outputLocation(folder) + baseName, flag, flags);
    runCommand(command, baseName, folder, intermediates);
    // True says only that the command was issued; the exit code is judged in tarskProcessOutput.
    return true;
}

bool TarskCompiler::tarskProcessOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    output->profileRows.append({QStringLiteral("Compiler version: "), versionOfRun(intermediates)});
    parseMoxOutput(intermediates, output);
    reportSilentFailure(intermediates, output);
    if (m_optionValues.value(QStringLiteral("profile")).toBool())
        parseMoxProfile(intermediates, output);
    // The return value is dropped on purpose of the flow: a disassembly that cannot be opened
    // shows its placeholder text but does not turn a good compile into a failed one.
    parseDisassembly(intermediates, output);
    // Diagnostics travel in the log and the marked lines; a compiler that
    // ended with a non-zero status did not compile the shader, whatever it said.
    return intermediates.exitCode == 0;
}

bool TarskCompiler::parseDisassembly(const CompileIntermediates& intermediates, CompileOutput* output)
{
    // The temporary directory is joined as it stands, so it has to end in a separator, while a
    // chosen output directory gets one added.
    const QString folder =
        m_outputDir.isEmpty() ? intermediates.tempDirectory : m_outputDir + QLatin1Char('/');
    const QString path = folder + intermediates.tempBaseName + QStringLiteral(".disasm");
    // Listed before the option is looked at, so the path is recorded whether or not disassembly
    // was asked for. A file in a chosen output directory is not listed and belongs to the user.
    if (m_outputDir.isEmpty())
        m_tempFiles.append(path);
    if (!m_optionValues.value(QStringLiteral("disasm")).toBool())
        return true;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        output->disassembly = QStringLiteral("No disassembly available");
        output->disassemblyTitle = QStringLiteral("Disassembly");
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    // Text ends at the first NUL byte; what follows it would otherwise reach the view and the
    // patterns below.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = QString::fromUtf8(bytes);

    // The capture is greedy up to the last "f" on the line, so "1.50f" gives "1.50" and "inff"
    // gives "inf", the form tested further down.
    const QRegularExpression ratioRx(QStringLiteral("Ratio between cycles and instructions: (.+)f"));
    // Group 1 keeps an optional trailing "f" and group 2 has the bare number: "Average: 12.5f"
    // gives "12.5" in group 2, which is the one used.
    const QRegularExpression averageRx(QStringLiteral("Average: (([0-9.]+)f?)"));
    const QRegularExpression worstRx(QStringLiteral("Worst: (([0-9.]+)f?)"));
    const QRegularExpression endRx(QStringLiteral("(-+) Constant Calculations"));
    const QRegularExpressionMatch ratio = ratioRx.match(text);
    const QRegularExpressionMatch average = averageRx.match(text);
    const QRegularExpressionMatch worst = worstRx.match(text);
    const QRegularExpressionMatch end = endRx.match(text);

    // The listing is cut where the dashes before "Constant Calculations" begin; without that
    // heading the whole text is shown. The figures were matched on the full text, so they are
    // found even when they stand after the cut.
    output->disassembly = end.hasMatch() ? text.left(end.capturedStart()) : text;
    output->disassemblyTitle = QStringLiteral("Disassembly");
    // A pattern that did not match captures an empty string, so the row still appears, with no
    // value.
    output->profileRows.append({QStringLiteral("Performance estimate (Best)"), average.captured(2)});
    output->profileRows.append({QStringLiteral("Performance estimate (Worst)"), worst.captured(2)});
    const QString r = ratio.captured(1);
    // A ratio that is not a finite number is left out of the rows.
    if (r != QLatin1String("inf") && r != QLatin1String("-nan(ind)"))
        output->profileRows.append({QStringLiteral("Ratio between cycles and instructions"), r});
    return true;
}
