#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

/// Severity of a logged message. Verbose and Debug messages are dropped.
enum LogLevel
{
    Verbose = 0,
    Debug = 1,
    Information = 2,
    Warning = 3,
    Error = 4,
    Critical = 5,
    Performance = 6,
};

/// The prefix the log file puts in front of a message, indexed by level.
extern const char* const messageTypes[7];

/// Where logged messages go.
class ILogger
{
public:
    /// Writes one message formatted printf-style from `arguments`.
    virtual void vaOutput(LogLevel level, const char* format, va_list arguments) const = 0;
    virtual ~ILogger();
};

/// Writes every message of level Information or above whole to the console
/// followed by a newline and, with its level prefix and cut to 4095
/// characters, as one line to its log file, flushed after each message. The
/// log file is opened (and emptied) at the first message kept; when it cannot
/// be opened, the console is the only output and nothing reports it. Safe to
/// call from several threads.
class Logger : public ILogger
{
public:
    /// The program's logger: standard output, and the file defaultLogPath()
    /// names at the first message kept.
    Logger();
    /// A logger writing to `console` and to the file `logPath` (no file when
    /// the path is empty). The console stays the caller's.
    Logger(std::string logPath, std::FILE* console);
    ~Logger() override;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void vaOutput(LogLevel level, const char* format, va_list arguments) const override;

private:
    void openLogFile() const;

    std::string m_logPath;
    bool m_useDefaultPath;
    std::FILE* m_console;
    mutable bool m_openTried = false;
    mutable std::FILE* logFile = nullptr;
};

/// "$XDG_STATE_HOME/MOXKalmir/log.txt", or "~/.local/state/MOXKalmir/log.txt"
/// when XDG_STATE_HOME is unset or not absolute; empty when neither names a
/// folder.
std::string defaultLogPath();

/// The logger the free Log functions use, made on first use.
const ILogger& DefaultLogger();

/// Logs a printf-style message at `level` through DefaultLogger().
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Logs a printf-style message at level Error through DefaultLogger().
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// How many messages the calling thread has logged through Log so far, whatever
/// their level: a step can tell whether it said anything.
size_t LogCallCount();
