// A store whose folder is removed while the program runs (its user clearing ~/.moxconfig) is
// saved all the same: the save makes the folder again, as the first read makes it, and the
// settings are in the file; where the folder cannot be made the save fails and says why.
#include "PrefsFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ftw.h>

namespace
{
using P = MOXPreferences;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

class StoreFolderGone : public PrefsFixture
{
};
} // namespace

TEST_F(StoreFolderGone, ASaveMakesTheFolderAgain)
{
    const struct
    {
        const char* what;
        std::string removed; // from HOME
        std::string name;    // of the store
    } cases[] = {
        {"the store's own folder removed", "/.moxconfig/Corvanta Technologies", "Gone"},
        {"the whole settings folder removed", "/.moxconfig", "AllGone"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        P store = loaded(c.name);
        ASSERT_EQ(store.setValue("Kept/Before", 1), P::eSuccess);
        ASSERT_TRUE(store.save(false));
        RemoveTree(home() + c.removed);
        ASSERT_FALSE(exists(storeFile(c.name)));

        const unsigned long failures = P::lastSaveFailure().serial;
        ASSERT_EQ(store.setValue("Kept/After", 2), P::eSuccess);
        EXPECT_TRUE(store.save(false)) << P::lastSaveFailure().reason;
        EXPECT_EQ(P::lastSaveFailure().serial, failures);

        P reread = loaded(c.name);
        int before = 0, after = 0;
        EXPECT_EQ(reread.getValue("Kept/Before", &before), P::eSuccess);
        EXPECT_EQ(reread.getValue("Kept/After", &after), P::eSuccess);
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, 2);
    }
}

TEST_F(StoreFolderGone, AFolderThatCannotBeMadeFailsTheSaveWithItsReason)
{
    P store = loaded("Blocked");
    ASSERT_EQ(store.setValue("Kept/Before", 1), P::eSuccess);
    ASSERT_TRUE(store.save(false));
    RemoveTree(home() + "/.moxconfig");
    writeFile(home() + "/.moxconfig", "a file where the folder should be");

    const unsigned long failures = P::lastSaveFailure().serial;
    ASSERT_EQ(store.setValue("Kept/After", 2), P::eSuccess);
    EXPECT_FALSE(store.save(false));
    EXPECT_EQ(P::lastSaveFailure().serial, failures + 1);
    EXPECT_EQ(P::lastSaveFailure().file, storeFile("Blocked"));
    EXPECT_FALSE(P::lastSaveFailure().reason.empty());
    EXPECT_EQ(readFile(home() + "/.moxconfig"), "a file where the folder should be");
}
