// Screenshot runs of the real executable under Xvfb: `--screenshot=FILE scene.kiv` writes
// the scene's first frame to FILE (a relative FILE below the directory the program starts
// in) and ends with status 0; a run that fails ends with status 1, its reason on standard
// error and without any message box (one would hold the run until the test's limit).

#include "ScreenshotRun.h"

#include "../support/FileSizeLimit.h"
#include "../support/PipeWatchdog.h"
#include "../support/QtTextPrinting.h"

#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{
const char* const c_builtInScenes[] = {"__chamferboxt.kiv", "__plane.kiv", "__quad.kiv",     "__sphere.kiv",
                                       "__teapot.kiv",      "__torus.kiv", "__torusknot.kiv"};

TEST_F(ScreenshotRunTest, EachBuiltInSceneIsWrittenWithTheSceneAtItsCentre)
{
    QDir(Home()).mkpath(QStringLiteral("scenes"));
    for (const char* name : c_builtInScenes)
    {
        const QString scene = Home() + QStringLiteral("/scenes/") + QString::fromLatin1(name).mid(2);
        MOXTVec3 background;
        {
            CScene source(name);
            background = source.GetBackgroundColour();
            source.SaveKiv(scene.toStdString());
        }
        const QString shot = Home() + QStringLiteral("/out.bmp");
        QFile::remove(shot);

        const SRun run = Run({QStringLiteral("--screenshot=out.bmp"), scene});
        ASSERT_TRUE(run.finished) << name;
        EXPECT_EQ(run.status, 0) << name << "\n" << run.errors.toStdString();

        const QImage image(shot);
        ASSERT_FALSE(image.isNull()) << name << ": no image in " << shot.toStdString();
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        const int dr = std::abs(qRed(centre) - int(std::lround(background.x * 255)));
        const int dg = std::abs(qGreen(centre) - int(std::lround(background.y * 255)));
        const int db = std::abs(qBlue(centre) - int(std::lround(background.z * 255)));
        EXPECT_GT(dr + dg + db, 6) << name << ": the centre shows the background";
        // More than the grid line and the axis helper at the centre: the scene itself.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
            {
                const QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - int(std::lround(background.x * 255))) +
                        std::abs(qGreen(p) - int(std::lround(background.y * 255))) +
                        std::abs(qBlue(p) - int(std::lround(background.z * 255))) >
                    6)
                    ++drawn;
            }
        EXPECT_GT(drawn, image.width() * image.height() / 50) << name;
    }
}

// A scene can take long to draw: the run draws it once, at the view's size, and reads
// that frame back; nothing is drawn before the view is on screen.
TEST_F(ScreenshotRunTest, TheSceneIsDrawnOnceForTheFile)
{
    for (const char* name : {"__teapot.kiv", "__torusknot.kiv"})
    {
        const QString scene = Home() + QStringLiteral("/scene.kiv");
        CScene(name).SaveKiv(scene.toStdString());
        const QString shot = Home() + QStringLiteral("/once.bmp");
        QFile::remove(shot);

        const SRun run = Run({QStringLiteral("--screenshot=once.bmp"), scene}, MOX_SCREENSHOT_PROBE);
        ASSERT_TRUE(run.finished) << name;
        EXPECT_EQ(run.Value(QStringLiteral("status")), QStringLiteral("0")) << name << run.errors.toStdString();
        EXPECT_EQ(run.Value(QStringLiteral("drawn_before_shown")), QStringLiteral("0")) << name;
        const QString framePasses = run.Value(QStringLiteral("frame_passes"));
        ASSERT_FALSE(framePasses.isEmpty()) << name << run.output.toStdString();
        EXPECT_EQ(run.Value(QStringLiteral("passes_drawn")), framePasses) << name << ": one frame";

        const QImage image(shot);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()), run.Value(QStringLiteral("view")))
            << name << ": drawn at the view's size";
        const QRgb corner = image.pixel(0, 0);
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += image.pixel(x, y) != corner;
        EXPECT_GT(differing, image.width() * image.height() / 50) << name << ": the scene is in the file";
    }
}

