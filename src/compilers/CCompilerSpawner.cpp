#include "compilers/CCompilerSpawner.h"

#include "compilers/CompileOutput.h"
#include "compilers/KeptOutput.h"

#include <atomic>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace
{

// `bytes` with its last `count` bytes, an unfinished UTF-8 sequence, each
// replaced by U+FFFD, as decoding them would: the sequence must not take the
// bytes that come next from elsewhere as its own.
QByteArray unfinishedReplaced(QByteArray bytes, int count)
{
    bytes.chop(count);
    for (int i = 0; i < count; ++i)
        bytes += "\xEF\xBF\xBD";
    return bytes;
}

std::atomic<int> s_timeLimitMs{CCompilerSpawner::c_timeLimitMs};

} // namespace

int CCompilerSpawner::TimeLimitMs()
{
    return s_timeLimitMs.load();
}

CCompilerSpawner::ScopedTimeLimit::ScopedTimeLimit(int milliseconds)
{
    s_timeLimitMs.store(milliseconds);
}

CCompilerSpawner::ScopedTimeLimit::~ScopedTimeLimit()
{
    s_timeLimitMs.store(c_timeLimitMs);
}

CCompilerSpawner::CCompilerSpawner() : m_output(std::make_unique<CKeptOutput>(CKeptOutput::c_compilerBounds))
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
    m_output = std::make_unique<CKeptOutput>(CKeptOutput::c_compilerBounds);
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
    if (!m_process.waitForFinished(TimeLimitMs()) && m_process.state() != QProcess::NotRunning)
    {
        if (log)
            log->append(QLatin1String(CompileOutput::c_timedOutLine));
        killProcessGroup();
        m_process.waitForFinished(-1);
        m_process.close();
        return 1;
    }
    if (m_process.exitStatus() == QProcess::CrashExit)
    {
        if (log)
            log->append(QLatin1String(CompileOutput::c_crashedLine));
        return 1;
    }
    // Whatever arrived between the last read signal and the exit, and any
    // sequence the compiler left unfinished.
    onCompilerReadyReadStandardOutput();
    onCompilerReadyReadStandardError();
    m_output->Append(unfinishedReplaced(m_outPending, m_outPending.size()));
    m_output->Append(unfinishedReplaced(m_errPending, m_errPending.size()));
    const QString kept = m_output->Finish();

    if (output)
        *output = kept;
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
    const int tail = CKeptOutput::IncompleteTail(text);
    if (nul < 0)
    {
        // A sequence that continues in the next chunk of this channel waits for it.
        pending = text.right(tail);
        text.chop(tail);
    }
    else
    {
        // A chunk cut at a NUL byte ends there, unfinished sequence and all.
        text = unfinishedReplaced(text, tail);
    }
    // The chunk is handed on at once: the pipe is drained as fast as the
    // compiler writes, but only the bounded part of it is kept.
    m_output->Append(text);
}
