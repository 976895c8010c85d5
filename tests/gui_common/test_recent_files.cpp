// The recent-file list: its stored list and bookmarks, its menu, and trimPath.
#include "GuiFixture.h"

#include "../support/FileSizeLimit.h"
#include "../support/LinkedFolder.h"
#include "../support/MenuShownText.h"
#include "../support/UnwritableStoreCases.h"

#include "gui_common/RecentFiles.h"
#include "gui_common/RecentFilesMenu.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QHelpEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>
#include <sys/stat.h>

#include <functional>
#include <memory>

namespace
{
using P = MOXPreferences;

// Every test here works on one user store held by m_prefs, and the lists under test take that
// store by reference. Two lists with the same prefix therefore see one stored list, and lists with
// different prefixes keep apart. Lists are locals of the test body, so they are gone before
// TearDown releases the store.
class RecentFilesTest : public GuiFixture
{
protected:
    // The base fixture is set up before the store is opened and taken down after the store is
    // released, so the store lives strictly inside the base fixture's lifetime. A failed load is a
    // fatal failure in SetUp, which keeps the test body from running on a half-read store.
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_prefs = std::make_unique<P>("MOXKalmir", P::eUser);
        std::string errors;
        ASSERT_TRUE(m_prefs->load(errors, true)) << errors;
    }
    void TearDown() override
    {
        m_prefs.reset();
        GuiFixture::TearDown();
    }

    // Reads the list through getFiles, so a test sees what the list object reports; tests that
    // care about the file on disk load a second MOXPreferences instead.
    std::deque<std::string> stored(RecentFiles& list)
    {
        std::deque<std::string> files;
        list.getFiles(files);
        return files;
    }

    // The recent-file actions of a menu, in menu order.
    static QList<QAction*> entries(QMenu& menu)
    {
        // Entries are told by their property, not by text or position, so the separator, the clear
        // action and a test's own actions are left out. The copies keep the menu's order, so index
        // 0 is the newest file.
        QList<QAction*> out;
        for (QAction* a : menu.actions())
            if (a->property(g_recentFileProperty).isValid())
                out.append(a);
        return out;
    }

    // What the menu's recent-file entries open (each its tooltip too), in menu order.
    static QStringList opened(QMenu& menu)
    {
        // The path comes from the property and not from the text, because the text carries a
        // number and may be shortened by trimPath.
        QStringList out;
        for (QAction* a : entries(menu))
        {
            out << a->property(g_recentFileProperty).toString();
            EXPECT_EQ(a->toolTip(), out.last());
        }
        return out;
    }

    static QStringList texts(QMenu& menu)
    {
        // A separator has no text of its own to compare, so it is written as four dashes; its
        // place among the actions can then be checked in the same list.
        QStringList out;
        for (QAction* a : menu.actions())
            out << (a->isSeparator() ? QString("----") : a->text());
        return out;
    }

    // Released in TearDown and not left to the destructor, which would run only after the base
    // fixture is already taken down.
    std::unique_ptr<P> m_prefs;
};
} // namespace

TEST(TrimPath, KeepsHeadAndTailAroundTheCut)
{
    // 52 characters without a slash: no head can be kept, so the result is the dots and the last
    // 45 characters, 48 in all.
    const QString noSlash = "C:" + QString(50, 'y');
    // A shortened path keeps the head up to its first slash, then three dots, then the tail. Head
    // and tail together hold at most 45 characters: "/" leaves 44 for the tail, "top/" leaves 41,
    // no head leaves 45. When that tail holds a slash it starts at its first one: of the 57
    // character path the last 44 begin at "Documents", so the tail is cut back to "/Projects" and
    // what follows.
    struct Case
    {
        QString in;
        QString out;
    } cases[] = {
        {"/Users/alice/Documents/Projects/Scenes/Examples/model.kiv",
         "/.../Projects/Scenes/Examples/model.kiv"},
        // 45 characters stay whole, 46 are shortened.
        {"/" + QString(43, 'a') + "b", "/" + QString(43, 'a') + "b"},
        {"/abc/" + QString(41, 'x'), "/.../" + QString(41, 'x')},
        // No '/' in the tail: a run of characters after the first '/' gives way.
        {"/" + QString(60, 'z'), "/..." + QString(44, 'z')},
        {"top/" + QString(60, 'z'), "top/..." + QString(41, 'z')},
        {noSlash, "..." + noSlash.right(45)},
        {"", ""},
    };
    // The input is added to the failure message, since a loop over the table would otherwise not
    // tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(trimPath(c.in), c.out) << c.in.toStdString();
    // The lengths are checked too, so that an edit of the table cannot quietly move a row off the
    // limit: 45 is the longest path left whole and 46 the shortest one cut. The 46 character row
    // comes out 46 long again, as the three dots replace just "abc".
    EXPECT_EQ(cases[0].in.length(), 57);
    EXPECT_EQ(cases[1].in.length(), 45);
    EXPECT_EQ(cases[2].in.length(), 46);
}

