#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class CKeptOutput;

/// Runs one external compiler command line to completion on the calling
/// thread, with a fixed time limit, collecting standard output and standard
/// error into one text. Of a compiler that floods its output, the first and
/// the last lines are kept, with a line saying how much was left out between
/// them, and overlong lines are cut (CKeptOutput); the pipes are read to the
/// end all the same, so the compiler never waits on them. Make a new spawner
/// for every run.
class CCompilerSpawner : public QObject
{
    Q_OBJECT

public:
    /// Time a started compiler may run before it is killed.
    static constexpr int c_timeLimitMs = 10000;

    /// The time limit of the runs that start now: c_timeLimitMs, unless a
    /// ScopedTimeLimit lives.
    static int TimeLimitMs();
    /// While it lives, runs started on any thread take the given time limit
    /// in place of c_timeLimitMs, so that a test of a compiler that never
    /// answers need not wait the whole limit. Not nested.
    class ScopedTimeLimit
    {
    public:
        explicit ScopedTimeLimit(int milliseconds);
        ~ScopedTimeLimit();
        ScopedTimeLimit(const ScopedTimeLimit&) = delete;
        ScopedTimeLimit& operator=(const ScopedTimeLimit&) = delete;
    };

    CCompilerSpawner();
    ~CCompilerSpawner() override;

    /// Runs `program` with `arguments`, each handed to the process as it is.
    /// Returns 0 when the process ran to a normal exit, whatever its exit code,
    /// and 1 when it failed to start, did not end within the time limit or
    /// crashed. A compiler that times out is killed with every process it
    /// started. `exitCode` and `output` are written only after a normal exit;
    /// `log` receives one line naming the outcome. Any of the three may be null.
    int DoCompile(const QString& program, const QStringList& arguments, int* exitCode, QString* output,
                  QString* log);
    /// The same for a command line typed as one string: blanks separate the
    /// program and its arguments, double quotes group a part that holds blanks.
    int DoCompile(const QString& command, int* exitCode, QString* output, QString* log);

public slots:
    void onCompilerReadyReadStandardError();
    void onCompilerReadyReadStandardOutput();
    void onCompilerError(QProcess::ProcessError error);

private:
    // The compiler leads a process group of its own, so that it can be ended
    // together with whatever it started.
    class GroupLeaderProcess : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

    void appendChunk(const QByteArray& chunk, QByteArray& pending);
    void killProcessGroup();

    // What is kept of the current run's output, taken chunk by chunk.
    std::unique_ptr<CKeptOutput> m_output;
    GroupLeaderProcess m_process;
    // Per channel, the start of a UTF-8 sequence that the last read cut
    // off, decoded together with the next read.
    QByteArray m_outPending;
    QByteArray m_errPending;
};
