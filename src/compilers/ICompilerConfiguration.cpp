/*
 * Carries one compile through the steps that compiler configurations share: the source goes into a
 * private folder, a program is chosen, its command is built and run, and diagnostics and profile
 * are read from what the run left. The steps hand results on in CompileIntermediates, so
 * runCommand must come before the parse methods. Paths created on the way collect in m_tempFiles,
 * and m_outputDir, when set, takes the place of the private folder for the compiler's output.
 * Compiles run on several threads, so the name counter is atomic and the program's folder is
 * worked out once.
 */
#include "compilers/ICompilerConfiguration.h"

#include "compilers/CCompilerSpawner.h"
#include "compilers/CompilerTempDirectory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>

namespace
{

std::atomic<qint64> s_tmpNameCounter{0};

QString ownExecutablePath()
{
    // The kernel's answer first: it needs none of Qt's process-wide caches,
    // which are filled lazily and unguarded.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!self.isEmpty())
        return self;
    // applicationFilePath needs a live application object, so it is asked only when there is one.
    if (QCoreApplication::instance())
    {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty())
            return path;
    }
    // Nothing better known: look beside the current directory.
    return QDir::current().absoluteFilePath(QStringLiteral("_"));
}

// The program's folder, looked up once; compile threads only read the copy.
const QString& ownExecutableFolder()
{
    // absolutePath drops the last component, so the "_" fallback gives the current folder itself.
    // The static is initialised once even with several threads calling, and a later change of the
    // current folder does not move it.
    static const QString folder = QFileInfo(ownExecutablePath()).absolutePath();
    return folder;
}

QString textUpToNul(const QByteArray& bytes)
{
    // indexOf gives -1 when there is no NUL, and then all the bytes are decoded; a NUL in front
    // gives an empty text.
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

} // namespace

// These are constant-initialised pointers, so they are usable even while other statics are still
// being built.
const char* const ICompilerConfiguration::c_msgTempFileFailed = "Failed to create temporary file for compile";
const char* const ICompilerConfiguration::c_msgNoPath = "No path to execute";
const char* const ICompilerConfiguration::c_msgCheckTempPath =
    "\nPlease check the temporary file path in preferences";
const char* const ICompilerConfiguration::c_msgChooseInPreferences =
    "Choose a compiler, or correct its path, in Tools > Preferences.";

void ICompilerConfiguration::reportSilentFailure(const CompileIntermediates& intermediates,
                                                 CompileOutput* output)
{
    // Both conditions must hold: a nonzero status and output that is blank. A compiler that
    // printed anything has its own text in the log already.
    if (intermediates.exitCode == 0 || !intermediates.compilerOutput.trimmed().isEmpty())
        return;
    // This appends, while parseMoxOutput assigns the log, so it has to be called after
    // parseMoxOutput or the sentence is lost.
    output->log += QStringLiteral("The compiler ended with status %1 and gave no messages.\n")
                       .arg(intermediates.exitCode);
}

QString executableFilePath(const QString& executable)
{
    return QDir::toNativeSeparators(ownExecutableFolder() + QLatin1Char('/') + executable);
}

// The quotes keep a folder with blanks together inside a command text. executableFor takes the
// unquoted path, because its result is already split into words.
QString getPathToExecutable(const QString& executable)
{
    return QLatin1Char('"') + executableFilePath(executable) + QLatin1Char('"');
}

QString generateTmpName()
{
    // Two calls within one millisecond get the same digest, so it is the counter that keeps names
    // apart within the process. The URL form of Base64 has no '/', which would otherwise split the
    // name into folders.
    const QByteArray time = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray digest = QCryptographicHash::hash(time, QCryptographicHash::Sha256);
    const qint64 counter = s_tmpNameCounter.fetch_add(1);
    return QStringLiteral("rovuzuv_") + QString::number(counter) +
           QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding));
}