// Ten files are added in the order 0 to 9, so the list runs 9 down to 0. Adding 3 again moves it
// to the front and drops its old place: 3, 9, 8, 7, 6, 5, 4, 2, 1, 0, still ten. Adding 10 then
// pushes out the last one, 0, and leaves 1 at the end.
TEST_F(RecentFilesTest, NewestFirstWithoutDuplicatesAndAtMostTheMaximum)
{
    // With flags 2 a path that leads to no file is not added, so the files have to be made first.
    RecentFiles list(*m_prefs, 2, "Open", 10);
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files << makeFile(QString("scenes/file%1.kiv").arg(i));
    for (int i = 0; i < 10; ++i)
        list.addFile(files[i]);
    list.addFile(files[3]);
    std::deque<std::string> got = stored(list);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0], files[3].toStdString());
    EXPECT_EQ(got[1], files[9].toStdString());
    EXPECT_EQ(got[9], files[0].toStdString());
    list.addFile(files[10]);
    got = stored(list);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0], files[10].toStdString());
    EXPECT_EQ(got[9], files[1].toStdString());

    // The list lives in the store file, readable by a fresh handle.
    P fresh("MOXKalmir", P::eUser);
    // The test never calls save itself, so whatever this second handle reads was written by
    // addFile.
    std::string errors;
    ASSERT_TRUE(fresh.load(errors, true));
    std::deque<std::string> onDisk;
    EXPECT_EQ(fresh.getValue("Open/Recent files", &onDisk), P::eSuccess);
    EXPECT_EQ(onDisk, got);
}

