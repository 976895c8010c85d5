// A screenshot run of the real executable whose selected compiler floods its output with
// error lines for every shader: the compilers' recording fake, beside a link to the program,
// prints a file of 9,000 error lines (more than a compile run keeps of them) and
// rejects the shader.

#include "CompilerBesideProgram.h"
#include "ScreenshotRun.h"

#include "../support/QtTextPrinting.h"
#include "support/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

namespace
{
// Error lines as a flooding compiler prints them, far more than a compile run keeps.
bool WriteFlood(const QString& path, int lines)
{
    QByteArray text;
    for (int n = 0; n < lines; ++n)
        text += "ERROR: 0:" + QByteArray::number(n % 1000 + 1) + ": 'flood" + QByteArray::number(n) +
                "' : undeclared identifier\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
} // namespace

// Effect loading validates the file's two shaders, asked once for its three materials; each
// material's load is given each shader's rejection with the kept first and last lines of its
// flood, 8,001 task-list rows, which go in on the window's thread before the first frame. The
// run ends with its frame written.
TEST_F(ScreenshotRunTest, ASceneOpensAgainstACompilerThatFloodsItsOutput)
{
    const QString program = besideprogram::ProgramBesideCompiler(Home(), QString::fromLocal8Bit(MOX_PROGRAM),
                                                                  QString::fromLocal8Bit(MOX_FAKE_COMPILER));
    ASSERT_FALSE(program.isEmpty());
    const QString scene = besideprogram::WriteThreeMaterialScene(Home());
    ASSERT_FALSE(scene.isEmpty());
    const QString flood = Home() + QStringLiteral("/flood.txt");
    ASSERT_TRUE(WriteFlood(flood, 9000));

    const QString record = Home() + QStringLiteral("/record");
    moxtest::ScopedEnv recorded("MOX_FAKE_RECORD", QFile::encodeName(record));
    moxtest::ScopedEnv prints("MOX_FAKE_STDOUT", QFile::encodeName(flood));
    moxtest::ScopedEnv rejects("MOX_FAKE_EXIT", "1");
    const SRun run = Run({QStringLiteral("--screenshot=flood.bmp"), scene}, QFile::encodeName(program).constData());
    ASSERT_TRUE(run.finished) << "the run did not end";
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();

    EXPECT_EQ(moxtest::recordedCompiles(record), 2);

    const QImage image(Home() + QStringLiteral("/flood.bmp"));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 0);
    EXPECT_GT(image.height(), 0);
}
