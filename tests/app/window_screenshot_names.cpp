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
} // namespace