ICompilerConfiguration::ICompilerConfiguration(const QString& name, const QString& executable)
    : m_name(name), m_executable(executable)
{
}

ICompilerConfiguration::~ICompilerConfiguration() = default;

QString ICompilerConfiguration::getDescriptionStr() const
{
    return m_description;
}

QString ICompilerConfiguration::getExecutablePath() const
{
    return getPathToExecutable(m_executable);
}

void ICompilerConfiguration::parseCompilerInfo(const QString& text, QString& architecture,
                                               QString& version) const
{
    architecture = QStringLiteral("Unknown");
    version = QStringLiteral("Unknown");
    // Empty lines are skipped, so the banner may follow blank ones; text with no line at all
    // leaves both results "Unknown".
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return;

    // Banner forms in the order they are tried; the first that matches the
    // first line decides. The texts are built from the numbered groups.
    static const struct
    {
        const char* pattern;
        const char* architecture;
        int architectureGroups[2];
        const char* version;
        // A second group of 0 means the text has one placeholder only, since group 0 would be the
        // whole match.
        int versionGroups[2];
    } forms[] = {
        {"MOX OpenCL ([0-9].[0-9]) \\(([\\w ]*)\\) compiler \\(Version: ([\\w.]+) ([0-9.]+@[0-9.]+) "
         "\\([^)]*\\)\\)",
         "OpenCL %1 %2",
         {1, 2},
         "%1@%2",
         {3, 4}},
        {".* for (\\w+). Version (.*)@(\\d+)", "%1", {1, 0}, "%1@%2", {2, 3}},
        {".* for (\\w+) rev (\\d+).* hulddk ([A-Za-z0-9._]+)@(\\d+)", "%1 rev %2", {1, 2}, "%1@%2", {3, 4}},
        {".* for (\\w+) rev (\\d+).* hulddk \\d+ ([A-Za-z0-9._]+)@(\\d+)",
         "%1 rev %2",
         {1, 2},
         "%1@%2",
         {3, 4}},
        {".* for (\\w+) rev (\\d+).* Version ([0-9.]*).*", "%1 rev %2", {1, 2}, "%1", {3, 0}},
    };
    // For example, "X for Foo rev 12 Version 3.4" fails the first four forms and matches the last,
    // giving "Foo rev 12" and "3.4". The two-argument arg fills both places in one pass, so a "%2"
    // inside the first capture is not replaced.
    auto fill = [](const char* form, const int groups[2], const QRegularExpressionMatch& m)
    {
        const QString text = QString::fromLatin1(form);
        return groups[1] ? text.arg(m.captured(groups[0]), m.captured(groups[1]))
                         : text.arg(m.captured(groups[0]));
    };
    for (const auto& form : forms)
    {
        // Each call builds its own expressions: compiles run on several threads.
        const QRegularExpression rx(QString::fromLatin1(form.pattern),
                                    QRegularExpression::UseUnicodePropertiesOption);
        const QRegularExpressionMatch m = rx.match(lines.first());
        if (m.hasMatch())
        {
            architecture = fill(form.architecture, form.architectureGroups, m);
            version = fill(form.version, form.versionGroups, m);
            return;
        }
    }
}

bool ICompilerConfiguration::parseMoxOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    const QString& text = intermediates.compilerOutput;
    QSet<unsigned int> marked;
    const struct
    {
        const char* pattern;
        unsigned int flag;
    } kinds[] = {{"ERROR: (\\d+):(\\d+)[^\n]*", CompileOutput::c_errorFlag},
                 {"WARNING: (\\d+):(\\d+)[^\n]*", CompileOutput::c_warningFlag}};
    // The second number is the line to mark: "ERROR: 0:12: text" passes on 12 and drops the 0.
    // Each match runs to the end of its line, so one output line gives at most one mark of a kind.
    for (const auto& kind : kinds)
    {
        const QRegularExpression rx(QString::fromLatin1(kind.pattern));
        QRegularExpressionMatchIterator it = rx.globalMatch(text);
        while (it.hasNext())
            CompileOutput::addMark(marked, it.next().captured(2), kind.flag);
    }
    output->log = text;
    output->exitCode = intermediates.exitCode;
    output->markedLines = marked;
    output->processResult = intermediates.processResult;
    // True even when the compiler reported errors; the result says nothing about whether the
    // shader was taken.
    return true;
}

