/*
 * Runs an external shader validator and turns its printed text into a log, marked lines and a
 * SPIR-V listing. The compile step leaves the request's options in the configuration and the run's
 * results in the intermediates; the processing step needs both, so it comes second. The exit code
 * alone decides between a refused command line, a failed compile and a success.
 */
#include "compilers/KhronosReference.h"

#include "compilers/ICompilerConfiguration.h"

#include <QRegularExpression>
#include <QSet>

namespace
{

const char* const c_moduleMarker = "// Module Version";

// The validator's first line names the file it read; everything after it.
QString afterFirstLine(const QString& text)
{
    const int lineFeed = text.indexOf(QLatin1Char('\n'));
    // The line feed itself stays, so the rest starts on a new line; a text without one comes back
    // whole.
    return lineFeed < 0 ? text : text.mid(lineFeed);
}

} // namespace

QString khronosStageWord(int kind)
{
    // Indexed by distance from Vertex, so the order must follow the stage constants up to Frame.
    // Other kinds give an empty word, which the compile step reports as unsupported.
    static const char* const words[] = {"vert", "frag", "comp", "geom", "tese", "tesc", "ray", "frame"};
    if (kind < CompilerWisdom::Vertex || kind > CompilerWisdom::Frame)
        return QString();
    return QString::fromLatin1(words[kind - CompilerWisdom::Vertex]);
}

bool ICompilerConfiguration::khronosReferenceExecuteCompile(const CompileInputData& input,
                                                            CompileIntermediates* intermediates)
{
    QString folder;
    QString baseName;
    QString sourcePath;
    if (!writeSourceFile(input.source, &folder, &baseName, &sourcePath, QStringLiteral(".")))
    {
        intermediates->log =
            QString::fromLatin1(c_msgTempFileFailed) + QString::fromLatin1(c_msgCheckTempPath);
        return false;
    }
    if (m_executable.isEmpty())
    {
        intermediates->log = QString::fromLatin1(c_msgNoPath);
        return false;
    }
    const QString word = khronosStageWord(input.kind);
    if (word.isEmpty())
    {
        intermediates->log = unsupportedKindMessage(input.kind);
        return false;
    }

    m_optionValues = input.options;
    const QString sourceName = baseName + QLatin1Char('.');
    QStringList flags;
    if (input.options.value(QStringLiteral("asSpirv")).toBool())
    {
        // The name already ends in a full stop, so base "a" gives "a..bin". It is listed for
        // removal only when no output folder is set; otherwise it stays there for the user.
        const QString module = outputLocation(folder) + sourceName + QStringLiteral(".bin");
        flags << QStringLiteral("-H") << QStringLiteral("-o") << module;
        if (m_outputDir.isEmpty())
            m_tempFiles.append(module);
    }
    // -D tells the validator that the source is HLSL, which is assumed unless asGlsl is set.
    if (!input.options.value(QStringLiteral("asGlsl")).toBool())
        flags << QStringLiteral("-D");

    const QStringList command = QStringList{executableFilePath(m_executable)} + flags +
                                QStringList{QStringLiteral("-S"), word, sourcePath};
    // The name is passed with its full stop because processing joins folder and name to find the
    // source path in the messages.
    runCommand(command, sourceName, folder, intermediates);
    return true;
}

void khronosReferenceProcessOutput(const QHash<QString, QVariant>& optionValues,
                                   const CompileIntermediates& intermediates, CompileOutput* output)
{
    const QString& text = intermediates.compilerOutput;
    if (intermediates.exitCode == 1)
    {
        // A refused command line prints its reason on the first line, which
        // is not the file-name banner of a compile: keep the text whole.
        output->log = QStringLiteral("Compile failed.\n") + text;
        ICompilerConfiguration::reportSilentFailure(intermediates, output);
        return;
    }
    if (intermediates.exitCode != 0)
    {
        QSet<unsigned int> marked;
        // The second capture is the line number: "ERROR: /t/a.:12: 'x' : undeclared" marks 12. A
        // summary such as "ERROR: 1 compilation errors" has no number between colons and marks
        // nothing.
        const QRegularExpression errorRx(QStringLiteral("ERROR: (.*):(\\d+): (.*[^\n])"));
        QRegularExpressionMatchIterator it = errorRx.globalMatch(text);
        while (it.hasNext())
            CompileOutput::addMark(marked, it.next().captured(2), CompileOutput::c_errorFlag);
        output->markedLines = marked;

        // The messages name the temporary source file, which means nothing to
        // the user: "ERROR: <path>:12:" becomes "ERROR:12:".
        QString log = afterFirstLine(text);
        log.remove(QLatin1Char(' ') + intermediates.tempDirectory + intermediates.tempBaseName +
                       QLatin1Char(':'),
                   Qt::CaseSensitive);
        output->log = QStringLiteral("Compile failed.\n") + log;
        ICompilerConfiguration::reportSilentFailure(intermediates, output);
        return;
    }

    const QString marker = QString::fromLatin1(c_moduleMarker);
    if (optionValues.value(QStringLiteral("asSpirv")).toBool())
    {
        const int at = text.indexOf(marker);
        output->disassembly = at < 0 ? text : text.mid(at);
        output->disassemblyTitle = QStringLiteral("Human-readable SPIR-V output");
    }
    QString log = afterFirstLine(text);
    // The listing is cut from the log even when asSpirv is off; without a marker the log keeps
    // everything after the first line.
    const int at = log.indexOf(marker);
    if (at >= 0)
        log.truncate(at);
    output->log = QStringLiteral("Compile success.\n") + log;
}

bool khronosReferenceSucceeded(const CompileIntermediates& intermediates)
{
    return intermediates.exitCode == 0;
}