TEST_F(ScreenshotRunTest, AFailedRunSaysWhyOnStandardErrorWithoutABox)
{
    QFile broken(Home() + QStringLiteral("/broken.kiv"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(200, '\x33'));
    broken.close();
    const QString missing = Home() + QStringLiteral("/missing.kiv");
    const QString notes = Home() + QStringLiteral("/notes.txt");
    QFile(notes).open(QIODevice::WriteOnly);

    const struct
    {
        QStringList scene;
        QString reason;
    } cases[] = {
        {{broken.fileName()},
         QStringLiteral("moxkalmir: Cannot Open File: Opening file failed for: ") + broken.fileName()},
        {{missing}, QStringLiteral("moxkalmir: No such file, left out: ") + missing},
        {{}, QStringLiteral("moxkalmir: No KIV scene to take the screenshot of\n")},
        {{notes}, QStringLiteral("moxkalmir: Not a KIV scene, left out: ") + notes},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason.toStdString());
        const SRun run = Run(QStringList{QStringLiteral("--screenshot=out.bmp")} + c.scene);
        ASSERT_TRUE(run.finished) << "the run waited (a message box?)";
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.errors.contains(c.reason)) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(Home() + QStringLiteral("/out.bmp")));
    }
}

TEST_F(ScreenshotRunTest, AFileThatCannotBeWrittenFailsTheRunAndSaysWhichFile)
{
    const QString scene = Home() + QStringLiteral("/quad.kiv");
    CScene("__quad.kiv").SaveKiv(scene.toStdString());
    const SRun run = Run({QStringLiteral("--screenshot=no/such/folder/out.bmp"), scene});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("moxkalmir: Could not write the screenshot to ") + Home() +
                                    QStringLiteral("/no/such/folder/out.bmp\n")))
        << run.errors.toStdString();
}

// A disk that fills while the file is written (the run's file size limit): a few hundred bytes
// too little room, and hardly any, with the program started as a shell's `ulimit -f` starts it
// (the signal of a write past the limit at its default) and with that signal ignored. The run
// fails and says so, leaves no cut or temporary file, and an older file of the name stays as it
// was.
TEST_F(ScreenshotRunTest, ARunOnAFullDiskFailsAndKeepsTheOlderFile)
{
    const QString scene = Home() + QStringLiteral("/quad.kiv");
    CScene("__quad.kiv").SaveKiv(scene.toStdString());
    const SRun first = Run({QStringLiteral("--screenshot=whole.bmp"), scene});
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.status, 0) << first.errors.toStdString();
    const qint64 whole = QFileInfo(Home() + QStringLiteral("/whole.bmp")).size();
    ASSERT_GT(whole, 8192);

    const QString shot = Home() + QStringLiteral("/x.bmp");
    const QByteArray older(6000, 'o');
    const auto names = [this]
    {
        return QDir(Home()).entryList(QStringList{QStringLiteral("*x.bmp*")},
                                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };
    using ESignal = moxtest::FileSizeLimit::ESignal;
    for (const ESignal signal : {ESignal::AsItIs, ESignal::Ignored})
        for (const bool hasOlder : {true, false})
            for (const qint64 room : {whole - 300, qint64(4096)})
            {
                SCOPED_TRACE(QStringLiteral("room %1, older file %2, signal %3")
                                 .arg(room)
                                 .arg(hasOlder)
                                 .arg(signal == ESignal::AsItIs ? "as it is" : "ignored")
                                 .toStdString());
                QFile::remove(shot);
                if (hasOlder)
                {
                    QFile f(shot);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    ASSERT_EQ(f.write(older), older.size());
                }
                SRun run;
                {
                    moxtest::FileSizeLimit limit{rlim_t(room), signal};
                    ASSERT_TRUE(limit.Held());
                    run = Run({QStringLiteral("--screenshot=x.bmp"), scene});
                }
                ASSERT_TRUE(run.finished) << "the run waited (a message box?)";
                EXPECT_EQ(run.status, 1);
                EXPECT_TRUE(
                    run.errors.contains(QStringLiteral("moxkalmir: Could not write the screenshot to ") +
                                        shot + QLatin1Char('\n')))
                    << run.errors.toStdString();
                EXPECT_EQ(names(), hasOlder ? QStringList{QStringLiteral("x.bmp")} : QStringList{});
                if (hasOlder)
                {
                    QFile f(shot);
                    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                    EXPECT_TRUE(f.readAll() == older) << "the older file is kept byte for byte";
                }
            }
}

