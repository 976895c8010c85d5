// The version question put to a compiler program: asked once for the program file as it stands,
// its answer (or that it gave none) kept until another program is at the path.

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
    std::string text;
    unsigned long long askedAt = 0;
};

// Held as plain bytes, so no string data is shared between threads.
struct SKeptVersions
{
    std::mutex lock;
    std::condition_variable answered;
    std::map<std::string, SVersion> byProgram;
    unsigned long long questions = 0;
};

SKeptVersions& keptVersions()
{
    static SKeptVersions kept;
    return kept;
}

void dropOldestAnswer(SKeptVersions& kept)
{
    auto oldest = kept.byProgram.end();
    for (auto it = kept.byProgram.begin(); it != kept.byProgram.end(); ++it)
        if (!it->second.asking &&
            (oldest == kept.byProgram.end() || it->second.askedAt < oldest->second.askedAt))
            oldest = it;
    if (oldest != kept.byProgram.end())
        kept.byProgram.erase(oldest);
}

} // namespace

QString ICompilerConfiguration::getMoxVersionStr(bool refresh) const
{
    return versionOf(executableFilePath(m_executable), refresh);
}

QString ICompilerConfiguration::versionOf(const QString& program, bool refresh) const
{
    // The program file as it stands: one replaced at the path since is asked anew. Every copy
    // of a configuration shares its answers.
    std::string key = programFileIdentity(program).toStdString();
    for (const QString& part : {program, m_name})
    {
        key += '\0';
        key += part.toStdString();
    }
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
                                   const auto it = kept.byProgram.find(key);
                                   return it == kept.byProgram.end() || !it->second.asking;
                               });
            const auto it = kept.byProgram.find(key);
            if (it != kept.byProgram.end())
                return QString::fromStdString(it->second.text);
        }
        if (kept.byProgram.size() >= c_keptVersions && !kept.byProgram.count(key))
            dropOldestAnswer(kept);
        SVersion& asking = kept.byProgram[key];
        asking.asking = true;
        asking.askedAt = ++kept.questions;
    }

    // The lock is not held while the program runs: a slow program must not hold up the
    // compiles of other programs.
    CCompilerSpawner spawner;
    int exitCode = 0;
    QString output;
    QString text = QStringLiteral("Unknown version");
    if (spawner.DoCompile(program, QStringList(), &exitCode, &output, nullptr) == 0)
    {
        QString architecture;
        QString version;
        parseCompilerInfo(output, architecture, version);
        text = architecture + QLatin1Char(' ') + version;
    }
    {
        std::lock_guard<std::mutex> lock(kept.lock);
        SVersion& answer = kept.byProgram[key];
        answer.asking = false;
        answer.text = text.toStdString();
    }
    kept.answered.notify_all();
    return text;
}

QString ICompilerConfiguration::versionOfRun(const CompileIntermediates& intermediates) const
{
    if (intermediates.program.isEmpty() || intermediates.program == executableFilePath(m_executable))
        return getVersionStr(false);
    return versionOf(intermediates.program, false);
}
