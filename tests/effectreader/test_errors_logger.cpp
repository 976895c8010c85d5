// The error family's texts and handlers, the logger's levels, prefixes and
// cut, and formatting without a limit.
#include "effectreader/Logger.h"
#include "effectreader/MoxError.h"
#include "effectreader/Strings.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace mox;

namespace
{

// One row of the table: raise throws the error, message is its exact what() text, and isMoxError
// says whether a handler for MoxError must catch it.
struct ErrorCase
{
    const char* what;
    std::function<void()> raise;
    std::string message;
    bool isMoxError;
};

TEST(Errors, TextsAndHandlers)
{
    const ErrorCase cases[] = {
        {"MoxError", [] { throw MoxError("plain"); }, "plain", true},
        {"InvalidDataError", [] { throw InvalidDataError("bad"); }, "[Invalid data provided]: bad", true},
        {"InvalidOperationError", [] { throw InvalidOperationError("no"); },
         "InvalidOperationError (Specified operation could not be performed) : no", true},
        {"FileEOFError", [] { throw FileEOFError("a.txt", "short"); },
         "[a.txt]: Attempted to read past the end of file - short", true},
        {"FileIOError two texts", [] { throw FileIOError("a.txt", "broke"); },
         "[a.txt]: File IO operation failed - broke", true},
        {"FileIOError one text", [] { throw FileIOError("whole message - with a dash"); },
         "[whole message - with a dash]: File IO operation failed", true},
        {"FileNotFoundError", [] { throw FileNotFoundError("b.txt", "gone"); }, "[b.txt]: File not found - gone",
         false},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool caughtAsMox = false;
        try
        {
            // The inner handler takes the MoxError family and anything else derived from
            // std::runtime_error passes on to the outer one. The text is compared in both, so a
            // row is checked whichever way it goes.
            try
            {
                c.raise();
            }
            catch (const MoxError& e)
            {
                caughtAsMox = true;
                EXPECT_EQ(c.message, e.what());
            }
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(c.message, e.what());
        }
        // FileNotFoundError is the row that must get past the MoxError handler, so code catching
        // MoxError alone does not stop it.
        EXPECT_EQ(c.isMoxError, caughtAsMox);
    }
}

TEST(Strings, CreateFormattedHasNoLimitAndToLowerKeepsOtherBytes)
{
    const std::string big(10000, 'x');
    const std::string formatted = strings::createFormatted("<%s|%d>", big.c_str(), 42);
    EXPECT_EQ("<" + big + "|42>", formatted);
    EXPECT_EQ("", strings::createFormatted("%s", ""));
    // The length of 8 counts three letters, the byte C4 and four more characters. ASCII letters
    // are lowered, while C4, digits and the underscore stay.
    EXPECT_EQ(std::string("abc\xC4z09_", 8), strings::toLower(std::string("AbC\xC4Z09_", 8)));
}

// A logger writing into a folder of its own, with its console in a file.
class LoggerTest : public ::testing::Test
{
protected:
    // The attribute counts the implicit this as argument 1, which makes format number 4 and the
    // variable arguments number 5.
    void log(const Logger& logger, LogLevel level, const char* format, ...) __attribute__((format(printf, 4, 5)))
    {
        va_list arguments;
        va_start(arguments, format);
        logger.vaOutput(level, format, arguments);
        va_end(arguments);
    }

    std::string console()
    {
        // The stream is buffered and the file is read back through a second handle, so unflushed
        // text would be missing.
        std::fflush(m_console);
        return readFile(m_folder.file("console.txt"));
    }

    TempFolder m_folder;
    // Declared after m_folder because members are initialised in that order and the path needs the
    // folder.
    std::FILE* m_console = std::fopen(m_folder.file("console.txt").c_str(), "w");
    // Runs before the members are destroyed, so the console is closed while its folder still
    // exists.
    void TearDown() override { std::fclose(m_console); }
};

TEST_F(LoggerTest, LevelsAndPrefixes)
{
    struct Case
    {
        LogLevel level;
        const char* prefix; // null: dropped
    };
    const Case cases[] = {
        {Verbose, nullptr},          {Debug, nullptr},      {Information, "INFORMATION: "}, {Warning, "WARNING: "},
        {Error, "ERROR: "},          {Critical, "CRITICAL: "}, {Performance, "PERFORMANCE: "},
    };
    const std::string path = m_folder.file("log.txt");
    Logger logger(path, m_console);
    std::string expectedFile, expectedConsole;
    for (const Case& c : cases)
    {
        // Dropped levels are logged as well. They add nothing to the expected texts, so a stray
        // line from one of them fails the comparison at the end.
        log(logger, c.level, "level %d says %s", int(c.level), "hi");
        if (!c.prefix)
            continue;
        const std::string text = "level " + std::to_string(int(c.level)) + " says hi";
        // The prefix belongs to the file alone; the console gets the bare text.
        expectedFile += c.prefix + text + "\n";
        expectedConsole += text + "\n";
    }
    EXPECT_EQ(expectedFile, readFile(path));
    EXPECT_EQ(expectedConsole, console());
}

TEST_F(LoggerTest, FileIsMadeAtTheFirstKeptMessageAndEmptiedThen)
{
    // Neither deeper nor still exists, so the logger has to make the folders as well as the file.
    const std::string path = m_folder.path() + "/deeper/still/log.txt";
    Logger logger(path, m_console);
    log(logger, Debug, "dropped");
    struct stat info;
    EXPECT_NE(0, ::stat(path.c_str(), &info)) << "a dropped message must not create the file";

    const std::string existing = m_folder.write("existing.txt", "earlier run\n");
    Logger second(existing, m_console);
    log(second, Warning, "%s", "fresh");
    EXPECT_EQ("WARNING: fresh\n", readFile(existing));
    // The first logger, which has dropped a message so far, must still open its file at its first
    // kept one.
    log(logger, Information, "made");
    EXPECT_EQ("INFORMATION: made\n", readFile(path));
}

TEST_F(LoggerTest, LongMessageIsCutInTheFileOnly)
{
    const std::string path = m_folder.file("log.txt");
    Logger logger(path, m_console);
    const std::string big(5000, 'm');
    log(logger, Error, "%sTAIL", big.c_str());
    // The file keeps 4095 characters of the message, not counting the prefix, so TAIL at offset
    // 5000 is lost there. The console shows all 5004.
    EXPECT_EQ("ERROR: " + big.substr(0, 4095) + "\n", readFile(path));
    EXPECT_EQ(big + "TAIL\n", console());
}

TEST_F(LoggerTest, UnopenableFileLeavesTheConsole)
{
    // A regular file stands where the path needs a folder, so the log can be neither created nor
    // opened.
    const std::string blocker = m_folder.write("file", "x");
    Logger logger(blocker + "/log.txt", m_console);
    log(logger, Error, "still %s", "here");
    EXPECT_EQ("still here\n", console());
}

TEST_F(LoggerTest, DocumentTextIsNeverAFormat)
{
    const std::string path = m_folder.file("log.txt");
    Logger logger(path, m_console);
    // The argument holds conversions of its own. Were the finished message used as a format again,
    // %n would write through an argument that was never passed.
    log(logger, Warning, "value %s", "%s%n%x");
    EXPECT_EQ("WARNING: value %s%n%x\n", readFile(path));
}

} // namespace
