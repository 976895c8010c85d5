// A store whose folder is removed while the program runs (its user clearing ~/.moxconfig) is
// saved all the same: the save makes the folder again, as the first read makes it, and the
// settings are in the file; where the folder cannot be made the save fails and says why.
#include "PrefsFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ftw.h>
#include <functional>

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
protected:
    // A short handle as the editor's pages open one at their OK: load, write, save, gone.
    static void SaveAsAnotherHandle(const std::string& name, const std::string& key, int value)
    {
        P other = loaded(name);
        ASSERT_EQ(other.setValue(key, value), P::eSuccess);
        ASSERT_TRUE(other.save(false)) << P::lastSaveFailure().reason;
    }

    static int Stored(const std::string& name, const std::string& key)
    {
        P reread = loaded(name);
        int value = 0;
        EXPECT_EQ(reread.getValue(key, &value), P::eSuccess) << key;
        return value;
    }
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

// A setting one handle saved is never dropped by another handle's save: the program's settings
// object keeps the store it read at start, while the editor's pages write theirs through short
// handles at their OK. Whatever the road, the file written last holds both.
TEST_F(StoreFolderGone, WhatAnotherHandleSavedOutlivesEveryRoad)
{
    const struct
    {
        const char* what;
        std::function<void(const std::string& name, P& kept)> between; // after kept wrote Own/Before
    } roads[] = {
        {"the folder removed after the other handle's save",
         [this](const std::string& name, P&)
         {
             SaveAsAnotherHandle(name, "Editor/FontSize", 14);
             RemoveTree(home() + "/.moxconfig");
         }},
        {"the folder removed before the other handle's save",
         [this](const std::string& name, P&)
         {
             RemoveTree(home() + "/.moxconfig");
             {
                 // Its load finds no file and makes none: what the program knows stands for it.
                 P other = loaded(name);
                 EXPECT_FALSE(exists(home() + "/.moxconfig"));
                 int before = 0;
                 EXPECT_EQ(other.getValue("Own/Before", &before), P::eSuccess);
                 EXPECT_EQ(before, 1);
             }
             SaveAsAnotherHandle(name, "Editor/FontSize", 14);
         }},
        {"the kept handle holding a write not saved yet",
         [](const std::string& name, P& kept)
         {
             ASSERT_EQ(kept.setValue("Own/Pending", 3), P::eSuccess);
             SaveAsAnotherHandle(name, "Editor/FontSize", 14);
         }},
        {"the kept handle holding a write, then the folder removed",
         [this](const std::string& name, P& kept)
         {
             ASSERT_EQ(kept.setValue("Own/Pending", 3), P::eSuccess);
             SaveAsAnotherHandle(name, "Editor/FontSize", 14);
             RemoveTree(home() + "/.moxconfig");
         }},
    };
    int n = 0;
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.what);
        const std::string name = "Road" + std::to_string(++n);
        P kept = loaded(name);
        ASSERT_EQ(kept.setValue("Own/Before", 1), P::eSuccess);
        ASSERT_TRUE(kept.save(false));
        road.between(name, kept);
        // Before its own save the kept handle shows what the other saved.
        if (!kept.isModified())
        {
            int shown = 0;
            EXPECT_EQ(kept.getValue("Editor/FontSize", &shown), P::eSuccess);
            EXPECT_EQ(shown, 14);
        }
        ASSERT_EQ(kept.setValue("Own/AtQuit", 2), P::eSuccess);
        EXPECT_TRUE(kept.save(false)) << P::lastSaveFailure().reason;

        EXPECT_EQ(Stored(name, "Editor/FontSize"), 14);
        EXPECT_EQ(Stored(name, "Own/Before"), 1);
        EXPECT_EQ(Stored(name, "Own/AtQuit"), 2);
        if (std::string(road.what).find("holding") != std::string::npos)
        {
            EXPECT_EQ(Stored(name, "Own/Pending"), 3);
        }
        // One record of each setting: a key the file holds once.
        const std::string text = readFile(storeFile(name));
        EXPECT_EQ(text.find("<key>FontSize</key>"), text.rfind("<key>FontSize</key>"));
    }
}

