// A screenshot run of the real executable whose selected compiler never answers: the
// program looks for its compilers beside itself, so the run starts a link to the program in a
// folder where the compilers' recording fake stands in for the compiler.

#include "ScreenshotRun.h"

#include "../support/QtTextPrinting.h"
#include "support/CompilerTestSupport.h"
#include "support/JexPieces.h"

#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <iostream>
#include <unistd.h>

namespace
{

// Links (or, across file systems, copies) a program into folder under the name given.
bool PlaceProgram(const QString& program, const QString& folder, const QString& name)
{
    const QString target = folder + QLatin1Char('/') + name;
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(program, target) &&
           QFile::setPermissions(target, QFile::permissions(program) | QFile::ExeOwner);
}

} // namespace

// The program looks for its compilers beside itself: here the selected one (the default
// index, the Tarsk compiler) never answers. Effect loading validates six shaders with it,
// three materials of two shaders each; it is asked once, killed at its time limit, and the
// scene's first frame is written with every material drawn by its own effect.
TEST_F(ScreenshotRunTest, ASceneOpensAgainstACompilerThatNeverAnswers)
{
    const QString bin = Home() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(PlaceProgram(QString::fromLocal8Bit(MOX_PROGRAM), bin, QStringLiteral("moxkalmir")));
    ASSERT_TRUE(
        PlaceProgram(QString::fromLocal8Bit(MOX_FAKE_COMPILER), bin, QStringLiteral("ESSLCompiler_Tarsk")));

    using namespace jexpieces;
    const QString effect = Home() + QStringLiteral("/green.jex");
    {
        QFile file(effect);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + c_objectVertexShader +
                    ConstantFragmentShader("FS", "0.0, 1.0, 0.0, 1.0") +
                    "[EFFECT]\n\tNAME Green\n\tATTRIBUTE inVertex POSITION\n"
                    "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n")
                       .c_str());
    }
    const QString scene = Home() + QStringLiteral("/three.kiv");
    {
        CScene source("__teapot.kiv");
        for (const char* name : {"First", "Second", "Third"})
        {
            const int material = source.AddMaterial(name);
            source.SetMaterialToUseEffectFile(static_cast<unsigned>(material), effect.toStdString(), "Green");
            for (int object = 0; object < source.NumberOfObjects(); ++object)
                source.SetObjectMaterial(object, material);
        }
        ASSERT_EQ(source.NumberOfMaterials(), 3);
        source.SaveKiv(scene.toStdString());
    }

    const QString record = Home() + QStringLiteral("/record");
    moxtest::ScopedEnv recorded("MOX_FAKE_RECORD", QFile::encodeName(record));
    moxtest::ScopedEnv hang("MOX_FAKE_HANG", "1");
    QElapsedTimer clock;
    clock.start();
    const SRun run = Run({QStringLiteral("--screenshot=hang.bmp"), scene},
                         QFile::encodeName(bin + QStringLiteral("/moxkalmir")).constData());
    std::cout << "screenshot run against a compiler that never answers: " << clock.elapsed() << " ms\n";
    ASSERT_TRUE(run.finished) << "the run did not end";
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();

    int compiles = 0;
    for (const QStringList& started : moxtest::recordedRuns(record))
        compiles += !started.isEmpty(); // a run without arguments asks the version
    EXPECT_EQ(compiles, 1);

    // The teapot in the effect's green, not the built-in effects' shading.
    const QImage image(Home() + QStringLiteral("/hang.bmp"));
    ASSERT_FALSE(image.isNull());
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            green += qGreen(p) > 240 && qRed(p) < 16 && qBlue(p) < 16;
        }
    EXPECT_GT(green, image.width() * image.height() / 50);
}
