// A screenshot run of the real executable whose selected compiler never answers: the
// program looks for its compilers beside itself, so the run starts a link to the program in a
// folder where the compilers' recording fake stands in for the compiler.

#include "CompilerBesideProgram.h"
#include "ScreenshotRun.h"

#include "../support/QtTextPrinting.h"
#include "support/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <iostream>

// The program looks for its compilers beside itself: here the selected one (the default
// index, the Tarsk compiler) never answers. Effect loading validates six shaders with it,
// three materials of two shaders each; it is asked once, killed at its time limit, and the
// scene's first frame is written with every material drawn by its own effect.
TEST_F(ScreenshotRunTest, ASceneOpensAgainstACompilerThatNeverAnswers)
{
    const QString program = besideprogram::ProgramBesideCompiler(Home(), QString::fromLocal8Bit(MOX_PROGRAM),
                                                                  QString::fromLocal8Bit(MOX_FAKE_COMPILER));
    ASSERT_FALSE(program.isEmpty());
    const QString scene = besideprogram::WriteThreeMaterialScene(Home());
    ASSERT_FALSE(scene.isEmpty());

    const QString record = Home() + QStringLiteral("/record");
    moxtest::ScopedEnv recorded("MOX_FAKE_RECORD", QFile::encodeName(record));
    moxtest::ScopedEnv hang("MOX_FAKE_HANG", "1");
    QElapsedTimer clock;
    clock.start();
    const SRun run = Run({QStringLiteral("--screenshot=hang.bmp"), scene},
                         QFile::encodeName(program).constData());
    std::cout << "screenshot run against a compiler that never answers: " << clock.elapsed() << " ms\n";
    ASSERT_TRUE(run.finished) << "the run did not end";
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();

    EXPECT_EQ(moxtest::recordedCompiles(record), 1);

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