// A store that could not be read at start (the defaults in use) and was then written whole by
// another handle: the kept handle's save lays its own writes over that file, and keeps no copy
// of a file that reads well.
TEST_F(StoreFolderGone, AStoreUnreadableAtStartKeepsWhatAnotherHandleSavedSince)
{
    P creator = loaded("Unread");
    writeFile(storeFile("Unread"), "<plist><dict><key>cut");
    P kept("Unread", P::eUser);
    std::string errors;
    ASSERT_FALSE(kept.load(errors, true));
    {
        // The editor's pages write theirs whatever their own load found.
        P other("Unread", P::eUser);
        EXPECT_FALSE(other.load(errors, true));
        ASSERT_EQ(other.setValue("Editor/FontSize", 14), P::eSuccess);
        ASSERT_TRUE(other.save(false)) << P::lastSaveFailure().reason;
    }
    EXPECT_EQ(readFile(storeFile("Unread") + ".corrupt"), "<plist><dict><key>cut");
    ASSERT_EQ(kept.setValue("Own/AtQuit", 2), P::eSuccess);
    EXPECT_TRUE(kept.save(false)) << P::lastSaveFailure().reason;
    EXPECT_EQ(Stored("Unread", "Editor/FontSize"), 14);
    EXPECT_EQ(Stored("Unread", "Own/AtQuit"), 2);
    EXPECT_FALSE(exists(storeFile("Unread") + ".corrupt.1"));
}

// Nothing is written unasked: with the folder gone, reads and a save with nothing to write make
// nothing on disk; a handle that changed a value writes the file again.
TEST_F(StoreFolderGone, ReadsAndSavesWithoutChangesMakeNothing)
{
    P kept = loaded("Quiet");
    ASSERT_EQ(kept.setValue("Own/Before", 1), P::eSuccess);
    ASSERT_TRUE(kept.save(false));
    RemoveTree(home() + "/.moxconfig");
    int value = 0;
    EXPECT_EQ(kept.getValue("Own/Before", &value), P::eSuccess);
    EXPECT_EQ(kept.setValue("Own/Before", 1), P::eSuccess);
    EXPECT_TRUE(kept.save(false));
    {
        P other = loaded("Quiet");
        EXPECT_EQ(other.getValue("Own/Before", &value), P::eSuccess);
        EXPECT_TRUE(other.save(false));
    }
    EXPECT_FALSE(exists(home() + "/.moxconfig"));
}

// Another program leaves the store file unreadable while the program runs. What this run
// saved through any handle, and what the file held when the program started, outlive it: the
// unreadable file is kept beside as ".corrupt", never read into the settings, never lost.
TEST_F(StoreFolderGone, AStoreMadeUnreadableMeanwhileKeepsEverySettingOfTheRun)
{
    const struct
    {
        const char* what;
        bool otherSavesFirst; // the other handle saves before the file is made unreadable
    } roads[] = {
        {"the file made unreadable after the other handle's save", true},
        {"the file made unreadable before the other handle's load", false},
    };
    int n = 0;
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.what);
        const std::string name = "Spoilt" + std::to_string(++n);
        const std::string garbage = "<plist><dict><key>written by another program";
        P kept = loaded(name);
        ASSERT_EQ(kept.setValue("Own/Before", 1), P::eSuccess);
        ASSERT_TRUE(kept.save(false));
        // A write not saved yet: the kept handle does not read the file again before its save.
        ASSERT_EQ(kept.setValue("Own/AtQuit", 2), P::eSuccess);
        if (road.otherSavesFirst)
            SaveAsAnotherHandle(name, "Editor/FontSize", 14);
        writeFile(storeFile(name), garbage);
        if (!road.otherSavesFirst)
        {
            P other(name, P::eUser);
            std::string errors;
            EXPECT_FALSE(other.load(errors, true)) << "the unreadable file is told";
            ASSERT_EQ(other.setValue("Editor/FontSize", 14), P::eSuccess);
            ASSERT_TRUE(other.save(false)) << P::lastSaveFailure().reason;
        }
        EXPECT_TRUE(kept.save(false)) << P::lastSaveFailure().reason;

        EXPECT_EQ(Stored(name, "Own/Before"), 1);
        EXPECT_EQ(Stored(name, "Editor/FontSize"), 14);
        EXPECT_EQ(Stored(name, "Own/AtQuit"), 2);
        EXPECT_EQ(readFile(storeFile(name) + ".corrupt"), garbage);
    }
}