bool ICompilerConfiguration::parseMoxProfile(const CompileIntermediates& intermediates, CompileOutput* output)
{
    // tempDirectory is joined to the base name as it stands, so it must end in a slash, as
    // outputLocation provides.
    const QString folder =
        m_outputDir.isEmpty() ? intermediates.tempDirectory : m_outputDir + QLatin1Char('/');
    const QString path = folder + intermediates.tempBaseName + QStringLiteral(".prof");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A profile in a chosen output folder is not listed with the temporary files.
    if (m_outputDir.isEmpty())
        m_tempFiles.append(path);
    const QString text = textUpToNul(file.readAll());
    file.close();

    QMap<int, int> cycles;
    const QRegularExpression lineRx(QStringLiteral("line: (\\d+), count: (\\d+)"));
    auto it = lineRx.globalMatch(text);
    while (it.hasNext())
    {
        const QRegularExpressionMatch m = it.next();
        cycles.insert(m.captured(1).toInt(), m.captured(2).toInt());
    }
    output->lineCycles = cycles;

    const QRegularExpression aluRx(QStringLiteral("ALU generated instructions = (\\d+)"));
    const QRegularExpression totalRx(QStringLiteral("Total consumed cycles = (\\d+)"));
    const QRegularExpressionMatch alu = aluRx.match(text);
    const QRegularExpressionMatch total = totalRx.match(text);
    // A count of zero gets no row here, whereas a total of zero below is shown.
    if (alu.hasMatch() && alu.captured(1).toInt() > 0)
        output->profileRows.append({QStringLiteral("Global ALU Instructions: "), alu.captured(1)});
    if (total.hasMatch())
        output->profileRows.append({QStringLiteral("Per-line Cycle Estimate Total: "), total.captured(1)});
    return true;
}

QString ICompilerConfiguration::outputLocation(const QString& tempFolder) const
{
    // Callers append a file name directly, so both branches must end in a slash; tempFolder
    // already does, coming from writeSourceFile.
    return m_outputDir.isEmpty() ? tempFolder : m_outputDir + QLatin1Char('/');
}

bool ICompilerConfiguration::writeSourceFile(const QString& source, QString* folder, QString* baseName,
                                             QString* sourcePath, const QString& extension)
{
    // Every compile gets a folder of its own, readable by this user alone, so
    // no other user can plant or read the files the compiler is pointed at.
    const QString parent = QDir::toNativeSeparators(CompilerWisdom::tempDirectory() + QLatin1Char('/'));
    QTemporaryDir privateDir(parent + QStringLiteral("rovuzuv_XXXXXX"));
    if (!privateDir.isValid())
        return false;
    // The compiler runs after this function returns, and the local object would otherwise take the
    // folder with it.
    privateDir.setAutoRemove(false);
    // Listed before the file is created, so a failure further down still leaves the folder on
    // record.
    m_tempFiles.append(privateDir.path());

    *folder = QDir::toNativeSeparators(privateDir.path() + QLatin1Char('/'));
    *baseName = generateTmpName();
    *sourcePath = *folder + *baseName + extension;
    QFile file(*sourcePath);
    // NewOnly makes the open fail if the name already exists, instead of overwriting that file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    m_tempFiles.append(*sourcePath);
    const QByteArray bytes = source.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // Buffered bytes may reach the disk only on close, so a full disk can show up there after
    // write reported the full size. The error is therefore read after closing.
    return written && file.error() == QFileDevice::NoError;
}

