#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

/// Runs one external compiler command line to completion on the calling
/// thread, with a fixed time limit, collecting standard output and standard
/// error into one text. Make a new spawner for every run.
class CCompilerSpawner : public QObject
{
    Q_OBJECT

public:
    /// Time a started compiler may run before it is killed.
    static constexpr int c_timeLimitMs = 10000;

    CCompilerSpawner();
    ~CCompilerSpawner() override;

    /// Runs `command` (program and arguments in one string; double quotes group
    /// a part that holds blanks). Returns 0 when the process ran to a normal
    /// exit, whatever its exit code, and 1 when it failed to start, did not end
    /// within the time limit or crashed. `exitCode` and `output` are written only
    /// after a normal exit; `log` receives one line naming the outcome. Any of
    /// the three may be null.
    int DoCompile(const QString& command, int* exitCode, QString* output, QString* log);

public slots:
    void onCompilerReadyReadStandardError();
    void onCompilerReadyReadStandardOutput();
    void onCompilerError(QProcess::ProcessError error);

private:
    void appendChunk(const QByteArray& chunk, QByteArray& pending);

    QString m_output;
    QProcess m_process;
    // Per channel, the start of a UTF-8 sequence that the last read cut
    // off, decoded together with the next read.
    QByteArray m_outPending;
    QByteArray m_errPending;
};
