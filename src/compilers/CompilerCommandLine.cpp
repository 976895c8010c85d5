// A compiler command as the user types it: one reading of its words, a shell's, shared by the
// runner, the version question, the start check and Preferences' OK.

#include "compilers/CompilerCommandLine.h"

#include "compilers/ICompilerConfiguration.h"
#include "compilers/ProgramDigest.h"
#include "toolkit/MOXTKernelPath.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The home folder a shell gives "~": $HOME when it is set, else the user's entry.
QString homeFolder()
{
    if (const char* home = std::getenv("HOME"))
        return QFile::decodeName(home);
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// Whether position i of text starts a "~" that a shell takes as the home folder: unquoted, at the
// start of a word, alone or before a '/'. Not when no home folder can be told, as a shell keeps it.
bool homeAt(const QString& text, int i)
{
    return text.at(i) == QLatin1Char('~') &&
           (i + 1 == text.size() || text.at(i + 1) == QLatin1Char('/') || isBlank(text.at(i + 1))) &&
           !homeFolder().isEmpty();
}

struct SShellWord
{
    QString word;
    // Just past the word's text in the line.
    int end = 0;
    // Began with a "~" taken as the home folder.
    bool home = false;
};

// The words of a command line as a POSIX shell splits them (compilerCommandLine tells the rule),
// with no expansion but, when `home` is set, the home folder's.
std::vector<SShellWord> shellWords(const QString& text, bool home)
{
    static const QString escapedInDoubleQuotes = QStringLiteral("$`\"\\\n");
    const QChar backslash = QLatin1Char('\\');
    const int size = text.size();
    std::vector<SShellWord> words;
    int i = 0;
    for (;;)
    {
        // A backslash before a line feed joins two lines: it is no word.
        while (i < size && (isBlank(text.at(i)) ||
                            (text.at(i) == backslash && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))))
            i += isBlank(text.at(i)) ? 1 : 2;
        if (i >= size)
            return words;
        SShellWord word;
        if (home && homeAt(text, i))
        {
            word.word = homeFolder();
            word.home = true;
            ++i;
        }
        while (i < size && !isBlank(text.at(i)))
        {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\''))
            {
                int close = text.indexOf(QLatin1Char('\''), i + 1);
                if (close < 0)
                    close = size;
                word.word += text.mid(i + 1, close - i - 1);
                i = close + 1;
            }
            else if (c == QLatin1Char('"'))
            {
                for (++i; i < size && text.at(i) != QLatin1Char('"'); ++i)
                {
                    if (text.at(i) == backslash && i + 1 < size &&
                        escapedInDoubleQuotes.contains(text.at(i + 1)) && text.at(++i) == QLatin1Char('\n'))
                        continue;
                    word.word += text.at(i);
                }
                ++i;
            }
            else if (c == backslash && i + 1 < size)
            {
                if (text.at(i + 1) != QLatin1Char('\n'))
                    word.word += text.at(i + 1);
                i += 2;
            }
            else
            {
                word.word += c;
                ++i;
            }
        }
        word.end = std::min(i, size);
        words.push_back(word);
    }
}

// The text with a leading "~/" taken as the home folder, for a path given whole.
QString withHomeFolder(const QString& text)
{
    return text.startsWith(QLatin1String("~/")) && homeAt(text, 0) ? homeFolder() + text.mid(1) : text;
}

// Whether text, as it stands, names a file of any kind, so that it is one program.
bool namesFile(const QString& path)
{
    struct stat status;
    return path.contains(QLatin1Char('/')) && ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// A relative program path holding a '/' as the path it is in the current folder now; a bare
// name (found on PATH when it runs) and an absolute path as they are.
QString absoluteProgram(const QString& program)
{
    if (!program.contains(QLatin1Char('/')) || QDir::isAbsolutePath(program))
        return program;
    return QFile::decodeName(MOXTKernelPath(QFile::encodeName(program).toStdString()).c_str());
}

// program as the first word of a command line that reads back as it: as it is when it needs no
// quoting, else in double quotes with the characters that end or escape them escaped.
QString commandWord(const QString& program)
{
    const std::vector<SShellWord> words = shellWords(program, false);
    if (words.size() == 1 && words.front().word == program)
        return program;
    QString word = QStringLiteral("\"");
    for (const QChar c : program)
    {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('$') || c == QLatin1Char('`'))
            word += QLatin1Char('\\');
        word += c;
    }
    return word + QLatin1Char('"');
}

// The file the runner starts for a program name: the name itself when it holds a '/', else the
// first match on PATH, as the process runner looks it up. Empty when there is none.
QString programFile(const QString& program)
{
    return program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
}

} // namespace

QStringList compilerCommandLine(const QString& typed)
{
    // A path chosen with Browse and kept from before is not quoted; a folder name such as "My
    // Compilers" must not make two words of it while it names a file. The home folder was taken
    // when the command was given (absoluteCompilerPath): a "~" kept is a name.
    if (namesFile(typed))
        return {typed};
    QStringList command;
    for (const SShellWord& word : shellWords(typed, false))
        command << word.word;
    return command;
}

QString absoluteCompilerPath(const QString& typed)
{
    // One program, blanks and all, as Browse gives it: quoted where it is kept, so that it reads
    // as that program even once no file is there.
    const QString whole = withHomeFolder(typed);
    if (namesFile(whole))
        return commandWord(absoluteProgram(whole));
    const std::vector<SShellWord> words = shellWords(typed, true);
    if (words.empty())
        return typed;
    const SShellWord& first = words.front();
    const QString program = absoluteProgram(first.word);
    if (program == first.word && !first.home)
        return typed;
    return commandWord(program) + typed.mid(first.end);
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
