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

#include <functional>
#include <memory>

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
// Disabled: fails today. The names are kept without what they led to, so once the entry's own
// name leads nowhere the menu lists the link, which opens the scene never opened; telling it
// needs each name stored with the file it led to (a change of the stored names' form).
TEST_F(RecentFileNames, DISABLED_ANameLeadingToAFileNeverOpenedByNowIsNoneOfTheEntrys)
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
