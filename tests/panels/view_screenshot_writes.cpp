// Screenshots are written whole, under Xvfb: on a disk that fills while the file is written, into
// a folder that is a file or under a name that is a folder, F11 and the direct save report the
// failure, leave no cut or temporary file behind and keep an older file of that name byte for
// byte; the same name is written whole once there is room again.

#include "../support/MessageBoxAnswer.h"
#include "support/ViewFixture.h"

#include "../support/FileSizeLimit.h"
#include "../support/FolderContents.h"
#include "../support/QtTextPrinting.h"
#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <cerrno>
#include <cstring>

namespace
{
using moxtest::Bytes;
using moxtest::Names;

const QString c_diskFull = QString::fromLocal8Bit(std::strerror(EFBIG));

class ViewScreenshotWriteTest : public ViewFixture
{
protected:
    // The size of a whole screenshot of the view in that format, written elsewhere.
    qint64 WholeSize(const char* suffix)
    {
        const QString folder = QString::fromStdString(m_dir.File("whole"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/shot.") + QLatin1String(suffix);
        EXPECT_TRUE(m_view->SaveScreenshot(path));
        const qint64 size = QFileInfo(path).size();
        QDir(folder).removeRecursively();
        return size;
    }
};

TEST_F(ViewScreenshotWriteTest, F11OnAFullDiskSaysNotSavedAndLeavesNoFile)
{
    ASSERT_TRUE(Show("__teapot.kiv"));
    const qint64 whole = WholeSize("bmp");
    ASSERT_GT(whole, 4096);
    const QString folder = QString::fromStdString(m_dir.Path());
    const QString name = folder + QStringLiteral("/screenshot0000.bmp");
    const QStringList before = Names(folder);

    // A few hundred bytes too little room, and hardly any.
    for (const qint64 room : {whole - 300, qint64(4096)})
    {
        SCOPED_TRACE(room);
        SBox box;
        whenModal(Answer(box, QMessageBox::Ok));
        {
            moxtest::FileSizeLimit limit{rlim_t(room)};
            ASSERT_TRUE(limit.Held());
            m_view->SaveScreenshot();
        }
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.title, QStringLiteral("Screenshot Not Saved"));
        EXPECT_EQ(box.text, QStringLiteral("The screenshot could not be written to:\n\n") + name);
        EXPECT_EQ(box.informative, c_diskFull);
        EXPECT_EQ(Names(folder), before) << "no cut file, no temporary file";
    }

    // With room again the same name is written whole.
    SBox box;
    whenModal(Answer(box, QMessageBox::Ok));
    m_view->SaveScreenshot();
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.title, QStringLiteral("Screenshot Saved"));
    EXPECT_EQ(QFileInfo(name).size(), whole);
    EXPECT_EQ(QImage(name).size(), QSize(c_width, c_height));
}

TEST_F(ViewScreenshotWriteTest, AFailedSaveKeepsTheOlderFileByteForByte)
{
    ASSERT_TRUE(Show("__teapot.kiv"));
    const QString folder = QString::fromStdString(m_dir.Path());
    const QByteArray older(5000, 'o');
    const QString file = folder + QStringLiteral("/file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a file, not a folder");
    }
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("taken.bmp")));

    const struct
    {
        const char* what;
        const char* suffix;
        qint64 shortBy; // bytes of room short of the whole file; 0 for 1 KiB of room
    } cases[] = {
        {"bmp, a few hundred bytes too little room", "bmp", 300},
        {"bmp, hardly any room", "bmp", 0},
        {"png, a few bytes too little room", "png", 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qint64 whole = WholeSize(c.suffix);
        ASSERT_GT(whole, 4096);
        const QString path = folder + QStringLiteral("/older.") + QLatin1String(c.suffix);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(older), older.size());
        }
        const QStringList before = Names(folder);
        {
            moxtest::FileSizeLimit limit(rlim_t(c.shortBy == 0 ? 1024 : whole - c.shortBy));
            ASSERT_TRUE(limit.Held());
            EXPECT_FALSE(m_view->SaveScreenshot(path));
        }
        EXPECT_EQ(Bytes(path), older);
        EXPECT_EQ(Names(folder), before);

        EXPECT_TRUE(m_view->SaveScreenshot(path));
        EXPECT_EQ(QFileInfo(path).size(), whole);
        EXPECT_EQ(QImage(path).size(), QSize(c_width, c_height));
        QFile::remove(path);
    }

    // A folder that is a file, a name that is a folder, a format no writer has.
    const QStringList before = Names(folder);
    for (const QString& path : {file + QStringLiteral("/shot.bmp"), folder + QStringLiteral("/taken.bmp"),
                                folder + QStringLiteral("/shot.nosuchformat")})
    {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(m_view->SaveScreenshot(path));
        EXPECT_EQ(Names(folder), before);
        EXPECT_EQ(Bytes(file), QByteArray("a file, not a folder"));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/taken.bmp")).isDir());
    }
}

// A screenshot written under a name that is a link goes where the link leads and the link stays;
// a file its owner made read-only is refused and kept. Run without the power that lets root
// write any file.
TEST_F(ViewScreenshotWriteTest, WritesWhereTheLinksLeadAndRefusesAReadOnlyFile)
{
    ASSERT_TRUE(Show("__teapot.kiv"));
    int n = 0;
    for (const moxtest::SaveRuleCase& c : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(c.what);
        const std::string root = m_dir.File("rules" + std::to_string(++n));
        const std::string named = root + "/project/shot.png";
        const std::string file = root + "/shared/shot.png";
        moxtest::LaySaveRuleCase(c, named, file, "an older picture");
        const auto before = moxtest::SaveRuleTree(root);
        bool saved = false;
        {
            moxtest::SaveRuleSaver scope(c);
            ASSERT_TRUE(scope.Held());
            saved = m_view->SaveScreenshot(QFile::decodeName(named.c_str()));
        }
        const std::string written = moxtest::SaveRuleFile(c, named, file);
        moxtest::ExpectSaveRules(c, root, before, written, saved);
        if (!c.readOnly)
        {
            EXPECT_EQ(QImage(QFile::decodeName(written.c_str())).size(), QSize(c_width, c_height));
        }
    }
}
} // namespace
