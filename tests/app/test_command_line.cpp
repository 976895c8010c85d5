// The program's arguments: "--screenshot=" (case-sensitive) and the last
// existing kiv or dae file.

#include "TestHome.h"

#include "app/KalmirCommandLine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace
{
// Runs each test with a directory of its own as the current one, because the parser checks whether
// files exist and the tests name them by relative path.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Must be read before setCurrent below, or TearDown would have nowhere to return to.
        m_previous = QDir::currentPath();
        m_dir = QString::fromStdString(m_home.path());
        ASSERT_TRUE(QDir::setCurrent(m_dir));
        // Only the names matter, so the files stay empty. "kiv" has no suffix, "scene.kiv.bak"
        // ends in another one, and the last name looks like an option but is a real file.
        for (const char* name : {"a.kiv", "b.kiv", "Scene.KIV", "model.dae", "notes.txt", "kiv", "scene.kiv.bak",
                                 "--SCREENSHOT=shot.kiv"})
        {
            QFile file(m_dir + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        }
    }
    // Leaves the directory before m_home is destroyed, as members outlive TearDown.
    void TearDown() override { QDir::setCurrent(m_previous); }

    TestHome m_home;
    QString m_previous;
    QString m_dir;
};

TEST_F(CommandLineTest, ArgumentsGiveTheStartupFileAndTheScreenshotMode)
{
    struct SCase
    {
        QStringList arguments; // after the program path
        QString startupFile;
        // Kept apart from the file name, since "--screenshot=" alone turns the mode on with an
        // empty name.
        bool screenshot;
        QString screenshotFile;
    };
    // Filled with m_dir in its case below as both argument and expected result: an absolute path
    // comes back as it was given.
    const QString absolute = QStringLiteral("%1/a.kiv");
    // A later scene file replaces an earlier one whichever suffix it has, but a missing or
    // unsuitable one does not: "a.kiv missing.kiv" still gives a.kiv. The "scene.kiv" case needs a
    // file system that distinguishes case, since "Scene.KIV" exists.
    const SCase cases[] = {
        {{}, "", false, ""},
        {{"--screenshot="}, "", true, ""},
        {{"--screenshot=shot.bmp", "a.kiv"}, "a.kiv", true, "shot.bmp"},
        {{"a.kiv", "--screenshot=shot.bmp"}, "a.kiv", true, "shot.bmp"},
        {{"--screenshot=one.bmp", "--screenshot=two.bmp"}, "", true, "two.bmp"},
        {{"--screenshot=a.kiv"}, "", true, "a.kiv"},
        // Not the option: taken as a path, which here does not exist.
        {{"--SCREENSHOT=a.bmp"}, "", false, ""},
        {{"--Screenshot=a.bmp", "-screenshot=a.bmp", "x--screenshot=a"}, "", false, ""},
        // ... and here does, with a kiv suffix.
        {{"--SCREENSHOT=shot.kiv"}, "--SCREENSHOT=shot.kiv", false, ""},
        {{"a.kiv", "b.kiv"}, "b.kiv", false, ""},
        {{"b.kiv", "a.kiv"}, "a.kiv", false, ""},
        {{"Scene.KIV"}, "Scene.KIV", false, ""},
        {{"scene.kiv"}, "", false, ""}, // missing: the name differs in case
        {{"a.kiv", "missing.kiv"}, "a.kiv", false, ""},
        {{"model.dae"}, "model.dae", false, ""},
        {{"a.kiv", "model.dae"}, "model.dae", false, ""},
        {{"notes.txt", "kiv", "scene.kiv.bak"}, "", false, ""},
        {{"b.kiv", "notes.txt"}, "b.kiv", false, ""},
        {{absolute.arg(m_dir)}, absolute.arg(m_dir), false, ""},
        {{"./a.kiv"}, "./a.kiv", false, ""},
    };
    for (const SCase& c : cases)
    {
        // The parser skips the first element, so a program path goes in front of each case's
        // arguments.
        const SKalmirCommandLine line = ParseKalmirCommandLine(QStringList{"/usr/bin/MOXKalmir"} + c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.startupFile, c.startupFile) << name;
        EXPECT_EQ(line.screenshot, c.screenshot) << name;
        EXPECT_EQ(line.screenshotFileName, c.screenshotFile) << name;
    }
}

TEST_F(CommandLineTest, ArgumentsThatAreNoSceneFileAreListedInTheirOrder)
{
    // Here a.kiv loses to model.dae but is still a scene file, so it is not listed as ignored;
    // neither is the screenshot option. The other three remain in the order given.
    const SKalmirCommandLine line =
        ParseKalmirCommandLine({"/usr/bin/MOXKalmir", "notes.txt", "a.kiv", "--screenshot=x.bmp",
                                "missing.kiv", "model.dae", "kiv"});
    EXPECT_EQ(line.startupFile, QStringLiteral("model.dae"));
    EXPECT_EQ(line.ignored, (QStringList{"notes.txt", "missing.kiv", "kiv"}));
    EXPECT_TRUE(ParseKalmirCommandLine({"/usr/bin/MOXKalmir", "a.kiv"}).ignored.isEmpty());
}

TEST_F(CommandLineTest, TheProgramPathIsNeverAnArgument)
{
    // No program path is added here: "a.kiv" stands in its place and is not opened, although the
    // file exists. The empty list checks that the parser copes without a first element.
    for (const QStringList& arguments : {QStringList{}, QStringList{"a.kiv"}, QStringList{"--screenshot=x"}})
    {
        const SKalmirCommandLine line = ParseKalmirCommandLine(arguments);
        EXPECT_TRUE(line.startupFile.isEmpty());
        EXPECT_FALSE(line.screenshot);
    }
}
} // namespace
