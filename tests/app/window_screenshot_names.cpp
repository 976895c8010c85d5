// A screenshot run of the real program draws a scene whose effect lies in another folder with the
// effect's own shader files and texture, whatever folder the program is started in: from the
// scene's folder (which holds files of the same names, drawing magenta) and from '/', the same
// picture, drawn with the effect's own lime texture.

#include "ScreenshotRun.h"

#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdlib>

namespace
{
const char c_vertex[] = "attribute highp vec3 inVertex;\nuniform highp mat4 WVP;\n"
                        "void main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n";
const char c_sampling[] = "precision mediump float;\nuniform sampler2D Source;\n"
                          "void main() { gl_FragColor = texture2D(Source, vec2(0.5)); }\n";
const char c_decoyFragment[] = "precision mediump float;\nuniform sampler2D Source;\n"
                               "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";
const char c_effect[] = "[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n"
                        "[TEXTURES]\n\tFILE tex glow.png NEAREST-NEAREST-NONE\n[/TEXTURES]\n"
                        "[VERTEXSHADER]\n\tNAME VS\n\tFILE shaders/glow.vsh\n[/VERTEXSHADER]\n"
                        "[FRAGMENTSHADER]\n\tNAME FS\n\tFILE shaders/glow.fsh\n[/FRAGMENTSHADER]\n"
                        "[EFFECT]\n\tNAME Glow\n\tATTRIBUTE inVertex POSITION\n"
                        "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tUNIFORM Source TEXTURE0\n\tTEXTURE 0 tex\n"
                        "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";

void Write(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void WriteImage(const QString& path, QRgb colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(image.save(path, "PNG"));
}

int PixelsNear(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= 2 && std::abs(qGreen(p) - qGreen(colour)) <= 2 &&
                std::abs(qBlue(p) - qBlue(colour)) <= 2)
                ++count;
        }
    return count;
}

TEST_F(ScreenshotRunTest, AnEffectElsewhereIsDrawnAlikeFromAnyStartingFolder)
{
    const QString common = Home() + QStringLiteral("/common");
    const QString work = Home() + QStringLiteral("/work");
    Write(common + QStringLiteral("/glow.jex"), c_effect);
    Write(common + QStringLiteral("/shaders/glow.vsh"), c_vertex);
    Write(common + QStringLiteral("/shaders/glow.fsh"), c_sampling);
    WriteImage(common + QStringLiteral("/glow.png"), qRgb(0, 255, 0));
    Write(work + QStringLiteral("/shaders/glow.vsh"), c_vertex);
    Write(work + QStringLiteral("/shaders/glow.fsh"), c_decoyFragment);
    WriteImage(work + QStringLiteral("/glow.png"), qRgb(255, 0, 255));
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
        EXPECT_GT(PixelsNear(image, qRgb(0, 255, 0)), 200) << "the effect's own texture and shaders";
        EXPECT_EQ(PixelsNear(image, qRgb(255, 0, 255)), 0) << "no file beside the scene";
    }
}
} // namespace
