#include "compilers/CCompilerSpawner.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace
{

// Number of bytes at the end of `bytes` that begin a UTF-8 sequence whose
// remaining bytes have not arrived yet.
int incompleteTail(const QByteArray& bytes)
{
    const int size = bytes.size();
    for (int back = 1; back <= 3 && back <= size; ++back)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte: look further back for the lead byte
        const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

CCompilerSpawner::CCompilerSpawner()
{
    connect(&m_process, &QProcess::readyReadStandardError, this,
            &CCompilerSpawner::onCompilerReadyReadStandardError);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            &CCompilerSpawner::onCompilerReadyReadStandardOutput);
    connect(&m_process, &QProcess::errorOccurred, this, &CCompilerSpawner::onCompilerError);
}

CCompilerSpawner::~CCompilerSpawner()
{
    if (m_process.state() != QProcess::NotRunning)
    {
        killProcessGroup();
        m_process.waitForFinished(-1);
    }
}

void CCompilerSpawner::GroupLeaderProcess::setupChildProcess()
{
    // Runs in the child between fork and exec.
    ::setpgid(0, 0);
}

void CCompilerSpawner::killProcessGroup()
{
    const qint64 pid = m_process.processId();
    // The group bears the compiler's own id; its members may outlive the
    // compiler, so they are signalled before the compiler is reaped.
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    m_process.kill();
}

int CCompilerSpawner::DoCompile(const QString& command, int* exitCode, QString* output, QString* log)
{
    const QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
    {
        if (log)
            *log = QStringLiteral("Process failed to execute\n");
        return 1;
    }
    return DoCompile(parts.first(), parts.mid(1), exitCode, output, log);
}

int CCompilerSpawner::DoCompile(const QString& program, const QStringList& arguments, int* exitCode,
                                QString* output, QString* log)
{
    m_output.clear();
    if (log)
        log->clear();
    m_outPending.clear();
    m_errPending.clear();

    if (program.isEmpty())
    {
        if (log)
            log->append(QStringLiteral("Process failed to execute\n"));
        return 1;
    }
    m_process.start(program, arguments, QIODevice::ReadWrite);
    if (!m_process.waitForStarted(-1))
    {
        if (log)
            log->append(QStringLiteral("Process failed to execute\n"));
        return 1;
    }
    // A compiler that waits for input must see end of file, not hang until killed.
    m_process.closeWriteChannel();

    // waitForFinished also answers false for a process that ended before the
    // wait began, so only a process still running has timed out.
    if (!m_process.waitForFinished(c_timeLimitMs) && m_process.state() != QProcess::NotRunning)
    {
        if (log)
            log->append(QStringLiteral("Process timed out\n"));
        killProcessGroup();
        m_process.waitForFinished(-1);
        m_process.close();
        return 1;
    }
    if (m_process.exitStatus() == QProcess::CrashExit)
    {
        if (log)
            log->append(QStringLiteral("Compiler process crashed with unknown error\n"));
        return 1;
    }
    // Whatever arrived between the last read signal and the exit, and any
    // sequence the compiler left unfinished.
    onCompilerReadyReadStandardOutput();
    onCompilerReadyReadStandardError();
    m_output.append(QString::fromUtf8(m_outPending));
    m_output.append(QString::fromUtf8(m_errPending));

    if (output)
        *output = m_output;
    if (exitCode)
        *exitCode = m_process.exitCode();
    if (log)
        log->append(QStringLiteral("Process exited normally\n"));
    return 0;
}

void CCompilerSpawner::onCompilerReadyReadStandardError()
{
    appendChunk(m_process.readAllStandardError(), m_errPending);
}

void CCompilerSpawner::onCompilerReadyReadStandardOutput()
{
    appendChunk(m_process.readAllStandardOutput(), m_outPending);
}

void CCompilerSpawner::onCompilerError(QProcess::ProcessError)
{
    // The outcome is judged by DoCompile from the process state alone.
}

void CCompilerSpawner::appendChunk(const QByteArray& chunk, QByteArray& pending)
{
    if (chunk.isEmpty())
        return;
    const int nul = chunk.indexOf('\0');
    QByteArray text = pending + (nul < 0 ? chunk : chunk.left(nul));
    pending.clear();
    // A chunk cut at a NUL byte ends there; otherwise keep back a sequence
    // that continues in the next chunk.
    if (nul < 0)
    {
        const int tail = incompleteTail(text);
        pending = text.right(tail);
        text.chop(tail);
    }
    m_output.append(QString::fromUtf8(text));
}
