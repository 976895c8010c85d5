#include "compilers/ICompilerConfiguration.h"

#include "compilers/CCompilerSpawner.h"
#include "compilers/CompilerTempDirectory.h"
#include "compilers/ProgramDigest.h"
#include "toolkit/MOXTKernelPath.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    static const QString folder = QFileInfo(ownExecutablePath()).absolutePath();
    return folder;
}

QString textUpToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

// The file the runner starts for a program name: the name itself when it holds a '/', else
// the first match on PATH, as the process runner looks it up. Empty when there is none.
QString programFile(const QString& program)
{
    return program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
}

bool runnable(const QString& program)
{
    return !program.isEmpty() && compilerStartProblem(program).isEmpty();
}

// The home folder a shell gives "~": $HOME when it is set, else the user's entry.
QString homeFolder()
{
    if (const char* home = std::getenv("HOME"))
        return QFile::decodeName(home);
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

// text with a leading "~/" taken as a shell takes it; a quoted "~" is a name.
QString withHomeFolder(const QString& text)
{
    return text.startsWith(QLatin1String("~/")) ? homeFolder() + text.mid(1) : text;
}

// A relative program path holding a '/' as the path it is in the current folder now; a bare
// name (found on PATH when it runs) and an absolute path as they are.
QString absoluteProgram(const QString& program)
{
    if (!program.contains(QLatin1Char('/')) || QDir::isAbsolutePath(program))
        return program;
    return QFile::decodeName(MOXTKernelPath(QFile::encodeName(program).toStdString()).c_str());
}

// Where the first word of a command line ends, read as QProcess::splitCommand reads it:
// blanks outside double quotes separate words, three quotes in a row are one quote.
int firstWordEnd(const QString& text)
{
    int quotes = 0;
    bool quoted = false;
    bool inWord = false;
    for (int i = 0; i < text.size(); ++i)
    {
        if (text.at(i) == QLatin1Char('"'))
        {
            if (++quotes == 3)
            {
                quotes = 0;
                inWord = true;
            }
            continue;
        }
        if (quotes == 1)
            quoted = !quoted;
        quotes = 0;
        if (!quoted && text.at(i).isSpace())
        {
            if (inWord)
                return i;
            continue;
        }
        inWord = true;
    }
    return text.size();
}

// program as the first word of a command line: in double quotes when it holds a blank or a
// quote. Empty when no quoting reads back as the program.
QString commandWord(const QString& program)
{
    QString word = program;
    if (word.contains(QLatin1Char('"')) ||
        std::any_of(word.begin(), word.end(), [](QChar c) { return c.isSpace(); }))
        word =
            QLatin1Char('"') + word.replace(QLatin1String("\""), QLatin1String("\"\"\"")) + QLatin1Char('"');
    return QProcess::splitCommand(word) == QStringList{program} ? word : QString();
}

} // namespace

const char* const ICompilerConfiguration::c_msgTempFileFailed = "Failed to create temporary file for compile";
const char* const ICompilerConfiguration::c_msgNoPath = "No path to execute";
const char* const ICompilerConfiguration::c_msgCheckTempPath =
    "\nPlease check the temporary file path in preferences";
const char* const ICompilerConfiguration::c_msgChooseInPreferences =
    "Choose a compiler, or correct its path, in Tools > Preferences.";

void ICompilerConfiguration::reportSilentFailure(const CompileIntermediates& intermediates,
                                                 CompileOutput* output)
{
    if (intermediates.exitCode == 0 || !intermediates.compilerOutput.trimmed().isEmpty())
        return;
    output->log += QStringLiteral("The compiler ended with status %1 and gave no messages.\n")
                       .arg(intermediates.exitCode);
}

QString executableFilePath(const QString& executable)
{
    return QDir::toNativeSeparators(ownExecutableFolder() + QLatin1Char('/') + executable);
}

QString getPathToExecutable(const QString& executable)
{
    return QLatin1Char('"') + executableFilePath(executable) + QLatin1Char('"');
}

QStringList compilerCommandLine(const QString& typed)
{
    if (typed.isEmpty())
        return {};
    // A path chosen with Browse is never quoted; a folder name such as "My Compilers" must
    // not make two words of it.
    if (typed.contains(QLatin1Char('/')) && runnable(typed))
        return {typed};
    const QStringList words = QProcess::splitCommand(typed);
    if (words.size() > 1 && !runnable(words.first()))
        return {typed};
    return words;
}

QString absoluteCompilerPath(const QString& typed)
{
    const QString whole = withHomeFolder(typed);
    // One program, blanks and all: a path that runs as it stands, as Browse gives it.
    if (whole.contains(QLatin1Char('/')) && runnable(whole))
        return absoluteProgram(whole);
    const QStringList words = QProcess::splitCommand(typed);
    if (words.isEmpty())
        return typed;
    // The program as a shell takes it: a quoted "~" is a name.
    const int end = firstWordEnd(typed);
    const QString first = typed.left(end).trimmed().startsWith(QLatin1String("~/"))
                              ? withHomeFolder(words.first())
                              : words.first();
    // A single word is one program, whose quotes go; so is text that is no command line (its
    // first word runs nothing and nothing is quoted), as compilerCommandLine reads it.
    if (words.size() > 1 && !runnable(first) && !typed.contains(QLatin1Char('"')))
        return absoluteProgram(whole);
    const QString program = absoluteProgram(first);
    if (program == words.first())
        return typed;
    if (words.size() == 1)
        return program;
    // A command line: its program made absolute, its arguments kept as typed.
    const QString word = commandWord(program);
    return word.isEmpty() ? typed : word + typed.mid(end);
}

