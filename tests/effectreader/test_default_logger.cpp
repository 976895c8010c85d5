// The program's logger: nothing is written until a message is kept, then the
// file under the user's state folder is emptied and written.
#include "effectreader/Logger.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

TEST(DefaultLogger, PathFollowsTheStateFolder)
{
    // The folder is also HOME while it lives, so the fallback paths below lie inside it too.
    TempFolder folder;
    ::setenv("XDG_STATE_HOME", folder.path().c_str(), 1);
    EXPECT_EQ(folder.path() + "/MOXKalmir/log.txt", defaultLogPath());
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    // A relative state folder is not used: the path falls back to .local/state under HOME, just as
    // when the variable is unset.
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(home + "/.local/state/MOXKalmir/log.txt", defaultLogPath());
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(home + "/.local/state/MOXKalmir/log.txt", defaultLogPath());
}

TEST(DefaultLogger, OpensAtTheFirstKeptMessageAndEmptiesAnOldLog)
{
    TempFolder folder;
    ::setenv("XDG_STATE_HOME", folder.path().c_str(), 1);
    const std::string log = folder.file("MOXKalmir/log.txt");
    ::mkdir(folder.file("MOXKalmir").c_str(), 0700);
    folder.write("MOXKalmir/log.txt", "from an earlier run\n");
    // Same file name, one level higher: opening the log must empty the one in MOXKalmir and leave
    // this one alone.
    const std::string other = folder.write("log.txt", "a user's own file\n");

    Log(Debug, "not kept");
    // A dropped message must not even empty the old log.
    EXPECT_EQ("from an earlier run\n", readFile(log));
    // Without a level the message is logged as an error, and it is the one that empties the file.
    Log("level-less %d", 1);
    Log(Warning, "second");
    EXPECT_EQ("ERROR: level-less 1\nWARNING: second\n", readFile(log));
    EXPECT_EQ("a user's own file\n", readFile(other));
    EXPECT_TRUE(exists(log));
}

} // namespace
