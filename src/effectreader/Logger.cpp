/*
 * Writes printf-style messages to a console and to a log file that is opened on demand. The free
 * Log functions count the call for their thread and pass the arguments to one process-wide Logger.
 * Its vaOutput drops low levels, then formats and writes under a single global mutex, which covers
 * the shared buffer as well as each logger's mutable file state.
 */
#include "effectreader/Logger.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

// The order must follow LogLevel, whose values index this table: Warning is 3 and gives "WARNING:
// ".
const char* const messageTypes[7] = {"VERBOSE: ", "DEBUG: ", "INFORMATION: ", "WARNING: ",
                                     "ERROR: ", "CRITICAL: ", "PERFORMANCE: "};

namespace
{

constexpr size_t c_bufferSize = 4096;

// One formatting area shared by every logger; the mutex makes the output step
// safe while compiles log from pool threads.
char g_buffer[c_bufferSize];
std::mutex g_outputMutex;

// Creates each leading part in turn: "/a/b" makes "/a", then "/a/b". The search starts at 1 to
// step over the root slash, and a part that already exists counts as success.
bool makeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

ILogger::~ILogger() = default;

std::string defaultLogPath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    if (state && state[0] == '/')
        folder = state;
    else
    {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return std::string();
        folder = std::string(home) + "/.local/state";
    }
    return folder + "/MOXKalmir/log.txt";
}

Logger::Logger() : m_useDefaultPath(true), m_console(stdout) {}

Logger::Logger(std::string logPath, std::FILE* console)
    : m_logPath(std::move(logPath)), m_useDefaultPath(false), m_console(console)
{
}

Logger::~Logger()
{
    if (logFile)
        std::fclose(logFile);
    logFile = nullptr;
}

void Logger::openLogFile() const
{
    // Set before anything can fail, so a failed attempt is not repeated for every message.
    m_openTried = true;
    const std::string path = m_useDefaultPath ? defaultLogPath() : m_logPath;
    if (path.empty())
        return;
    const size_t slash = path.rfind('/');
    // A slash at position 0 means the file sits in the root, where there is no folder to make.
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return;
    logFile = std::fopen(path.c_str(), "w");
}

void Logger::vaOutput(LogLevel level, const char* format, va_list arguments) const
{
    // Also keeps `level` within the bounds of messageTypes.
    if (level < Information || level > Performance)
        return;
    std::lock_guard<std::mutex> lock(g_outputMutex);
    std::memset(g_buffer, 0, sizeof g_buffer);
    va_list copy;
    // Formatting into the buffer uses up `arguments`, so the console output needs its own copy.
    va_copy(copy, arguments);
    std::vsnprintf(g_buffer, c_bufferSize, format, arguments);
    g_buffer[c_bufferSize - 1] = '\0';
    if (m_console)
    {
        std::vfprintf(m_console, format, copy);
        std::fputc('\n', m_console);
    }
    va_end(copy);
    if (!m_openTried)
        openLogFile();
    if (logFile)
    {
        std::fputs(messageTypes[level], logFile);
        std::fputs(g_buffer, logFile);
        std::fputs("\n", logFile);
        std::fflush(logFile);
    }
}

const ILogger& DefaultLogger()
{
    // The language guarantees that a local static is constructed once, even when several threads
    // log their first message together.
    static const Logger logger;
    return logger;
}

namespace
{
// One counter per thread, so counting needs no lock and other threads' messages do not show.
thread_local size_t t_logCalls = 0;
} // namespace

size_t LogCallCount()
{
    return t_logCalls;
}

void Log(LogLevel level, const char* format, ...)
{
    ++t_logCalls;
    va_list arguments;
    va_start(arguments, format);
    DefaultLogger().vaOutput(level, format, arguments);
    va_end(arguments);
}

// Repeats the steps of the other overload because a variadic function cannot pass its "..." on to
// another one.
void Log(const char* format, ...)
{
    ++t_logCalls;
    va_list arguments;
    va_start(arguments, format);
    DefaultLogger().vaOutput(Error, format, arguments);
    va_end(arguments);
}
