// A screenshot run of the real program draws a scene whose effect lies in another folder with the
// effect's own shader files and texture, whatever folder the program is started in: from the
// scene's folder (which holds files of the same names, drawing magenta) and from '/', the same
// picture, drawn with the effect's own lime texture.

#include "GlowEffectFiles.h"
#include "ScreenshotRun.h"
#include "ViewPixels.h"

#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdlib>

namespace
{
void Write(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST_F(ScreenshotRunTest, AnEffectElsewhereIsDrawnAlikeFromAnyStartingFolder)
{
    const QString common = Home() + QStringLiteral("/common");
    const QString work = Home() + QStringLiteral("/work");
    Write(common + QStringLiteral("/glow.jex"), GlowEffect());
    Write(common + QStringLiteral("/shaders/glow.vsh"), c_vertex);
    Write(common + QStringLiteral("/shaders/glow.fsh"), c_sampling);
    WriteImage(common + QStringLiteral("/glow.png"), c_lime);
    Write(work + QStringLiteral("/shaders/glow.vsh"), c_vertex);
    Write(work + QStringLiteral("/shaders/glow.fsh"), c_decoyFragment);
    WriteImage(work + QStringLiteral("/glow.png"), c_magenta);
    const QString scene = work + QStringLiteral("/scene.kiv");
    {
        CScene builtIn("__teapot.kiv");
        builtIn.Load();
        builtIn.AddMaterial("Glow");
        builtIn.SetObjectMaterial(0, 0);
        builtIn.SetMaterialToUseEffectFile(0, (common + QStringLiteral("/glow.jex")).toStdString(), "Glow");
        builtIn.SaveKiv(scene.toStdString());
    }

    for (const QString& start : {work, QStringLiteral("/")})
    {
        SCOPED_TRACE(start.toStdString());
        const QString shot = Home() + QStringLiteral("/shot.bmp");
        QFile::remove(shot);
        const SRun run = Run({QStringLiteral("--screenshot=") + shot, scene}, MOX_PROGRAM,
                             [&start](QProcess& program, QProcessEnvironment&)
                             { program.setWorkingDirectory(start); });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, 0) << run.errors.toStdString();
        const QImage image(shot);
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(PixelsNear(image, c_lime), 200) << "the effect's own texture and shaders";
        EXPECT_EQ(PixelsNear(image, c_magenta), 0) << "no file beside the scene";
    }
}
// The scene given through a link to its file in another folder (deep/X/lk.kiv ->
// ../../work/scene.kiv): the names lead from work/, where the file lies, not from deep/X, beside
// which a whole decoy effect lies where "../common" would lead from there.
TEST_F(ScreenshotRunTest, ASceneGivenThroughALinkToItsFileIsDrawnWithItsOwnEffect)
{
    const QString common = Home() + QStringLiteral("/common");
    const QString decoys = Home() + QStringLiteral("/deep/common");
    for (const QString& folder : {common, decoys})
    {
        const bool decoy = folder == decoys;
        Write(folder + QStringLiteral("/glow.jex"), GlowEffect());
        Write(folder + QStringLiteral("/shaders/glow.vsh"), c_vertex);
        Write(folder + QStringLiteral("/shaders/glow.fsh"), decoy ? c_decoyFragment : c_sampling);
        WriteImage(folder + QStringLiteral("/glow.png"), decoy ? c_magenta : c_lime);
    }
    const QString scene = Home() + QStringLiteral("/work/scene.kiv");
    ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("/work")));
    ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("/deep/X")));
    {
        CScene builtIn("__teapot.kiv");
        builtIn.Load();
        builtIn.AddMaterial("Glow");
        builtIn.SetObjectMaterial(0, 0);
        builtIn.SetMaterialToUseEffectFile(0, (common + QStringLiteral("/glow.jex")).toStdString(), "Glow");
        builtIn.SaveKiv(scene.toStdString());
    }
    const QString link = Home() + QStringLiteral("/deep/X/lk.kiv");
    ASSERT_TRUE(QFile::link(QStringLiteral("../../work/scene.kiv"), link));

    const QString shot = Home() + QStringLiteral("/shot.bmp");
    const SRun run = Run({QStringLiteral("--screenshot=") + shot, QStringLiteral("lk.kiv")}, MOX_PROGRAM,
                         [this](QProcess& program, QProcessEnvironment&)
                         { program.setWorkingDirectory(Home() + QStringLiteral("/deep/X")); });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(PixelsNear(image, c_lime), 200) << "the effect the file names from its own folder";
    EXPECT_EQ(PixelsNear(image, c_magenta), 0) << "no file from the link's folder";
}
} // namespace
