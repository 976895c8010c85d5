// A file opened by its own name and by a link to it is one entry of the recent list, listed by
// the name it was opened by last; once that name leads nowhere (the link removed) the entry is
// listed by the other name, which still leads to the file, in this run and the next; it goes
// only once no name of it leads to a file (the file renamed, the link left leading nowhere).
#include "GuiFixture.h"

#include "../support/MenuShownText.h"

#include "gui_common/RecentFiles.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QMenu>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <unistd.h>

namespace
{
using P = MOXPreferences;

class RecentFileNames : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_prefs = Loaded();
    }
    void TearDown() override
    {
        m_prefs.reset();
        GuiFixture::TearDown();
    }

    static std::unique_ptr<P> Loaded()
    {
        auto prefs = std::make_unique<P>("MOXKalmir", P::eUser);
        std::string errors;
        EXPECT_TRUE(prefs->load(errors, true)) << errors;
        return prefs;
    }

    // The lines the menu paints for the list, as it shows them when it opens.
    static QStringList Shown(RecentFiles& list)
    {
        QMenu menu;
        list.addToMenu(&menu);
        emit menu.aboutToShow();
        return MenuPaintedLines(menu);
    }

    std::unique_ptr<P> m_prefs;
};
} // namespace

TEST_F(RecentFileNames, AnEntryIsListedByANameThatStillLeadsToItsFileAndGoesWhenNoneDoes)
{
    const struct
    {
        const char* what;
        bool linkLast;          // the link opened after the file's own name
        bool removeLink;        // else the file is renamed and the link left
        bool shownByFile;       // listed by the file's own name afterwards; else not at all
    } cases[] = {
        {"the file, then the link; the link removed", true, true, true},
        {"the link, then the file; the link removed", false, true, true},
        {"the file, then the link; the file renamed", true, false, false},
        {"the link, then the file; the file renamed", false, false, false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString root = QStringLiteral("case%1/w").arg(++n);
        const QString file = makeFile(root + "/C/scene/bt.kiv");
        const QString other = makeFile(root + "/other.kiv");
        const QString link = home() + "/" + root + "/X/lk.kiv";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        ASSERT_TRUE(QFile::link("../C/scene/bt.kiv", link));
        {
            RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
            list.clear();
            list.addFile(c.linkLast ? file : link);
            list.addFile(other);
            list.addFile(c.linkLast ? link : file);
            const QString last = c.linkLast ? link : file;
            EXPECT_EQ(Shown(list), (QStringList{"1 " + trimPath(last), "2 " + trimPath(other), "Clear recent files"}));
        }
        if (c.removeLink)
            ASSERT_TRUE(QFile::remove(link));
        else
            ASSERT_TRUE(QFile::rename(file, file + ".moved"));

        // The next run reads the list from the store as the last one left it.
        m_prefs = Loaded();
        RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
        const QStringList expected = c.shownByFile ? QStringList{"1 " + trimPath(file), "2 " + trimPath(other),
                                                                  "Clear recent files"}
                                                   : QStringList{"1 " + trimPath(other), "Clear recent files"};
        EXPECT_EQ(Shown(list), expected);
        std::deque<std::string> stored;
        list.getFiles(stored);
        std::deque<std::string> listed{other.toStdString()};
        if (c.shownByFile)
            listed.push_front(file.toStdString());
        EXPECT_EQ(stored, listed);

        // The entry kept is still the file's: opened again by the link put back, it is one entry.
        if (c.shownByFile)
        {
            ASSERT_TRUE(QFile::link("../C/scene/bt.kiv", link));
            list.addFile(link);
            EXPECT_EQ(Shown(list), (QStringList{"1 " + trimPath(link), "2 " + trimPath(other), "Clear recent files"}));
        }
    }
}

// A name that by now leads to another file is none of the entry's: the file opened by a link
// and then by its own name, the link made to lead to another scene, and the file removed: the
// entry goes, and the other scene is listed once, by the name it was opened by.
TEST_F(RecentFileNames, ANameLeadingToAnotherFileByNowIsNoneOfTheEntrys)
{
    const QString file = makeFile("w/C/scene/bt.kiv");
    const QString other = makeFile("w/other.kiv");
    const QString link = home() + "/w/X/lk.kiv";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_TRUE(QFile::link("../C/scene/bt.kiv", link));
    RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
    list.addFile(link);
    list.addFile(file);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link("../other.kiv", link));
    list.addFile(other);
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(Shown(list), (QStringList{"1 " + trimPath(other), "Clear recent files"}));
}

