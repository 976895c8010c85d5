// A compiler command as the user types it: one rule for its words, a shell's reading where it
// names a program and the reading commands were saved by before where only that one does, shared
// by the runner, the version question, the start check and Preferences' OK.

#include "compilers/CompilerCommandLine.h"

#include "compilers/ICompilerConfiguration.h"
#include "compilers/ProgramDigest.h"
#include "toolkit/MOXTKernelPath.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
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
// with no expansion but, when `home` is set, the home folder's. `open`, when given, tells whether
// a quote was left open, text a shell refuses.
std::vector<SShellWord> shellWords(const QString& text, bool home, bool* open = nullptr)
{
    if (open)
        *open = false;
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
                {
                    close = size;
                    if (open)
                        *open = true;
                }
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
                if (i >= size && open)
                    *open = true;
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

// The words of a command line as commands saved before were read: blanks (any white space)
// outside double quotes separate words, double quotes group and are dropped, three in a row are
// one quote; single quotes and backslashes are characters of a name. With `home`, an unquoted "~"
// starting a word is the home folder, as shellWords takes it.
std::vector<SShellWord> earlierWords(const QString& text, bool home)
{
    std::vector<SShellWord> words;
    SShellWord word;
    bool inWord = false;
    bool quoted = false;
    int quotes = 0;
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
        {
            if (++quotes == 3)
            {
                quotes = 0;
                word.word += c;
                inWord = true;
            }
            continue;
        }
        if (quotes == 1)
            quoted = !quoted;
        quotes = 0;
        if (!quoted && c.isSpace())
        {
            if (!word.word.isEmpty())
            {
                word.end = i;
                words.push_back(word);
            }
            word = SShellWord();
            inWord = false;
            continue;
        }
        if (!inWord && home && !quoted && homeAt(text, i) && (i == 0 || text.at(i - 1) != QLatin1Char('"')))
        {
            word.word = homeFolder();
            word.home = true;
        }
        else
            word.word += c;
        inWord = true;
    }
    if (!word.word.isEmpty())
    {
        word.end = text.size();
        words.push_back(word);
    }
    return words;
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

// Whether a program word names a file of any kind where the runner looks for it.
bool namesProgramFile(const QString& program)
{
    const QString file = programFile(program);
    struct stat status;
    return !file.isEmpty() && ::lstat(QFile::encodeName(file).constData(), &status) == 0;
}

// Whether the folder a program path names is there, so that the path is one a program was in.
bool folderThere(const QString& program)
{
    const int slash = program.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    struct stat status;
    const QString folder = slash == 0 ? QStringLiteral("/") : program.left(slash);
    return ::stat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// earlierWords with an unquoted path given whole: when the text holds no double quote, its
// program runs from the first word to the last one holding a '/' before any option ("-..."), so
// "/home/u/My Compilers/plain -x" is "/home/u/My Compilers/plain" and "-x".
std::vector<SShellWord> earlierPathWords(const QString& text, bool home)
{
    std::vector<SShellWord> words = earlierWords(text, home);
    if (words.size() < 2 || text.contains(QLatin1Char('"')))
        return words;
    size_t last = 0;
    for (size_t i = 1; i < words.size() && !words[i].word.startsWith(QLatin1Char('-')); ++i)
        if (words[i].word.contains(QLatin1Char('/')))
            last = i;
    SShellWord& program = words.front();
    program.word += text.mid(program.end, words[last].end - program.end);
    program.end = words[last].end;
    words.erase(words.begin() + 1, words.begin() + long(last) + 1);
    return words;
}

struct SCommandReading
{
    std::vector<SShellWord> words;
    // The whole text is one program, which names a file.
    bool whole = false;
};

// The one rule every road reads a command by (compilerCommandLine tells it), with the home
// folder taken when `home` is set.
SCommandReading readCommand(const QString& text, bool home)
{
    SCommandReading reading;
    const QString whole = home ? withHomeFolder(text) : text;
    if (namesFile(whole))
    {
        SShellWord program;
        program.word = whole;
        program.end = text.size();
        program.home = whole != text;
        reading.words.push_back(program);
        reading.whole = true;
        return reading;
    }
    bool quoteOpen = false;
    reading.words = shellWords(text, home, &quoteOpen);
    if (reading.words.empty() || namesProgramFile(reading.words.front().word))
        return reading;
    // A command saved before commands were read as a shell reads them ran the program the
    // earlier reading names: a folder named "bob's" or "a\b" is still that folder.
    std::vector<SShellWord> earlier = earlierWords(text, home);
    if (!earlier.empty() && namesProgramFile(earlier.front().word))
    {
        reading.words = earlier;
        return reading;
    }
    // No program is there: the one the user would know by its path is named. Text without
    // quotes or backslashes is an unquoted path, kept whole, and so is text a shell refuses for
    // a quote left open ("/home/u/bob's/cc -x" once its folder is gone); otherwise the shell's
    // reading, unless only the earlier one names a folder that is there.
    earlier = earlierPathWords(text, home);
    const bool plain = std::none_of(
        text.begin(), text.end(),
        [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\'); });
    if (!earlier.empty() &&
        (plain || quoteOpen || (folderThere(earlier.front().word) && !folderThere(reading.words.front().word))))
        reading.words = earlier;
    return reading;
}

} // namespace

QStringList compilerCommandLine(const QString& typed)
{
    // The home folder was taken when the command was given (absoluteCompilerPath): a "~" kept is
    // a name.
    QStringList command;
    for (const SShellWord& word : readCommand(typed, false).words)
        command << word.word;
    return command;
}

QString absoluteCompilerPath(const QString& typed)
{
    const SCommandReading reading = readCommand(typed, true);
    if (reading.words.empty())
        return typed;
    const SShellWord& first = reading.words.front();
    const QString program = absoluteProgram(first.word);
    // One program, blanks and all, as Browse gives it: quoted where it is kept, so that it reads
    // as that program even once no file is there.
    if (reading.whole)
        return commandWord(program);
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
