/*
 * Keeps the default log file inside a temporary folder and remembers how many bytes of it have
 * been looked at, so that a later look splits just the new tail into lines. install() has to come
 * first, since the other calls read whatever defaultLogPath() then names.
 */
#include "support/LogCapture.h"

#include "effectreader/Logger.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace
{

std::unique_ptr<TempFolder> g_folder;
size_t g_seen = 0;

class LogEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { g_folder.reset(); }
};

std::string logText()
{
    return readFile(defaultLogPath());
}

} // namespace

void LogCapture::install()
{
    g_folder = std::make_unique<TempFolder>();
    ::setenv("XDG_STATE_HOME", g_folder->path().c_str(), 1);
    ::testing::AddGlobalTestEnvironment(new LogEnvironment);
}

void LogCapture::clear()
{
    g_seen = logText().size();
}

std::vector<std::string> LogCapture::take()
{
    const std::string text = logText();
    std::vector<std::string> lines;
    // If the file is now shorter than the remembered offset, nothing is returned.
    size_t start = g_seen < text.size() ? g_seen : text.size();
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    g_seen = text.size();
    return lines;
}