// The same with the link made to lead to a scene never opened: the entry's file removed, the
// link leads to no file of the entry's, and the menu never offers that other scene in its place.
TEST_F(RecentFileNames, ANameLeadingToAFileNeverOpenedByNowIsNoneOfTheEntrys)
{
    const QString file = makeFile("w/C/scene/bt.kiv");
    const QString other = makeFile("w/other.kiv");
    makeFile("w/never.kiv");
    const QString link = home() + "/w/X/lk.kiv";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_TRUE(QFile::link("../C/scene/bt.kiv", link));
    {
        RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
        list.addFile(other);
        list.addFile(link);
        list.addFile(file);
        EXPECT_EQ(Shown(list), (QStringList{"1 " + trimPath(file), "2 " + trimPath(other), "Clear recent files"}));
    }
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link("../never.kiv", link));
    ASSERT_TRUE(QFile::remove(file));

    m_prefs = Loaded();
    RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
    EXPECT_EQ(Shown(list), (QStringList{"1 " + trimPath(other), "Clear recent files"}));
    std::deque<std::string> stored;
    list.getFiles(stored);
    EXPECT_EQ(stored, std::deque<std::string>{other.toStdString()});
}

// A name is the entry's while it leads to the file it led to when it joined, known by the file's
// resolved name or by its device and inode: a save that renames a new file over the old keeps
// the first, a hard link's other name the second; a link pointed at a scene never opened is the
// entry's no more, neither above a name that still leads to its file nor in place of a file gone.
// Each case is read again in the next run, from the store as the last one left it.
TEST_F(RecentFileNames, ANameStaysTheEntrysWhileItLeadsToTheFileItLedTo)
{
    // Under <root>: C/scene/bt.kiv, its hard link C/scene/hard.kiv, other.kiv, never.kiv, and the
    // links X/lk.kiv and Y/lk2.kiv to bt.kiv.
    struct SLayout
    {
        QString file, hard, other, never, link, link2;
    };
    const auto pointAt = [](const QString& link, const QString& text)
    {
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::link(text, link));
    };
    const struct
    {
        const char* what;
        std::function<QStringList(const SLayout&)> opened; // in this order
        std::function<void(const SLayout&)> change;
        std::function<QString(const SLayout&)> listed; // empty: the entry goes
    } cases[] = {
        {"the file saved by a rename over it, the link last opened removed",
         [](const SLayout& l) {
             return QStringList{l.link, l.link2};
         },
         [](const SLayout& l)
         {
             QFile saved(l.file + ".new");
             ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
             saved.write("saved");
             saved.close();
             ASSERT_EQ(::rename(QFile::encodeName(saved.fileName()).constData(),
                                QFile::encodeName(l.file).constData()),
                       0);
             ASSERT_TRUE(QFile::remove(l.link2));
         },
         [](const SLayout& l) { return l.link; }},
        {"the file's name removed, the link pointed at its hard link's other name",
         [](const SLayout& l) {
             return QStringList{l.link, l.file};
         },
         [&pointAt](const SLayout& l)
         {
             ASSERT_TRUE(QFile::remove(l.file));
             pointAt(l.link, "../C/scene/hard.kiv");
         },
         [](const SLayout& l) { return l.link; }},
        {"the link last opened pointed at a scene never opened",
         [](const SLayout& l) {
             return QStringList{l.file, l.link};
         },
         [&pointAt](const SLayout& l) { pointAt(l.link, "../never.kiv"); },
         [](const SLayout& l) { return l.file; }},
        {"the link last opened pointed at a scene never opened, the file removed",
         [](const SLayout& l) {
             return QStringList{l.file, l.link};
         },
         [&pointAt](const SLayout& l)
         {
             pointAt(l.link, "../never.kiv");
             ASSERT_TRUE(QFile::remove(l.file));
         },
         [](const SLayout&) { return QString(); }},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString root = QStringLiteral("named%1/").arg(++n);
        SLayout l;
        l.file = makeFile(root + "C/scene/bt.kiv");
        l.hard = home() + "/" + root + "C/scene/hard.kiv";
        ASSERT_EQ(::link(QFile::encodeName(l.file).constData(), QFile::encodeName(l.hard).constData()), 0);
        l.other = makeFile(root + "other.kiv");
        l.never = makeFile(root + "never.kiv");
        l.link = home() + "/" + root + "X/lk.kiv";
        l.link2 = home() + "/" + root + "Y/lk2.kiv";
        for (const QString& link : {l.link, l.link2})
        {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
            ASSERT_TRUE(QFile::link("../C/scene/bt.kiv", link));
        }
        {
            RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
            list.clear();
            list.addFile(l.other);
            for (const QString& name : c.opened(l))
                list.addFile(name);
            ASSERT_EQ(Shown(list), (QStringList{"1 " + trimPath(c.opened(l).last()), "2 " + trimPath(l.other),
                                                "Clear recent files"}));
        }
        ASSERT_NO_FATAL_FAILURE(c.change(l));

        m_prefs = Loaded();
        RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
        const QString listed = c.listed(l);
        QStringList expected{"1 " + trimPath(l.other), "Clear recent files"};
        if (!listed.isEmpty())
            expected = QStringList{"1 " + trimPath(listed), "2 " + trimPath(l.other), "Clear recent files"};
        EXPECT_EQ(Shown(list), expected);
        // Shown again, from what that showing stored.
        EXPECT_EQ(Shown(list), expected);
    }
}

