// Messages logged from several threads at once reach the log file whole.
#include "effectreader/Logger.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace
{

// The format attribute sits on a separate declaration because GCC does not accept it in this place
// on a definition.
void logTo(const Logger& logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logTo(const Logger& logger, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logger.vaOutput(Warning, format, arguments);
    va_end(arguments);
}

TEST(LoggerThreads, ConcurrentMessagesStayWhole)
{
    TempFolder folder;
    std::FILE* console = std::fopen(folder.file("console.txt").c_str(), "w");
    ASSERT_NE(nullptr, console);
    const std::string path = folder.file("log.txt");
    {
        // The logger's block ends before the console is closed and the file is read.
        Logger logger(path, console);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&logger, t] {
                // Each thread repeats its own letter, a for thread 0 up to d for thread 3, so a
                // piece of another thread's message shows up in the body.
                const std::string body(300, char('a' + t));
                for (int i = 0; i < 200; ++i)
                    logTo(logger, "%d:%d:%s", t, i, body.c_str());
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    std::fclose(console);
    std::istringstream lines(readFile(path));
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);)
    {
        int t = -1, i = -1, used = 0;
        // %n stores how many characters were consumed and does not count in the result, so 2 means
        // both numbers were read. For "WARNING: 3:17:" used becomes 14, where the body starts.
        ASSERT_EQ(2, std::sscanf(line.c_str(), "WARNING: %d:%d:%n", &t, &i, &used)) << line;
        EXPECT_EQ(std::string(300, char('a' + t)), line.substr(used));
        seen.insert(line.substr(0, used));
    }
    // Four threads with 200 messages each give 800 distinct beginnings; a lost message makes the
    // set smaller.
    EXPECT_EQ(800u, seen.size());
}

} // namespace
