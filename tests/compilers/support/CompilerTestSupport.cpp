/*
 * Gives compiler tests their files, environment and scratch folders, and reads back what the fake
 * compiler recorded. ScratchArea points TMPDIR at a folder of its own through a ScopedEnv, so
 * whatever a compile leaves behind can be listed. The record is a stream of NUL-terminated
 * strings, which recordedRuns cuts into one argument list per run.
 */
#include "support/CompilerTestSupport.h"

#include "compilers/CompilerTempDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace moxtest
{

QString binDir()
{
    const QByteArray fromEnv = qgetenv("MOX_BIN_DIR");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    // Without the variable, the folder is that of the running executable, found through Linux's
    // /proc link.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    return ok;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The old value is saved before the body overwrites it. m_had is needed because qgetenv returns an
// empty array both for an unset variable and for an empty one.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

ScratchArea::ScratchArea()
{
    if (!m_scratch.isValid())
        return;
    QDir(m_scratch.path()).mkpath(QStringLiteral("tmp"));
    m_tmpdir = std::make_unique<ScopedEnv>("TMPDIR", tempDir().toLocal8Bit());
    CompilerWisdom::setTempDirectory(QString());
}

// Members are destroyed in reverse order, so TMPDIR is restored before the scratch folder is
// removed.
ScratchArea::~ScratchArea() = default;

QString ScratchArea::path(const QString& name) const
{
    return name.isEmpty() ? m_scratch.path() : m_scratch.path() + QLatin1Char('/') + name;
}

QString ScratchArea::tempDir() const
{
    return m_scratch.path() + QStringLiteral("/tmp");
}

QStringList ScratchArea::leftovers() const
{
    return QDir(tempDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QList<QStringList> recordedRuns(const QString& recordFile)
{
    QList<QStringList> runs;
    QStringList current;
    // The final NUL leaves an empty last piece, which the loop skips.
    const QList<QByteArray> lines = readFile(recordFile).split('\0');
    for (const QByteArray& line : lines)
    {
        if (line == "--end--")
        {
            runs.append(current);
            current.clear();
        }
        else if (!line.isEmpty())
        {
            current.append(QString::fromUtf8(line));
        }
    }
    return runs;
}

int recordedCompiles(const QString& recordFile)
{
    int compiles = 0;
    for (const QStringList& run : recordedRuns(recordFile))
        compiles += !run.isEmpty();
    return compiles;
}

} // namespace moxtest