// Opening the file that already heads the list, with the bookmark it already has, changes
// nothing: the store file is neither rewritten nor replaced.
TEST_F(RecentFilesTest, AddingTheFileAlreadyFirstLeavesTheStoreFileAlone)
{
    RecentFiles list(*m_prefs, 2, "Open", 10);
    const QString older = makeFile("scenes/older.kiv");
    const QString first = makeFile("scenes/first.kiv");
    list.addFile(older);
    list.addFile(first, QByteArray("mark"));
    const std::string file = m_prefs->path() + "/com.talvora.MOXKalmir.plist";
    // Two marks of the store file are compared: the inode changes when a new file is renamed over
    // the old one, and the bytes change when the file is written in place with other content.
    auto state = [&file]
    {
        struct stat status = {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        QFile f(QString::fromStdString(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return std::make_pair(status.st_ino, f.readAll().toStdString());
    };
    const auto before = state();
    // The first call repeats the bookmark, the second passes none. An empty bookmark means that
    // the older one is kept, so neither call has anything to store.
    list.addFile(first, QByteArray("mark"));
    list.addFile(first);
    EXPECT_EQ(state(), before);
    // Nothing may be left waiting for a later save either.
    EXPECT_FALSE(m_prefs->isModified());
}

// A list an older run stored with a file spelled with "." or "..": the entry stays as stored
// until the file is added again, by any spelling, when it goes and the file is listed once, by
// the spelling added, above the others in their order.
TEST_F(RecentFilesTest, AnOlderSpellingOfTheSameFileGivesWayWhenItIsAddedAgain)
{
    const QString scene = makeFile("scenes/teapot.kiv");
    const QString other = makeFile("scenes/other.kiv");
    // The folder "sub" has to exist, because the kernel resolves "sub/.." only through a real
    // folder; without it the second spelling would lead to no file and flags 2 would refuse it.
    makeFile("scenes/sub/keep");
    const QString folder = home() + "/scenes";
    const struct
    {
        const char* what;
        QString older;
        QString added;
    } cases[] = {
        {"a dot, added plain", folder + "/./teapot.kiv", scene},
        {"a folder and .., added plain", folder + "/sub/../teapot.kiv", scene},
        {"plain, added with a dot", scene, folder + "/./teapot.kiv"},
        {"doubled slashes, added plain", folder + "//teapot.kiv", scene},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecentFiles list(*m_prefs, 2, "Open", 10);
        // All cases share one store, so each starts by emptying what the case before it left
        // there.
        list.clear();
        list.addFile(c.older);
        list.addFile(other);
        // The older spelling is stored as it was given, not tidied, which is what gives the next
        // add a differing text to match against.
        EXPECT_EQ(stored(list), (std::deque<std::string>{other.toStdString(), c.older.toStdString()}));
        list.addFile(c.added);
        EXPECT_EQ(stored(list), (std::deque<std::string>{c.added.toStdString(), other.toStdString()}));
    }
}

// A scene named through a linked folder, after a "..", through a link to the file or by a hard
// link's other name is one file: added by one spelling after another, it is one entry, by the
// spelling added last, above the other scene, in the stored list and in the menu; a file of the
// same name in the link's own folder is another file. The folders are named as people name them.
TEST_F(RecentFilesTest, AFileReachedThroughALinkIsOneEntry)
{
    using Spell = QString (*)(const moxtest::LinkedFolder&);
    // The spellings are functions and not strings because the folders differ for each set of
    // names; each row is applied to the folder made in the loop below.
    const struct
    {
        const char* what;
        Spell first;
        Spell then;
    } spellings[] = {
        {"the folder's path, then through the link",
         [](const moxtest::LinkedFolder& f) { return f.Plain("teapot.kiv"); },
         [](const moxtest::LinkedFolder& f) { return f.Linked("teapot.kiv"); }},
        {"through the link, then the folder's path",
         [](const moxtest::LinkedFolder& f) { return f.Linked("teapot.kiv"); },
         [](const moxtest::LinkedFolder& f) { return f.Plain("teapot.kiv"); }},
        {"through the link and .., then through the link",
         [](const moxtest::LinkedFolder& f) { return f.Back("teapot.kiv"); },
         [](const moxtest::LinkedFolder& f) { return f.Linked("teapot.kiv"); }},
        {"a link to the file, then the file",
         [](const moxtest::LinkedFolder& f) { return QFileInfo(f.link).path() + "/teapot-link.kiv"; },
         [](const moxtest::LinkedFolder& f) { return f.Plain("teapot.kiv"); }},
        {"a hard link's other name, then the file",
         [](const moxtest::LinkedFolder& f) { return QFileInfo(f.link).path() + "/hard.kiv"; },
         [](const moxtest::LinkedFolder& f) { return f.Linked("teapot.kiv"); }},
    };
    // The counter gives each set of names a folder of its own, so the links and files of one round
    // cannot meet those of the next.
    int n = 0;
    for (const moxtest::LinkedFolderNames& names : moxtest::LinkedFolderNameCases())
    {
        SCOPED_TRACE(names.what);
        moxtest::LinkedFolder folder;
        ASSERT_NO_FATAL_FAILURE(
            moxtest::MakeLinkedFolder(home() + QString("/case%1").arg(++n), names, folder));
        const QString scene = folder.Plain("teapot.kiv");
        const QString beside = QFileInfo(folder.link).path();
        const QString other = folder.Plain("other.kiv");
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement. The third file bears the scene's name but lies in the link's own
        // folder.
        for (const QString& path : {scene, other, beside + "/teapot.kiv"})
            ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(::symlink(QFile::encodeName(scene).constData(),
                            QFile::encodeName(beside + "/teapot-link.kiv").constData()),
                  0);
        // A hard link has no target to resolve: its path stays its own, and only the device and
        // inode show that it is the same file as the scene.
        ASSERT_EQ(
            ::link(QFile::encodeName(scene).constData(), QFile::encodeName(beside + "/hard.kiv").constData()),
            0);
        for (const auto& c : spellings)
        {
            SCOPED_TRACE(c.what);
            RecentFiles list(*m_prefs, 2, "Open", 10);
            list.clear();
            list.addFile(c.first(folder));
            list.addFile(other);
            // The other scene was added in between, so the first spelling's entry stands second by
            // now. A match has to replace it and move the scene to the front, not just update the
            // top entry.
            list.addFile(c.then(folder));
            QMenu menu;
            list.addToMenu(&menu);
            EXPECT_EQ(opened(menu), (QStringList{c.then(folder), other}));
            EXPECT_EQ(stored(list),
                      (std::deque<std::string>{c.then(folder).toStdString(), other.toStdString()}));
            // Its namesake beside the link is a file of its own.
            list.addFile(beside + "/teapot.kiv");
            // The menu was filled before this add; announcing that it is about to show makes it
            // read the list again.
            emit menu.aboutToShow();
            EXPECT_EQ(opened(menu), (QStringList{beside + "/teapot.kiv", c.then(folder), other}));
        }
    }
}

// Which file an entry names is asked of the kernel when a file is added, never kept: a file
// removed and made again at its path is still the file its linked spelling names, and an entry
// whose file is gone is the added file only by its text (the menu shows only files there).
TEST_F(RecentFilesTest, AFileGoneOrMadeAgainIsToldByWhatIsThereWhenAdded)
{
    int n = 0;
    for (const moxtest::LinkedFolderNames& names : moxtest::LinkedFolderNameCases())
    {
        SCOPED_TRACE(names.what);
        moxtest::LinkedFolder folder;
        ASSERT_NO_FATAL_FAILURE(
            moxtest::MakeLinkedFolder(home() + QString("/case%1").arg(++n), names, folder));
        const QString other = folder.Plain("other.kiv");
        ASSERT_TRUE(QFile(other).open(QIODevice::WriteOnly));
        // The helpers use EXPECT and not ASSERT, so a failure in one of them is reported and the
        // case still runs on.
        const auto make = [](const QString& path)
        { EXPECT_TRUE(QFile(path).open(QIODevice::WriteOnly)) << path.toStdString(); };
        const auto remove = [](const QString& path)
        { EXPECT_TRUE(QFile::remove(path)) << path.toStdString(); };
        // One row is one run: all of the added paths but the last are added, the step changes the
        // disk, the last path is added. With flags 2 the menu leaves out missing files; with flags
        // 0 missing paths are listed like any other.
        const struct
        {
            const char* what;
            unsigned flags;
            QStringList added;          // in turn, the last one after the step
            std::function<void()> step; // between the last two
            QStringList listed;         // stored afterwards
            QStringList shown;          // in the menu
        } cases[] = {
            {"removed and made again, then added by the folder's path",
             2,
             {folder.Linked("again.kiv"), other, folder.Plain("again.kiv")},
             [&]
             {
                 // The file made again may get another inode, so a match by an identity noted at
                 // the first add could fail, while asking at the second add finds both spellings
                 // leading to the same new file.
                 remove(folder.Plain("again.kiv"));
                 make(folder.Plain("again.kiv"));
             },
             {folder.Plain("again.kiv"), other},
             {folder.Plain("again.kiv"), other}},
            {"a gone file's entry beside the linked spelling of the file added",
             2,
             {folder.Linked("gone.kiv"), folder.Linked("kept.kiv"), folder.Plain("kept.kiv")},
             [&] { remove(folder.Plain("gone.kiv")); },
             {folder.Plain("kept.kiv"), folder.Linked("gone.kiv")},
             {folder.Plain("kept.kiv")}},
            {"gone, and added again by its linked spelling while it is gone",
             0,
             {folder.Plain("lost.kiv"), other, folder.Linked("lost.kiv")},
             [&] { remove(folder.Plain("lost.kiv")); },
             {folder.Linked("lost.kiv"), other, folder.Plain("lost.kiv")},
             {folder.Linked("lost.kiv"), other, folder.Plain("lost.kiv")}},
            {"gone, and added again by the same text",
             0,
             {folder.Plain("lost.kiv"), other, folder.Plain("lost.kiv")},
             [&] { remove(folder.Plain("lost.kiv")); },
             {folder.Plain("lost.kiv"), other},
             {folder.Plain("lost.kiv"), other}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Earlier rows remove files that later ones name, so the files are made anew for each
            // row. The other scene was made once above and no step removes it.
            for (const QString& path : c.added)
                if (path != other)
                    make(path);
            RecentFiles list(*m_prefs, c.flags, "Open", 10);
            list.clear();
            // Stops one short of the end: the last path has to be added after the step. With three
            // paths, indexes 0 and 1 are added here.
            for (int i = 0; i + 1 < c.added.size(); ++i)
                list.addFile(c.added[i]);
            c.step();
            list.addFile(c.added.last());
            std::deque<std::string> listed;
            for (const QString& path : c.listed)
                listed.push_back(path.toStdString());
            // The stored list is read before a menu is made, because a menu refreshed under flags
            // 2 also takes missing files out of the stored list. In the second row the gone file
            // is still stored here but no longer shown below.
            EXPECT_EQ(stored(list), listed);
            QMenu menu;
            list.addToMenu(&menu);
            EXPECT_EQ(opened(menu), c.shown);
        }
    }
}

TEST_F(RecentFilesTest, MissingFilesAreIgnoredOnlyWhenAsked)
{
    RecentFiles existing(*m_prefs, 2, "Open", 10);
    existing.addFile(home() + "/nowhere.kiv");
    EXPECT_TRUE(stored(existing).empty());
    // Another prefix, so this list has its own keys in the same store and starts empty.
    RecentFiles any(*m_prefs, 0, "Exported", 10);
    any.addFile(home() + "/nowhere.kiv");
    EXPECT_EQ(stored(any).size(), 1u);
    EXPECT_EQ(any.getFlags(), 0u);
    any.setFlags(2);
    EXPECT_EQ(any.getFlags(), 2u);
}

TEST_F(RecentFilesTest, BackslashesAreListedAsSlashesAndTheBookmarkIsFoundAgain)
{
    // Flags 0, since no such file exists on the test machine and flags 2 would refuse the path.
    RecentFiles list(*m_prefs, 0, "Open", 10);
    list.addFile("C:\\scenes\\room.kiv", QByteArray("mark"));
    ASSERT_EQ(stored(list), std::deque<std::string>{"C:/scenes/room.kiv"});
    // The bookmark's key is the prefix and the hash of the path as listed, with slashes. Hashing
    // the text with backslashes would give another key, and the bookmark would not be found from
    // the menu entry.
    const std::string listed = "C:/scenes/room.kiv";
    EXPECT_TRUE(
        m_prefs->keyExists("Open/" + std::to_string(MOXStringHash::hashOf(listed.data(), listed.size()))));

    QMenu menu;
    list.addToMenu(&menu);
    QSignalSpy spy(&list, SIGNAL(triggered(QString, QByteArray)));
    ASSERT_EQ(entries(menu).size(), 1);
    // Triggering the action stands for the user's choice; the list then sends the listed path
    // together with the bookmark looked up for it.
    entries(menu)[0]->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), QString("C:/scenes/room.kiv"));
    EXPECT_EQ(spy[0][1].toByteArray(), QByteArray("mark"));
}

TEST_F(RecentFilesTest, AnEmptyBookmarkKeepsTheOlderOne)
{
    RecentFiles list(*m_prefs, 0, "Open", 10);
    // The length is given because the bookmark holds a zero byte: 3 + 1 + 5 = 9. Without it the
    // array would end at the zero, after "old", and the test could not tell whether the whole
    // bookmark survives the store.
    list.addFile("/data/a.kiv", QByteArray("old\0bytes", 9));
    list.addFile("/data/b.kiv");
    list.addFile("/data/a.kiv");
    QMenu menu;
    list.addToMenu(&menu);
    // One choice is sent under both signatures, so a receiver may take the path with its bookmark
    // or the path alone. After two triggers each spy therefore holds two.
    QSignalSpy full(&list, SIGNAL(triggered(QString, QByteArray)));
    QSignalSpy pathOnly(&list, SIGNAL(triggered(QString)));
    entries(menu)[0]->trigger();
    entries(menu)[1]->trigger();
    ASSERT_EQ(full.count(), 2);
    EXPECT_EQ(full[0][1].toByteArray(), QByteArray("old\0bytes", 9));
    EXPECT_EQ(full[1][0].toString(), QString("/data/b.kiv"));
    // A file added without a bookmark and having no older one yields empty bytes, not those of the
    // entry chosen before it.
    EXPECT_TRUE(full[1][1].toByteArray().isEmpty());
    ASSERT_EQ(pathOnly.count(), 2);
    EXPECT_EQ(pathOnly[0][0].toString(), QString("/data/a.kiv"));
}

TEST_F(RecentFilesTest, MenuEntriesStandBeforeTheSeparator)
{
    RecentFiles list(*m_prefs, 0, "Open", 10);
    list.addFile("/scenes/one.kiv");
    // The name holds "%1" and "%2", which a text built by repeated arg() calls could take for
    // places to fill; the number and the path must come out untouched.
    list.addFile("/scenes/100%1 %2.kiv");
    QMenu menu;
    menu.addAction("Open...");
    list.addToMenu(&menu);
    EXPECT_EQ(texts(menu), (QStringList{"Open...", "1 /scenes/100%1 %2.kiv", "2 /scenes/one.kiv", "----",
                                        "Clear recent files"}));
    QAction* first = entries(menu)[0];
    EXPECT_EQ(first->toolTip(), QString("/scenes/100%1 %2.kiv"));
    // The list owns the entries, not the menu, so they are deleted with the list and Qt takes them
    // out of the menu then.
    EXPECT_EQ(first->parent(), &list);
    // The separator is found by its object name, below the menu as its parent. It is action 3
    // here, after "Open..." and two entries.
    EXPECT_EQ(menu.findChild<QAction*>("TheRecentFileSeparator"), menu.actions()[3]);

    // Added later: the menu catches up when it is about to show.
    list.addFile("/scenes/three.kiv");
    emit menu.aboutToShow();
    EXPECT_EQ(texts(menu), (QStringList{"Open...", "1 /scenes/three.kiv", "2 /scenes/100%1 %2.kiv",
                                        "3 /scenes/one.kiv", "----", "Clear recent files"}));
}

// A path holding '&' is shown as written, not taken for the mark of the entry's key, and its
// entry opens that file.
TEST_F(RecentFilesTest, APathHoldingAnAmpersandIsShownAsWritten)
{
    RecentFiles list(*m_prefs, 0, "Open", 10);
    list.addFile("/scenes/Salt & Pepper.kiv");
    list.addFile("/scenes/&lead&tin.kiv");
    QMenu menu;
    list.addToMenu(&menu);
    // The painted lines are compared and not the action texts: Qt takes a single '&' for the key
    // mark, so the text has to be escaped to be painted as the path is.
    EXPECT_EQ(MenuPaintedLines(menu), (QStringList{"1 /scenes/&lead&tin.kiv", "2 /scenes/Salt & Pepper.kiv",
                                                   "Clear recent files"}));
    // The property and the tooltip hold the plain path, without the escaping the text needs, as
    // this is what gets opened.
    EXPECT_EQ(opened(menu), (QStringList{"/scenes/&lead&tin.kiv", "/scenes/Salt & Pepper.kiv"}));
    QSignalSpy chosen(&list, &RecentFiles::triggered);
    entries(menu)[1]->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QString("/scenes/Salt & Pepper.kiv"));
}

TEST_F(RecentFilesTest, ClearEmptiesListAndMenuButKeepsBookmarks)
{
    RecentFiles list(*m_prefs, 0, "Open", 10);
    list.addFile("/x/a.kiv", QByteArray("bm"));
    list.addFile("/x/b.kiv");
    QMenu menu;
    list.addToMenu(&menu);
    ASSERT_EQ(entries(menu).size(), 2);
    // The clear action stands last, after the separator, and stays there when the list is empty.
    QAction* clearAction = menu.actions().last();
    ASSERT_EQ(clearAction->text(), QString("Clear recent files"));
    clearAction->trigger();
    EXPECT_EQ(texts(menu), (QStringList{"----", "Clear recent files"}));
    EXPECT_TRUE(stored(list).empty());
    // The bookmark key outlives its entry, so a file opened again later without a bookmark can
    // still get its old one.
    const std::string path = "/x/a.kiv";
    EXPECT_TRUE(
        m_prefs->keyExists("Open/" + std::to_string(MOXStringHash::hashOf(path.data(), path.size()))));
    // The store was saved: a fresh handle sees the empty list.
    P fresh("MOXKalmir", P::eUser);
    std::string errors;
    ASSERT_TRUE(fresh.load(errors, true));
    // Reading an empty list succeeds but leaves the given deque as it was, so the sentinel staying
    // in it is the sign of an empty list. A caller that passes a filled deque has to expect its
    // old content back.
    std::deque<std::string> onDisk{"sentinel"};
    EXPECT_EQ(fresh.getValue("Open/Recent files", &onDisk), P::eSuccess);
    EXPECT_EQ(onDisk, std::deque<std::string>{"sentinel"});
}

TEST_F(RecentFilesTest, DeletedFilesLeaveListAndMenuAndTheRestIsRenumbered)
{
    RecentFiles list(*m_prefs, 2, "Open", 10);
    QString a = makeFile("a.kiv"), b = makeFile("b.kiv"), c = makeFile("c.kiv");
    list.addFile(a);
    list.addFile(b);
    list.addFile(c);
    QMenu menu;
    list.addToMenu(&menu);
    ASSERT_EQ(entries(menu).size(), 3);
    // Removed behind the list's back: the entry goes only when the menu next asks which files are
    // there.
    ASSERT_TRUE(QFile::remove(b));
    emit menu.aboutToShow();
    EXPECT_EQ(texts(menu),
              (QStringList{"1 " + trimPath(c), "2 " + trimPath(a), "----", "Clear recent files"}));
    // The refresh changes the stored list as well as the menu, so the missing file would not come
    // back if it were made again.
    EXPECT_EQ(stored(list), (std::deque<std::string>{c.toStdString(), a.toStdString()}));

    // A file deleted before the menu first shows is not listed either.
    ASSERT_TRUE(QFile::remove(c));
    // No aboutToShow is sent to this menu, so the check covers the filling done by addToMenu
    // itself.
    QMenu second;
    list.addToMenu(&second);
    EXPECT_EQ(texts(second), (QStringList{"1 " + trimPath(a), "----", "Clear recent files"}));
}

TEST_F(RecentFilesTest, ListShrunkElsewhereLeavesOneActionPerEntry)
{
    // Both lists use one store and one prefix, as two parts of a program might; neither is told of
    // the other's changes.
    RecentFiles list(*m_prefs, 0, "Open", 10);
    RecentFiles other(*m_prefs, 0, "Open", 10);
    for (int i = 0; i < 5; ++i)
        list.addFile(QString("/f/%1.kiv").arg(i));
    QMenu menu;
    list.addToMenu(&menu);
    ASSERT_EQ(entries(menu).size(), 5);
    // Lowering the maximum cuts the stored list at once, from 4, 3, 2, 1, 0 to 4, 3. The first
    // list still has a maximum of 10 but reads the same store, so it reports two files.
    other.setMaxFileNo(2);
    EXPECT_EQ(stored(list).size(), 2u);
    emit menu.aboutToShow();
    EXPECT_EQ(texts(menu), (QStringList{"1 /f/4.kiv", "2 /f/3.kiv", "----", "Clear recent files"}));
    other.removeFile(0);
    // Only index 0 is valid by now, one file being left; indexes past the end or below zero are
    // ignored and remove nothing.
    other.removeFile(5);
    other.removeFile(-1);
    emit menu.aboutToShow();
    EXPECT_EQ(texts(menu), (QStringList{"1 /f/3.kiv", "----", "Clear recent files"}));
}

TEST_F(RecentFilesTest, EmptyPrefixUsesTopLevelKeys)
{
    // With an empty prefix the keys carry no leading slash, for the list as for the bookmarks.
    RecentFiles list(*m_prefs, 0, "", 3);
    list.addFile("/p/a.kiv", QByteArray("z"));
    EXPECT_TRUE(m_prefs->keyExists("Recent files"));
    const std::string path = "/p/a.kiv";
    EXPECT_TRUE(m_prefs->keyExists(std::to_string(MOXStringHash::hashOf(path.data(), path.size()))));
}

TEST_F(RecentFilesTest, MenuShowsToolTipsOfRecentFilesOnly)
{
    RecentFiles list(*m_prefs, 0, "Open", 10);
    list.addFile("/tips/scene.kiv");
    RecentFilesMenu menu("Recent");
    QAction* plain = menu.addAction("Plain");
    plain->setToolTip("not a recent file");
    list.addToMenu(&menu);
    menu.popup(QPoint(0, 0));

    // Both help events carry the same position and differ only in the active action, so that is
    // what decides which tooltip appears. The plain action goes first: after the other one, a
    // tooltip still standing would hide whether this one showed any.
    menu.setActiveAction(plain);
    QHelpEvent plainHelp(QEvent::ToolTip, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(&menu, &plainHelp);
    EXPECT_TRUE(QToolTip::text().isEmpty());

    menu.setActiveAction(entries(menu)[0]);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(&menu, &help);
    EXPECT_EQ(QToolTip::text(), QString("/tips/scene.kiv"));
    menu.hide();
}

TEST_F(RecentFilesTest, AListThatCannotBeStoredIsReportedOnceUntilItCanAgain)
{
    const QString folder = home() + "/.moxconfig/Corvanta Technologies";
    const QString file = folder + "/com.talvora.MOXKalmir.plist";
    // An unreadable file gives a marker instead of empty bytes, so it cannot pass for an empty
    // one.
    auto bytes = [](const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    for (const moxtest::UnwritableStoreCase& c : moxtest::UnwritableStoreCases(folder, file))
    {
        SCOPED_TRACE(c.what);
        // Other settings beside the list: the store does not fit into 512 bytes even when the
        // list is empty.
        ASSERT_EQ(m_prefs->setValue("Other/Setting", std::string(600, 's')), P::eSuccess);
        ASSERT_TRUE(m_prefs->save(false));
        // A list is made for each case, so the memory of an earlier reported failure does not
        // carry over.
        RecentFiles list(*m_prefs, 0, "Open", 10);
        QSignalSpy failed(&list, &RecentFiles::saveFailed);
        list.addFile("/scenes/kept.kiv");
        // The store has to work before it is spoiled; this also leaves a saved file for the later
        // comparison of bytes.
        ASSERT_EQ(failed.count(), 0);
        const QByteArray before = bytes(file);
        c.spoil();

        std::unique_ptr<moxtest::FileSizeLimit> limit;
        if (c.limitSize)
        {
            // The limit holds for as long as the object lives, so it is kept in a pointer that can
            // be reset before the checks and before the store is mended.
            limit = std::make_unique<moxtest::FileSizeLimit>(512);
            ASSERT_TRUE(limit->Held());
        }
        // Every failed save of a run: the list, a bookmark and the list again, a clear.
        list.addFile("/scenes/first.kiv");
        list.addFile("/scenes/second.kiv", QByteArray("bookmark"));
        list.removeFile(0);
        list.clear();
        limit.reset();

        // Four calls fail in a row and one signal is sent: the first failure is reported and the
        // rest are silent until a save succeeds.
        ASSERT_EQ(failed.count(), 1);
        const QString message = failed.at(0).at(0).toString();
        EXPECT_TRUE(message.startsWith("The recent files list could not be saved to \"" + file + "\": "))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        // A save that runs out of room must leave the earlier store file whole, byte for byte, and
        // not a cut-off one.
        if (c.limitSize)
        {
            EXPECT_EQ(bytes(file), before);
        }

        // Stored again once the cause is gone, and a new failure is said again.
        c.mend();
        // This save succeeds, so it sends nothing and makes the list ready to report the next
        // failure.
        list.addFile("/scenes/third.kiv");
        EXPECT_EQ(failed.count(), 1);
        const std::deque<std::string> listed = stored(list);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front(), "/scenes/third.kiv");
        P reread("MOXKalmir", P::eUser);
        std::string errors;
        ASSERT_TRUE(reread.load(errors, false)) << errors;
        // Starts empty, because reading an empty stored list would leave it as it is.
        std::deque<std::string> onDisk;
        reread.getValue("Open/Recent files", &onDisk);
        EXPECT_EQ(onDisk, listed);
        c.spoil();
        if (c.limitSize)
        {
            limit = std::make_unique<moxtest::FileSizeLimit>(512);
            ASSERT_TRUE(limit->Held());
        }
        // Two more failures add one signal, taking the count from 1 to 2.
        list.addFile("/scenes/fourth.kiv");
        list.addFile("/scenes/fifth.kiv");
        limit.reset();
        EXPECT_EQ(failed.count(), 2);
        c.mend();
        // Emptying the list after the mend is stored without a report and leaves the next case an
        // empty list to start from.
        list.clear();
        EXPECT_EQ(failed.count(), 2);
    }
}
