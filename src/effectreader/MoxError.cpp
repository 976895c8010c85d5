/*
 * Composes the message of each error in its constructor and raises SIGTRAP when the process is
 * being traced. The classes derived from MoxError hand their finished text down to its
 * constructor, which makes the stop, so the trap comes before the throw, with the failing caller
 * still on the stack. Whether a debugger is there is looked up at the first such error and kept in
 * two atomics.
 */
#include "effectreader/MoxError.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace mox
{
namespace
{

// Asked once per run; two threads asking at once get the same answer.
std::atomic<bool> g_debuggerAsked{false};
std::atomic<bool> g_debuggerAttached{false};

bool tracedByDebugger()
{
    bool traced = false;
    // Where this file can't be opened the answer stays false, and errors are made without a
    // signal.
    if (std::FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, status))
        {
            if (std::strncmp(line, "TracerPid:", 10) == 0)
            {
                long pid = 0;
                // The label is 10 characters long, so "TracerPid:" followed by a tab and 1234 is
                // read from the tab on and gives 1234; 0 means no tracer.
                std::sscanf(line + 10, "%ld", &pid);
                traced = pid != 0;
                break;
            }
        }
        std::fclose(status);
    }
    return traced;
}

void stopInDebugger()
{
    if (!g_debuggerAsked.load())
    {
        g_debuggerAttached = tracedByDebugger();
        // Set after the answer is stored, so a thread that sees this flag also sees the answer.
        g_debuggerAsked = true;
    }
    // With no debugger to catch it, SIGTRAP would by default end the process.
    if (g_debuggerAttached.load())
        std::raise(SIGTRAP);
}

} // namespace

MoxError::MoxError(const std::string& message) : std::runtime_error(message)
{
    stopInDebugger();
}
MoxError::~MoxError() = default;

InvalidDataError::InvalidDataError(const std::string& message)
    : MoxError("[Invalid data provided]: " + message)
{
}
InvalidDataError::~InvalidDataError() = default;

InvalidOperationError::InvalidOperationError(const std::string& message)
    : MoxError("InvalidOperationError (Specified operation could not be performed) : " + message)
{
}
InvalidOperationError::~InvalidOperationError() = default;

FileEOFError::FileEOFError(const std::string& fileName, const std::string& message)
    : MoxError("[" + fileName + "]: Attempted to read past the end of file - " + message)
{
}
FileEOFError::~FileEOFError() = default;

FileIOError::FileIOError(const std::string& fileName, const std::string& message)
    : MoxError("[" + fileName + "]: File IO operation failed - " + message)
{
}
FileIOError::FileIOError(const std::string& text) : MoxError("[" + text + "]: File IO operation failed") {}
FileIOError::~FileIOError() = default;

FileNotFoundError::FileNotFoundError(const std::string& fileName, const std::string& message)
    : std::runtime_error("[" + fileName + "]: File not found - " + message)
{
}
FileNotFoundError::~FileNotFoundError() = default;

} // namespace mox
