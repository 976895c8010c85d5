#include "compilers/CCompilerSpawner.h"

#include <QTextCodec>

CCompilerSpawner::CCompilerSpawner()
    : m_outDecoder(QTextCodec::codecForName("UTF-8")->makeDecoder()),
      m_errDecoder(QTextCodec::codecForName("UTF-8")->makeDecoder())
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
        m_process.kill();
        m_process.waitForFinished(-1);
    }
}

int CCompilerSpawner::DoCompile(const QString& command, int* exitCode, QString* output, QString* log)
{
    m_output.clear();
    if (log)
        log->clear();
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    m_outDecoder.reset(utf8->makeDecoder());
    m_errDecoder.reset(utf8->makeDecoder());

    const QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
    {
        if (log)
            log->append(QStringLiteral("Process failed to execute\n"));
        return 1;
    }
    m_process.start(parts.first(), parts.mid(1), QIODevice::ReadWrite);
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
        m_process.kill();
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
    // Whatever arrived between the last read signal and the exit.
    onCompilerReadyReadStandardOutput();
    onCompilerReadyReadStandardError();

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
    appendChunk(m_process.readAllStandardError(), *m_errDecoder);
}

void CCompilerSpawner::onCompilerReadyReadStandardOutput()
{
    appendChunk(m_process.readAllStandardOutput(), *m_outDecoder);
}

void CCompilerSpawner::onCompilerError(QProcess::ProcessError)
{
    // The outcome is judged by DoCompile from the process state alone.
}

void CCompilerSpawner::appendChunk(const QByteArray& chunk, QTextDecoder& decoder)
{
    if (chunk.isEmpty())
        return;
    const int nul = chunk.indexOf('\0');
    const QByteArray text = nul < 0 ? chunk : chunk.left(nul);
    m_output.append(decoder.toUnicode(text));
}
