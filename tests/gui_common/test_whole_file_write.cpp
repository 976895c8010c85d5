// Whole-file writes through symbolic links: a link whose file another program deleted is
// written through (the file made again where the link leads, the link kept), a path through a
// linked folder and ".." writes the file a read of that path reads, and where the link cannot be
// followed the failure says why and names where it leads, leaving every file and link as it was.
#include "gui_common/WholeFileWrite.h"

#include "../support/FileSizeLimit.h"
#include "../support/FolderContents.h"
#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using moxtest::LinkText;
using moxtest::Tree;

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct SLink
{
    const char* name; // in project/
    QByteArray text;  // "@" stands for the test's folder
};

class WholeFileWriteLinks : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("project")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("shared")));
    }
    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    QByteArray Text(const QByteArray& text) const
    {
        QByteArray out = text;
        return out.replace('@', QFile::encodeName(m_dir.path()));
    }
    void MakeLinks(const std::vector<SLink>& links) const
    {
        for (const SLink& link : links)
            ASSERT_EQ(::symlink(Text(link.text).constData(),
                                QFile::encodeName(Path(QStringLiteral("project/") + link.name)).constData()),
                      0)
                << link.name;
    }

    QTemporaryDir m_dir;
};

TEST_F(WholeFileWriteLinks, ALinkWhoseFileIsGoneIsWrittenThroughAndStaysALink)
{
    const struct
    {
        const char* what;
        std::vector<SLink> links;
        const char* saved;   // in project/
        const char* written; // in shared/
    } cases[] = {
        {"an absolute link", {{"abs.fsh", "@/shared/abs.fsh"}}, "abs.fsh", "abs.fsh"},
        {"a relative link", {{"rel.fsh", "../shared/rel.fsh"}}, "rel.fsh", "rel.fsh"},
        {"a chain of two links",
         {{"one.fsh", "two.fsh"}, {"two.fsh", "../shared/chain.fsh"}},
         "one.fsh",
         "chain.fsh"},
        // Named with "." or "..": the link keeps its name, and the save goes where it leads.
        {"a relative link named with ./",
         {{"dotted.fsh", "../shared/dotted.fsh"}},
         "./dotted.fsh",
         "dotted.fsh"},
        {"a relative link named through ..",
         {{"via.fsh", "../shared/via.fsh"}},
         "../project/via.fsh",
         "via.fsh"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file was there once: written, linked to, then deleted by another program.
        const QString written = Path(QStringLiteral("shared/") + c.written);
        QString error;
        ASSERT_TRUE(WholeFileWrite::WriteBytes(written, "old\n", error)) << error.toStdString();
        MakeLinks(c.links);
        ASSERT_TRUE(QFile::remove(written));
        auto expected = Tree(m_dir.path());

        ASSERT_TRUE(WholeFileWrite::WriteBytes(Path(QStringLiteral("project/") + c.saved), "new\r\n", error))
            << error.toStdString();
        EXPECT_EQ(Read(written), QByteArray("new\r\n"));
        for (const SLink& link : c.links)
            EXPECT_EQ(LinkText(Path(QStringLiteral("project/") + link.name)), Text(link.text)) << link.name;
        // Nothing else: the file where the link leads is new, no temporary stays.
        expected["shared/" + std::string(c.written)] = "new\r\n";
        EXPECT_EQ(Tree(m_dir.path()), expected);
    }
}

TEST_F(WholeFileWriteLinks, ALinkThatCannotBeFollowedIsReportedAndKept)
{
    const struct
    {
        const char* what;
        std::vector<SLink> links;
        const char* saved;
        int code;           // the system's reason, at the start of the error
        const char* target; // named after it, where the link leads; null: none
    } cases[] = {
        {"a link into a folder that is gone",
         {{"lost.fsh", "../shared/gone/lost.fsh"}},
         "lost.fsh",
         ENOENT,
         "project/../shared/gone/lost.fsh"},
        {"a loop of links",
         {{"loop1.fsh", "loop2.fsh"}, {"loop2.fsh", "loop1.fsh"}},
         "loop1.fsh",
         ELOOP,
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeLinks(c.links);
        const auto before = Tree(m_dir.path());
        QString error;
        EXPECT_FALSE(
            WholeFileWrite::WriteBytes(Path(QStringLiteral("project/") + c.saved), "lost?\n", error));
        const QString reason = QString::fromLocal8Bit(std::strerror(c.code));
        EXPECT_TRUE(error.startsWith(reason)) << error.toStdString();
        if (c.target)
        {
            EXPECT_TRUE(error.endsWith(Path(QLatin1String(c.target)))) << error.toStdString();
        }
        EXPECT_EQ(Tree(m_dir.path()), before) << "every link kept, nothing made";
    }
}

// An effect named by a scene in a folder reached through a link, "work/scenes" to
// "data/scenes", as "../effects/water.jex": the kernel follows the link before "..", so the path
// reads "data/effects/water.jex", and that is the file the save writes, whatever stands at
// "work/effects/water.jex", where the same text tidied would lead.
TEST_F(WholeFileWriteLinks, APathThroughALinkedFolderAndDotDotWritesTheFileItReads)
{
    enum EWorkEffects
    {
        eNoFolder,
        eEmptyFolder,
        eOlderCopy
    };
    const struct
    {
        const char* what;
        EWorkEffects work;
        bool relative;        // named from the current folder, the layout's root
        const char* effectIs; // where data/effects/water.jex is a link, its text; else a file
        const char* written;  // the file the save writes, in the layout's root
    } cases[] = {
        {"no folder where the tidied text leads", eNoFolder, false, nullptr, "data/effects/water.jex"},
        {"an empty folder where the tidied text leads", eEmptyFolder, false, nullptr,
         "data/effects/water.jex"},
        {"an older copy where the tidied text leads", eOlderCopy, false, nullptr, "data/effects/water.jex"},
        {"an older copy, the path relative", eOlderCopy, true, nullptr, "data/effects/water.jex"},
        {"the effect a link whose file is gone, an older copy where the tidied text leads", eOlderCopy, false,
         "../library/water.jex", "data/library/water.jex"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString root = Path(QStringLiteral("layout%1").arg(++n));
        const QDir dir(root);
        for (const char* folder : {"data/scenes", "data/effects", "data/library", "work"})
            ASSERT_TRUE(dir.mkpath(QLatin1String(folder)));
        ASSERT_EQ(::symlink("../data/scenes", QFile::encodeName(dir.filePath(QStringLiteral("work/scenes")))),
                  0);
        QString error;
        const QString effect = dir.filePath(QStringLiteral("data/effects/water.jex"));
        if (c.effectIs)
        {
            ASSERT_EQ(::symlink(c.effectIs, QFile::encodeName(effect)), 0);
        }
        else
        {
            ASSERT_TRUE(WholeFileWrite::WriteBytes(effect, "the effect\n", error)) << error.toStdString();
        }
        if (c.work != eNoFolder)
        {
            ASSERT_TRUE(dir.mkpath(QStringLiteral("work/effects")));
        }
        if (c.work == eOlderCopy)
        {
            ASSERT_TRUE(WholeFileWrite::WriteBytes(dir.filePath(QStringLiteral("work/effects/water.jex")),
                                                   "an older copy\n", error))
                << error.toStdString();
        }
        auto expected = Tree(root);
        expected[c.written] = "saved\n";

        const QString named = QStringLiteral("work/scenes/../effects/water.jex");
        const QString current = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(c.relative ? root : m_dir.path()));
        const bool saved =
            WholeFileWrite::WriteBytes(c.relative ? named : dir.filePath(named), "saved\n", error);
        const QByteArray readBack = Read(c.relative ? named : dir.filePath(named));
        QDir::setCurrent(current);

        EXPECT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(readBack.toStdString(), "saved\n") << "the same path reads what was saved";
        EXPECT_EQ(Tree(root), expected) << "the file written, every other file and link as it was";
    }
}
} // namespace

// The two rules of every writer through WholeFileWrite (the editor's tabs, screenshots, the
// texture viewer's Save As, the files Add Material copies): the file the links lead to is
// replaced and the links stay links; a file its owner made read-only is refused and kept. Run
// without the power that lets root write any file.
TEST_F(WholeFileWriteLinks, WritesWhereTheLinksLeadAndRefusesAReadOnlyFile)
{
    int n = 0;
    for (const moxtest::SaveRuleCase& c : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(c.what);
        const std::string root = QFile::encodeName(Path(QStringLiteral("rules%1").arg(++n))).toStdString();
        const std::string named = root + "/project/picture.png";
        const std::string file = root + "/shared/picture.png";
        moxtest::LaySaveRuleCase(c, named, file, "older");
        const auto before = moxtest::SaveRuleTree(root);
        QString error;
        bool saved = false;
        {
            moxtest::SaveRuleSaver scope(c);
            ASSERT_TRUE(scope.Held());
            saved = WholeFileWrite::WriteBytes(QFile::decodeName(named.c_str()), "newer", error);
        }
        const std::string written = moxtest::SaveRuleFile(c, named, file);
        moxtest::ExpectSaveRules(c, root, before, written, saved, error.toStdString());
        if (!c.readOnly)
        {
            EXPECT_EQ(Read(QFile::decodeName(written.c_str())), QByteArray("newer"));
        }
    }
}

// A disk that fills during a save of a file that is written in place (it has a second name, or
// another owner the saver cannot hand it to): whether the copy of the old bytes or the new bytes
// find no room, the save says why, the file holds its old bytes under every name, owner and mode
// as they were, nothing stays beside it, and the next save with room succeeds.
TEST_F(WholeFileWriteLinks, AFullDiskDuringAWriteInPlaceIsSaidAndLosesNothing)
{
    const QByteArray small(4000, 's');
    const QByteArray large(200000, 'L');
    const struct
    {
        const char* what;
        QByteArray old, now;
    } sizes[] = {
        {"no room for the new bytes", small, large},
        {"no room for the copy of the old bytes", large, small},
    };
    const moxtest::SaveRuleCase roads[] = {
        {"a file with a second name", moxtest::SaveRuleCase::eSecondName, false},
        {"a file of another owner", moxtest::SaveRuleCase::eFile, false,
         moxtest::SaveRuleCase::eOtherByGroupMate},
    };
    int n = 0;
    for (const auto& c : roads)
        for (const auto& s : sizes)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + s.what);
            const std::string root = QFile::encodeName(Path(QStringLiteral("full%1").arg(++n))).toStdString();
            const std::string named = root + "/project/water.fsh";
            const std::string file = root + "/shared/water.fsh";
            moxtest::LaySaveRuleCase(c, named, file, s.old.toStdString());
            const auto before = moxtest::SaveRuleTree(root);
            QString error;
            bool saved = true;
            {
                moxtest::SaveRuleSaver scope(c);
                ASSERT_TRUE(scope.Held());
                moxtest::FileSizeLimit limit(100000);
                ASSERT_TRUE(limit.Held());
                saved = WholeFileWrite::WriteBytes(QFile::decodeName(named.c_str()), s.now, error);
            }
            EXPECT_FALSE(saved);
            EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error.toStdString();
            EXPECT_EQ(moxtest::SaveRuleTree(root), before)
                << "every name holds the old bytes, nothing beside";
            {
                moxtest::SaveRuleSaver scope(c);
                ASSERT_TRUE(scope.Held());
                EXPECT_TRUE(WholeFileWrite::WriteBytes(QFile::decodeName(named.c_str()), s.now, error))
                    << error.toStdString();
            }
            EXPECT_EQ(Read(QFile::decodeName(named.c_str())), s.now);
        }
}