QString compilerStartProblem(const QString& program)
{
    const QString file = programFile(program);
    struct stat status;
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &status) != 0)
        return QStringLiteral("there is no such file");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("it is a folder");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("it is not a regular file");
    if (::access(QFile::encodeName(file).constData(), X_OK) != 0)
        return QStringLiteral("it is not executable");
    return QString();
}

QString compilerStartFailure(const QString& program)
{
    const QString why = compilerStartProblem(program);
    return why.isEmpty() ? QStringLiteral("the system could not run it") : why;
}

QString compilerCannotStartText(const QString& program)
{
    return QStringLiteral("The compiler \"%1\" could not start: %2. %3")
        .arg(program, compilerStartFailure(program),
             QLatin1String(ICompilerConfiguration::c_msgChooseInPreferences));
}

QByteArray programFileIdentity(const QString& program)
{
    const QString file = programFile(program);
    struct stat status;
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &status) != 0)
        return QByteArray();
    // Device, inode, size and time tell a program renamed over it or rewritten; its bytes tell
    // one written over in place with its size and time put back (`touch -r`, an unpacker).
    QByteArray identity;
    for (const quint64 part : {quint64(status.st_dev), quint64(status.st_ino), quint64(status.st_size),
                               quint64(status.st_mtim.tv_sec), quint64(status.st_mtim.tv_nsec)})
        identity += QByteArray::number(part) + ':';
    identity += keptProgramDigest(QFile::encodeName(file).toStdString(), status).toHex();
    return identity;
}

QString generateTmpName()
{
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
    return true;
}

bool ICompilerConfiguration::parseMoxProfile(const CompileIntermediates& intermediates, CompileOutput* output)
{
    const QString folder =
        m_outputDir.isEmpty() ? intermediates.tempDirectory : m_outputDir + QLatin1Char('/');
    const QString path = folder + intermediates.tempBaseName + QStringLiteral(".prof");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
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
    if (alu.hasMatch() && alu.captured(1).toInt() > 0)
        output->profileRows.append({QStringLiteral("Global ALU Instructions: "), alu.captured(1)});
    if (total.hasMatch())
        output->profileRows.append({QStringLiteral("Per-line Cycle Estimate Total: "), total.captured(1)});
    return true;
}

QString ICompilerConfiguration::outputLocation(const QString& tempFolder) const
{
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
    privateDir.setAutoRemove(false);
    m_tempFiles.append(privateDir.path());

    *folder = QDir::toNativeSeparators(privateDir.path() + QLatin1Char('/'));
    *baseName = generateTmpName();
    *sourcePath = *folder + *baseName + extension;
    QFile file(*sourcePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    m_tempFiles.append(*sourcePath);
    const QByteArray bytes = source.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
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
        intermediates->program = executable.first();
    return executable;
}

QStringList ICompilerConfiguration::executableFor(const CompileInputData& input) const
{
    const QVariant custom = input.options.value(QStringLiteral("customPath"));
    if (custom.isValid())
        return compilerCommandLine(custom.toString());
    return {executableFilePath(m_executable)};
}

QStringList ICompilerConfiguration::buildCommand(const QStringList& program, const QString& sourcePath,
                                                 const QString& outputBase, const QString& stageFlag,
                                                 const QStringList& flags)
{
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
    outcome.processResult = result;
    outcome.log = log;
    if (outcome.noAnswer() == CompileOutput::ENoAnswer::FailedToStart)
        log += compilerCannotStartText(command.value(0)) + QLatin1Char('\n');
    intermediates->log = log;
    intermediates->exitCode = exitCode;
    intermediates->tempBaseName = baseName;
    intermediates->tempDirectory = tempDirectory;
    intermediates->processResult = result;
    intermediates->compilerOutput = output;
}

QString ICompilerConfiguration::unsupportedKindMessage(int kind)
{
    static const char* const names[] = {
        "plain text",           "vertex", "fragment", "compute",      "geometry", "tessellation evaluation",
        "tessellation control", "ray",    "frame",    "OpenCL kernel"};
    const bool known = kind >= 0 && kind < static_cast<int>(sizeof(names) / sizeof(names[0]));
    return QStringLiteral("This compiler cannot compile %1 shaders.\n")
        .arg(known ? QString::fromLatin1(names[kind]) : QStringLiteral("kind %1").arg(kind));
}

bool ICompilerConfiguration::hasErrorLines(const QString& compilerOutput)
{
    const QRegularExpression errorRx(QStringLiteral("ERROR: (\\d+):(\\d+)"));
    return errorRx.match(compilerOutput).hasMatch();
}