// Standard error sent to a log already past the limit (`2>>log` under `ulimit -f`): what Qt says
// while the application is being built (here that no runtime folder is set) is a write past the
// limit too, and must fail as any later one does instead of ending the run before it began.
TEST_F(ScreenshotRunTest, ARunWhoseStandardErrorIsALogPastTheLimitStillRunsItsCourse)
{
    const QString scene = Home() + QStringLiteral("/quad.kiv");
    CScene("__quad.kiv").SaveKiv(scene.toStdString());
    const QString shot = Home() + QStringLiteral("/x.bmp");
    const QString log = Home() + QStringLiteral("/errors.log");
    const QByteArray older(6000, 'o');
    const QByteArray logged(8192, 'l');
    for (const auto& [path, bytes] : {std::make_pair(shot, older), std::make_pair(log, logged)})
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    SRun run;
    {
        moxtest::FileSizeLimit limit{4096, moxtest::FileSizeLimit::ESignal::AsItIs};
        ASSERT_TRUE(limit.Held());
        run = Run({QStringLiteral("--screenshot=x.bmp"), scene}, MOX_PROGRAM,
                  [this, &log](QProcess& program, QProcessEnvironment& env)
                  {
                      env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                      // Where Qt then makes a runtime folder of its own: inside this test's HOME.
                      env.insert(QStringLiteral("TMPDIR"), Home());
                      program.setStandardErrorFile(log, QIODevice::Append);
                  });
    }
    ASSERT_TRUE(run.finished) << "the run waited (a message box?)";
    EXPECT_EQ(run.status, 1) << "-1: ended by a signal";
    const auto bytesOf = [](const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(bytesOf(shot) == older) << "the older file is kept byte for byte";
    EXPECT_TRUE(bytesOf(log) == logged) << "nothing could be added to the log";
    EXPECT_EQ(QDir(Home()).entryList(QStringList{QStringLiteral("*x.bmp*")},
                                     QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("x.bmp")});
}
} // namespace

// A scene whose material's texture or effect file is a pipe, a folder or a device is drawn
// without it, as when the file is missing: the run writes the first frame and ends without
// waiting on the pipe (which its watchdog would let go only long after a sound run has ended).
TEST_F(ScreenshotRunTest, ATextureOrEffectThatIsNoRegularFileIsLeftOutAsAMissingOneIs)
{
    const std::string home = m_home.path();
    moxtest::PipeWatchdog texturePipe(home + "/pipe.png", std::chrono::seconds(20));
    moxtest::PipeWatchdog effectPipe(home + "/pipe.jex", std::chrono::seconds(20));
    ASSERT_TRUE(texturePipe.Made() && effectPipe.Made());
    const std::vector<moxtest::NotRegularFile> textures = moxtest::NotRegularFiles(texturePipe, home, ".png");
    const std::vector<moxtest::NotRegularFile> effects = moxtest::NotRegularFiles(effectPipe, home, ".jex");
    ASSERT_EQ(textures.size(), 4u);
    ASSERT_EQ(effects.size(), 4u);
    std::vector<moxtest::NotRegularFile> cases{{"missing", home + "/missing"}};
    for (size_t i = 0; i < textures.size(); ++i)
        cases.push_back({textures[i].kind, textures[i].path.substr(0, textures[i].path.size() - 4)});

    for (const moxtest::NotRegularFile& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const QString scene = Home() + QStringLiteral("/scene.kiv");
        {
            CScene teapot("__teapot.kiv");
            teapot.Load();
            teapot.AddMaterial("Textured");
            teapot.SetObjectMaterial(0, 0);
            teapot.SetMaterialToUseNoEffectFileEffect(0, c.path + ".png");
            teapot.AddMaterial("Effect");
            teapot.SetMaterialToUseEffectFile(1, c.path + ".jex", "Main");
            teapot.SaveKiv(scene.toStdString());
        }
        const QString shot = Home() + QStringLiteral("/out.bmp");
        QFile::remove(shot);

        const SRun run = Run({QStringLiteral("--screenshot=out.bmp"), scene});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, 0) << run.errors.toStdString();
        const QImage image(shot);
        EXPECT_FALSE(image.isNull()) << "no first frame in " << shot.toStdString();
    }
    EXPECT_FALSE(texturePipe.Released()) << "the run waited on the texture's pipe";
    EXPECT_FALSE(effectPipe.Released()) << "the run waited on the effect's pipe";
}
