// The numbered screenshot names: the first free one of screenshot0000.bmp to
// screenshot9999.bmp, and screenshot.bmp once all are taken.

#include "panels/CScenePanel.h"

#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace
{
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(ScreenshotNames, TheFirstFreeNumberIsTaken)
{
    scenefixture::TempDir dir;
    const QString folder = QString::fromStdString(dir.Path());
    const QString base = folder + QDir::separator() + QStringLiteral("screenshot");
    EXPECT_EQ(CScenePanel::NextScreenshotName(folder), base + QStringLiteral("0000.bmp"));

    Touch(base + QStringLiteral("0000.bmp"));
    Touch(base + QStringLiteral("0001.bmp"));
    Touch(base + QStringLiteral("0003.bmp"));
    EXPECT_EQ(CScenePanel::NextScreenshotName(folder), base + QStringLiteral("0002.bmp"));

    // A folder in the way is skipped too: the image could not be written there.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("0002.bmp")));
    EXPECT_EQ(CScenePanel::NextScreenshotName(folder), base + QStringLiteral("0004.bmp"));
}

TEST(ScreenshotNames, WithEveryNumberTakenTheUnnumberedNameIsUsed)
{
    scenefixture::TempDir dir;
    const QString folder = QString::fromStdString(dir.Path());
    const QString base = folder + QDir::separator() + QStringLiteral("screenshot");
    for (int n = 0; n < 9999; ++n)
        Touch(base + QStringLiteral("%1.bmp").arg(n, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(CScenePanel::NextScreenshotName(folder), base + QStringLiteral("9999.bmp"));
    Touch(base + QStringLiteral("9999.bmp"));
    EXPECT_EQ(CScenePanel::NextScreenshotName(folder), base + QStringLiteral(".bmp"));
}
} // namespace
