// The version question put to a compiler command: asked once for the command and the program file
// as it stands, its answer (or that it gave none) kept until another program is at the path.

#include "compilers/CCompilerSpawner.h"
#include "compilers/ICompilerConfiguration.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace
{

// More programs than a user switches between in a session; the oldest answers go first.
constexpr size_t c_keptVersions = 64;

struct SVersion
{
    // Being asked on some thread: others wait for its answer.
    bool asking = true;
    // The program file asked (programFileIdentity): an answer of another is no answer.
    std::string program;
    std::string text;
    unsigned long long askedAt = 0;
};

// Held as plain bytes, so no string data is shared between threads.
struct SKeptVersions
{
    std::mutex lock;
    std::condition_variable answered;
    std::map<std::string, SVersion> byCommand;
    unsigned long long questions = 0;
};

SKeptVersions& keptVersions()
{
    static SKeptVersions kept;
    return kept;
}

void dropOldestAnswer(SKeptVersions& kept)
{
    auto oldest = kept.byCommand.end();
    for (auto it = kept.byCommand.begin(); it != kept.byCommand.end(); ++it)
        if (!it->second.asking &&
            (oldest == kept.byCommand.end() || it->second.askedAt < oldest->second.askedAt))
            oldest = it;
    if (oldest != kept.byCommand.end())
        kept.byCommand.erase(oldest);
}

} // namespace

QString ICompilerConfiguration::getMoxVersionStr(bool refresh) const
{
    return versionOf(executableFilePath(m_executable), refresh);
}

QString ICompilerConfiguration::versionOf(const QString& program, bool refresh) const
{
    return versionOf(QStringList{program}, refresh);
}

QString ICompilerConfiguration::versionOf(const QStringList& command, bool refresh) const
{
    // A launcher's arguments may choose the compiler that answers: each command has its answer.
    // Every copy of a configuration shares them.
    std::string key;
    for (const QString& part : QStringList{m_name} + command)
    {
        const std::string bytes = part.toStdString();
        key += std::to_string(bytes.size()) + ':' + bytes;
    }
    // The program file as it stands: one replaced at the path since is asked anew.
    const std::string program = programFileIdentity(command.value(0)).toStdString();
    SKeptVersions& kept = keptVersions();
    {
        std::unique_lock<std::mutex> lock(kept.lock);
        if (!refresh)
        {
            // A question to a program that never answers costs its time limit once, not once
            // for each thread that compiles with it meanwhile.
            kept.answered.wait(lock,
                               [&]
                               {
                                   const auto it = kept.byCommand.find(key);
                                   return it == kept.byCommand.end() || !it->second.asking;
                               });
            const auto it = kept.byCommand.find(key);
            if (it != kept.byCommand.end() && it->second.program == program)
                return QString::fromStdString(it->second.text);
        }
        if (kept.byCommand.size() >= c_keptVersions && !kept.byCommand.count(key))
            dropOldestAnswer(kept);
        SVersion& asking = kept.byCommand[key];
        asking.asking = true;
        asking.program = program;
        asking.askedAt = ++kept.questions;
    }

    // The lock is not held while the program runs: a slow program must not hold up the
    // compiles of other programs.
    CCompilerSpawner spawner;
    int exitCode = 0;
    QString output;
    QString text = QStringLiteral("Unknown version");
    if (spawner.DoCompile(command.value(0), command.mid(1), &exitCode, &output, nullptr) == 0)
    {
        QString architecture;
        QString version;
        parseCompilerInfo(output, architecture, version);
        text = architecture + QLatin1Char(' ') + version;
    }
    {
        std::lock_guard<std::mutex> lock(kept.lock);
        // A refresh may have begun asking another program file at the path meanwhile: its
        // answer is the one to keep.
        SVersion& answer = kept.byCommand[key];
        if (answer.program == program)
        {
            answer.asking = false;
            answer.text = text.toStdString();
        }
    }
    kept.answered.notify_all();
    return text;
}

QString ICompilerConfiguration::versionOfRun(const CompileIntermediates& intermediates) const
{
    const QStringList& command = intermediates.command;
    if (command.isEmpty() || command == QStringList{executableFilePath(m_executable)})
        return getVersionStr(false);
    return versionOf(command, false);
}