bool ICompilerConfiguration::writeCompileSource(const CompileInputData& input,
                                                CompileIntermediates* intermediates, QString* folder,
                                                QString* baseName, QString* sourcePath)
{
    if (writeSourceFile(input.source, folder, baseName, sourcePath))
        return true;
    intermediates->log = QString::fromLatin1(c_msgTempFileFailed);
    return false;
}

QStringList ICompilerConfiguration::compileExecutable(const CompileInputData& input,
                                                      CompileIntermediates* intermediates) const
{
    QStringList executable = executableFor(input);
    if (executable.isEmpty())
        intermediates->log = QString::fromLatin1(c_msgNoPath);
    else
        intermediates->command = executable;
    // The chosen command is kept in the intermediates so that versionOfRun asks the same program
    // that compiled. An empty list tells the caller to stop, with the reason in the log.
    return executable;
}

QStringList ICompilerConfiguration::executableFor(const CompileInputData& input) const
{
    // A customPath that is present but blank does not fall back to the program's own compiler: it
    // yields an empty list, which compileExecutable reports as c_msgNoPath.
    const QVariant custom = input.options.value(QStringLiteral("customPath"));
    if (custom.isValid())
        return compilerCommandLine(custom.toString());
    return {executableFilePath(m_executable)};
}

QStringList ICompilerConfiguration::buildCommand(const QStringList& program, const QString& sourcePath,
                                                 const QString& outputBase, const QString& stageFlag,
                                                 const QStringList& flags)
{
    // The program's own leading arguments stay in front, so {cc, -x} with one flag becomes cc -x
    // source output -v -profile.
    return program + QStringList{sourcePath, outputBase, stageFlag} + flags;
}

void ICompilerConfiguration::runCommand(const QStringList& command, const QString& baseName,
                                        const QString& tempDirectory, CompileIntermediates* intermediates)
{
    CCompilerSpawner spawner;
    int exitCode = 0;
    QString output;
    QString log;
    const int result = spawner.DoCompile(command.value(0), command.mid(1), &exitCode, &output, &log);

    // The runner only knows that the start failed; the program file tells why.
    CompileOutput outcome;
    // noAnswer belongs to CompileOutput, so a temporary one is given the result and log before it
    // is asked.
    outcome.processResult = result;
    outcome.log = log;
    if (outcome.noAnswer() == CompileOutput::ENoAnswer::FailedToStart)
        log += compilerCannotStartText(command.value(0)) + QLatin1Char('\n');
    intermediates->log = log;
    intermediates->exitCode = exitCode;
    // The base name and folder are stored for parseMoxProfile, which rebuilds the profile's path
    // from them.
    intermediates->tempBaseName = baseName;
    intermediates->tempDirectory = tempDirectory;
    intermediates->processResult = result;
    intermediates->compilerOutput = output;
}

QString ICompilerConfiguration::unsupportedKindMessage(int kind)
{
    // Indexed by ShaderStage, so the order must follow that enum from 0 to 9. A value outside it,
    // such as JexText, is shown as "kind 10".
    static const char* const names[] = {
        "plain text",           "vertex", "fragment", "compute",      "geometry", "tessellation evaluation",
        "tessellation control", "ray",    "frame",    "OpenCL kernel"};
    const bool known = kind >= 0 && kind < static_cast<int>(sizeof(names) / sizeof(names[0]));
    return QStringLiteral("This compiler cannot compile %1 shaders.\n")
        .arg(known ? QString::fromLatin1(names[kind]) : QStringLiteral("kind %1").arg(kind));
}

bool ICompilerConfiguration::hasErrorLines(const QString& compilerOutput)
{
    // Only errors with two numbers count, the form parseMoxOutput marks; "ERROR: link failed"
    // gives false.
    const QRegularExpression errorRx(QStringLiteral("ERROR: (\\d+):(\\d+)"));
    return errorRx.match(compilerOutput).hasMatch();
}
