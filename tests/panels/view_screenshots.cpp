// Screenshots of the 3D view under Xvfb: F11 writes the first free numbered file into the
// scene's folder and says so, the image matches what the screen shows with its top row
// first, and a screenshot that cannot be read back or written is reported with its name.

#include "../support/MessageBoxAnswer.h"
#include "support/ViewFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdlib>

namespace
{
// Mean difference per channel between two images of one size.
double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

using ViewScreenshotTest = ViewFixture;

TEST_F(ViewScreenshotTest, F11WritesTheFirstFreeNumberAndShowsWhatTheScreenShows)
{
    ASSERT_TRUE(Show("__teapot.kiv"));
    // The grid and the axis helper make the frame differ between its top and its bottom.
    m_host.nav->showGrid = true;
    m_host.nav->showAxisHelper = true;
    const QString folder = QString::fromStdString(m_dir.Path());
    for (const char* taken : {"screenshot0000.bmp", "screenshot0001.bmp"})
    {
        QFile f(folder + "/" + taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    SBox box;
    whenModal(Answer(box, QMessageBox::Ok));
    Key(QEvent::KeyPress, Qt::Key_F11);
    const QString written = folder + QStringLiteral("/screenshot0002.bmp");
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.title, QStringLiteral("Screenshot Saved"));
    EXPECT_EQ(box.text, QStringLiteral("Screenshot saved as:\n\n") + written);
    ASSERT_TRUE(QFileInfo::exists(written));
    EXPECT_EQ(QFileInfo(folder + "/screenshot0000.bmp").size(), 0) << "taken names are left alone";

    const QImage shot(written);
    ASSERT_EQ(shot.size(), QSize(c_width, c_height));
    EXPECT_GT(SceneCoverage(shot), c_width * c_height / 10);

    // What the X server shows of the view, drawn with the same camera.
    m_view->update();
    const QImage screen = grabUntil(
        [&]
        {
            return m_view->windowHandle()
                ->screen()
                ->grabWindow(m_view->winId())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        },
        [&](const QImage& shown)
        { return shown.size() == shot.size() && MeanDifference(shot, shown) < 2.0; });
    if (const char* keep = std::getenv("MOX_KEEP_GRAB"))
    {
        screen.save(QString::fromLocal8Bit(keep));
        shot.save(QString::fromLocal8Bit(keep) + QStringLiteral(".shot.png"));
    }
    ASSERT_EQ(screen.size(), shot.size());
    const double same = MeanDifference(shot, screen);
    const double flipped = MeanDifference(shot.mirrored(false, true), screen);
    EXPECT_LT(same, 2.0);
    EXPECT_GT(flipped, same + 2.0) << "the first row of the file is the top of the view";
}

TEST_F(ViewScreenshotTest, AScreenshotThatCannotBeWrittenIsReportedWithItsName)
{
    ASSERT_TRUE(Show("__teapot.kiv"));
    const QString missing = QString::fromStdString(m_dir.File("gone"));
    m_host.nav->kivDirectory = missing.toStdString();

    SBox box;
    whenModal(Answer(box, QMessageBox::Ok));
    m_view->SaveScreenshot();
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.title, QStringLiteral("Screenshot Not Saved"));
    EXPECT_EQ(box.text, QStringLiteral("The screenshot could not be written to:\n\n") + missing +
                            QStringLiteral("/screenshot0000.bmp"));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(ViewScreenshotTest, AViewThatCannotDrawSavesNothingAndSaysSo)
{
    // A view that was never shown has no renderer to read a frame from.
    m_scene = std::make_unique<CScene>("__teapot.kiv");
    m_scene->Load();
    m_host.nav->kivDirectory = m_dir.Path();
    m_view = std::make_unique<CScenePanel>(m_scene.get(), m_host);

    EXPECT_FALSE(m_view->SaveScreenshot(QString::fromStdString(m_dir.File("direct.png"))));
    SBox box;
    whenModal(Answer(box, QMessageBox::Ok));
    m_view->SaveScreenshot();
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.title, QStringLiteral("Screenshot Not Saved"));
    const QString name = QString::fromStdString(m_dir.Path()) + QStringLiteral("/screenshot0000.bmp");
    EXPECT_EQ(box.text,
              QStringLiteral("The view could not be read back, so nothing was saved as:\n\n") + name);
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_dir.File("direct.png"))));
}
} // namespace
