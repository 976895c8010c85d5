/*
 * Compiles an OpenCL kernel and collects its diagnostics with either a profile or a disassembly.
 * executeCompile writes the source, turns the options into flags and runs the compiler;
 * processOutput scans the printed text for marks, then reads the one output file the options call
 * for. The options reach the second step through m_optionValues, so both steps must run on the
 * same object, in that order.
 */
#include "compilers/CTarskOclCompiler.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace
{

// Reads a whole output file; its text ends at the first NUL byte.
bool readText(const QString& path, QString* text, bool* empty)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    *empty = bytes.isEmpty();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    *text = QString::fromUtf8(bytes);
    return true;
}

} // namespace

CTarskOclCompiler::CTarskOclCompiler(const QString& name, const QString& executable)
    : ICompilerConfiguration(name, executable)
{
    m_stages = {CompilerWisdom::OpenCLKernel};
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

ICompilerConfiguration* CTarskOclCompiler::getInstance() const
{
    return new CTarskOclCompiler(*this);
}

QString CTarskOclCompiler::getVersionStr(bool refresh) const
{
    return getMoxVersionStr(refresh);
}

bool CTarskOclCompiler::executeCompile(const CompileInputData& input, CompileIntermediates* intermediates)
{
    QString folder;
    QString baseName;
    QString sourcePath;
    if (!writeCompileSource(input, intermediates, &folder, &baseName, &sourcePath))
        return false;
    const QStringList executable = compileExecutable(input, intermediates);
    if (executable.isEmpty())
        return false;

    // Kept because processOutput is not given the request and still has to know which output file
    // to read.
    m_optionValues = input.options;
    QStringList flags;
    if (input.options.value(QStringLiteral("profile")).toBool())
    {
        flags << QStringLiteral("-profile");
        // The suffix is added to the full source name: a source "k.tmp" gives "k.tmp.prof", the
        // same form processOutput builds again from the base name.
        m_tempFiles.append(sourcePath + QStringLiteral(".prof"));
    }
    if (input.options.value(QStringLiteral("disasm")).toBool())
    {
        flags << QStringLiteral("-disasm");
        m_tempFiles.append(sourcePath + QStringLiteral(".disasm"));
    }
    // True is returned whatever the outcome of the run, which is left for processOutput to judge
    // from the intermediates.
    runCommand(executable + flags + QStringList{sourcePath}, baseName, folder, intermediates);
    return true;
}

bool CTarskOclCompiler::processOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    const QString& text = intermediates.compilerOutput;
    QSet<unsigned int> marked;
    bool errors = false;
    const struct
    {
        const char* pattern;
        unsigned int flag;
    } kinds[] = {{".*(\\d+):(\\d+): error:[^\n]*", CompileOutput::c_errorFlag},
                 {".*(\\d+):(\\d+): warning:[^\n]*", CompileOutput::c_warningFlag}};
    // Errors and warnings are scanned in separate passes over the whole text. The flag is part of
    // the stored mark, so number 7 with both gives two entries, 0x40000007 and 0x80000007, while a
    // repeated error on 7 stays one. An error counts as a failure even when addMark leaves its
    // number out as too large.
    for (const auto& kind : kinds)
    {
        const QRegularExpression rx(QString::fromLatin1(kind.pattern));
        QRegularExpressionMatchIterator it = rx.globalMatch(text);
        while (it.hasNext())
        {
            CompileOutput::addMark(marked, it.next().captured(2), kind.flag);
            errors = errors || kind.flag == CompileOutput::c_errorFlag;
        }
    }
    output->log = text;
    output->markedLines = marked;
    // Comes after the log and marks are assigned, since a later assignment would overwrite
    // whatever this call puts in them.
    ICompilerConfiguration::reportSilentFailure(intermediates, output);

    // A kernel the compiler rejected is no success, whatever files it wrote.
    const bool compiled = intermediates.exitCode == 0 && !errors;
    const QString source = intermediates.tempDirectory + intermediates.tempBaseName + QStringLiteral(".tmp");
    // Profile is tested first, so with both options on the disassembly file is not read. The
    // reader stands left of && so that it runs, and fills the output, even for a rejected kernel.
    if (m_optionValues.value(QStringLiteral("profile")).toBool())
        return readProfile(source + QStringLiteral(".prof"), output) && compiled;
    if (m_optionValues.value(QStringLiteral("disasm")).toBool())
        return readDisassembly(source + QStringLiteral(".disasm"), output) && compiled;
    return compiled;
}

bool CTarskOclCompiler::readProfile(const QString& path, CompileOutput* output)
{
    QString text;
    bool empty = false;
    if (!readText(path, &text, &empty))
        return false;
    // executeCompile has normally listed this path already; the test keeps it from being listed
    // twice.
    if (!m_tempFiles.contains(path))
        m_tempFiles.append(path);

    QMap<int, int> cycles;
    const QRegularExpression lineRx(QStringLiteral("line: (\\d+), count: (\\d+)"));
    QRegularExpressionMatchIterator it = lineRx.globalMatch(text);
    while (it.hasNext())
    {
        const QRegularExpressionMatch m = it.next();
        // The text "line: 12, count: 4" stores 4 under key 12. If a line is listed more than once,
        // the last count replaces the earlier ones instead of being added to them.
        cycles.insert(m.captured(1).toInt(), m.captured(2).toInt());
    }
    output->lineCycles = cycles;

    // Unlike the shader compilers' profile, a count of 0 instructions is listed.
    static const struct
    {
        const char* pattern;
        const char* label;
    } rows[] = {
        {"ALU generated instructions = (\\d+)", "Global ALU Instructions: "},
        {"Total consumed cycles = (\\d+)", "Per-line Cycle Estimate Total: "},
        {"Number of constant registers used: (\\d+)", "Constant registers:"},
        {"Number of unified store registers used: (\\d+)", "Spill area size in bytes:"},
        {"Number of local memory registers used \\(compile time known\\): (\\d+)", "Local memory registers:"},
    };
    for (const auto& row : rows)
    {
        // Just the first match in the text is used, and a pattern that is not found adds no row.
        // "ALU generated instructions = 12" gives the row "Global ALU Instructions: " with "12",
        // kept as text.
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(row.pattern)).match(text);
        if (m.hasMatch())
            output->profileRows.append({QString::fromLatin1(row.label), m.captured(1)});
    }
    return true;
}

bool CTarskOclCompiler::readDisassembly(const QString& path, CompileOutput* output)
{
    QString text;
    bool empty = false;
    if (!readText(path, &text, &empty))
        return false;
    if (!m_tempFiles.contains(path))
        m_tempFiles.append(path);
    // An empty file is still a success: the title is set and the disassembly is left blank. Only a
    // file that cannot be opened makes this return false.
    output->disassembly = empty ? QString() : text;
    output->disassemblyTitle = QStringLiteral("Disassembly");
    return true;
}