// A list an earlier version stored keeps other names without what they led to: each is taken as
// it is, whatever else the store holds beside it that cannot be read, and once the file is
// opened again its names are known by what they lead to then.
TEST_F(RecentFileNames, ANameStoredWithoutWhatItLedToIsTakenAsItIsUntilItsFileIsOpenedAgain)
{
    const struct
    {
        const char* what;
        std::deque<std::string> targets; // the record of what names led to; none when empty
    } cases[] = {
        {"no record of what the names led to", {}},
        {"a record cut short", {"@lk2", "2", "@lk2"}},
        {"a record whose numbers are no numbers", {"@lk2", "1", "@lk", "@bt", "-1", "x"}},
        {"a record of no count", {"@lk2", "many"}},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString root = QStringLiteral("old%1/").arg(++n);
        const QString file = makeFile(root + "C/scene/bt.kiv");
        const QString other = makeFile(root + "other.kiv");
        makeFile(root + "never.kiv");
        const QString link = home() + "/" + root + "X/lk.kiv";
        const QString link2 = home() + "/" + root + "Y/lk2.kiv";
        for (const QString& name : {link, link2})
        {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(name).path()));
            ASSERT_TRUE(QFile::link("../C/scene/bt.kiv", name));
        }
        const auto expand = [&](std::string text)
        {
            if (text == "@lk2")
                return link2.toStdString();
            if (text == "@lk")
                return link.toStdString();
            if (text == "@bt")
                return file.toStdString();
            return text;
        };
        // The scene opened by the link Y/lk2.kiv last, by X/lk.kiv before.
        m_prefs->setValue("Open/Recent files",
                          std::deque<std::string>{link2.toStdString(), other.toStdString()});
        m_prefs->setValue("Open/Recent file names",
                          std::deque<std::string>{link2.toStdString(), "1", link.toStdString()});
        if (c.targets.empty())
            m_prefs->clearKey("Open/Recent file targets");
        else
        {
            std::deque<std::string> targets;
            for (const std::string& text : c.targets)
                targets.push_back(expand(text));
            m_prefs->setValue("Open/Recent file targets", targets);
        }
        ASSERT_TRUE(QFile::remove(link2));
        {
            RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
            EXPECT_EQ(Shown(list),
                      (QStringList{"1 " + trimPath(link), "2 " + trimPath(other), "Clear recent files"}));
            list.addFile(file);
            EXPECT_EQ(Shown(list),
                      (QStringList{"1 " + trimPath(file), "2 " + trimPath(other), "Clear recent files"}));
        }
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::link("../never.kiv", link));
        ASSERT_TRUE(QFile::remove(file));

        m_prefs = Loaded();
        RecentFiles list(*m_prefs, RecentFiles::eExistingFilesOnly, "Open", 10);
        EXPECT_EQ(Shown(list), (QStringList{"1 " + trimPath(other), "Clear recent files"}));
    }
}
