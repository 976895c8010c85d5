/*
 * Draws the view once more and stores that frame as an image file. Both SaveScreenshot forms go
 * through WriteScreenshot, which checks the view, draws, reads the pixels back and writes the
 * file, in that order. The form without a name picks a numbered one and reports the outcome in a
 * message box; the other returns only success or failure.
 */
#include "panels/CScenePanel.h"

#include "engine/CRenderPassManager.h"
#include "engine/IEngineHost.h"
#include "gui_common/WholeFileWrite.h"
#include "panels/ScreenshotPixels.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>

namespace
{
constexpr int c_screenshotNumbers = 10000;
} // namespace

// Takes the lowest free number, so gaps are filled: with 0000 and 0002 present the result ends in
// 0001. Once all numbers are taken, the name without a number is returned.
QString CScenePanel::NextScreenshotName(const QString& folder)
{
    const QString base = folder + QDir::separator() + QStringLiteral("screenshot");
    for (int n = 0; n < c_screenshotNumbers; ++n)
    {
        // Pads to four digits, so 7 gives screenshot0007.bmp. The arg() call applies to the
        // literal alone, so a percent sign in the folder is left as it is.
        const QString name = base + QStringLiteral("%1.bmp").arg(n, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
    return base + QStringLiteral(".bmp");
}

CScenePanel::EScreenshotResult CScenePanel::WriteScreenshot(const QString& file, QString& error)
{
    if (!m_rendererReady || width() <= 0 || height() <= 0)
        return EScreenshotResult::eNoFrame;
    makeCurrent();
    // The image below is sized from m_width and m_height, so they are compared with the widget's
    // size before drawing.
    if (m_width != static_cast<unsigned>(width()) || m_height != static_cast<unsigned>(height()))
        resizeGL(width(), height());
    // The frame is drawn anew and read from the buffer it was just drawn into.
    m_drawingScreenshot = true;
    paintGL();
    m_drawingScreenshot = false;
    glFinish();

    const int w = static_cast<int>(m_width);
    const int h = static_cast<int>(m_height);
    // GL reads the frame straight into the image, whose rows it fills end to end.
    QImage image(w, h, QImage::Format_RGB32);
    // A failed allocation gives a null image. Four bytes a pixel without padding makes a 640 wide
    // row 2560 bytes.
    if (image.isNull() || image.bytesPerLine() != w * 4)
        return EScreenshotResult::eNoFrame;
    // GL leaves whatever lies outside its drawable as it was: that part stays black.
    image.fill(0);
    if (!m_renderPassManager->GetScreenshotData(image.bits(), w, h))
        return EScreenshotResult::eNoFrame;
    GLRowsToImage(image);
    return WholeFileWrite::WriteImage(file, image, error) ? EScreenshotResult::eWritten
                                                          : EScreenshotResult::eNotWritten;
}

bool CScenePanel::SaveScreenshot(const QString& file)
{
    QString error;
    return WriteScreenshot(file, error) == EScreenshotResult::eWritten;
}

void CScenePanel::SaveScreenshot()
{
    const QString folder =
        m_settings ? QString::fromStdString(m_settings->GetKivDirectory()) : QDir::currentPath();
    const QString name = NextScreenshotName(folder);
    QString error;
    switch (WriteScreenshot(name, error))
    {
    case EScreenshotResult::eWritten:
        QMessageBox::information(nullptr, QStringLiteral("Screenshot Saved"),
                                 QStringLiteral("Screenshot saved as:\n\n") + name, QMessageBox::Ok);
        break;
    case EScreenshotResult::eNoFrame:
        QMessageBox::warning(nullptr, QStringLiteral("Screenshot Not Saved"),
                             QStringLiteral("The view could not be read back, so nothing was saved as:\n\n") +
                                 name,
                             QMessageBox::Ok);
        break;
    case EScreenshotResult::eNotWritten:
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Screenshot Not Saved"),
                        QStringLiteral("The screenshot could not be written to:\n\n") + name,
                        QMessageBox::Ok);
        // The reason from WriteImage goes in as informative text, which the static warning() call
        // has no parameter for.
        box.setInformativeText(error);
        box.exec();
        break;
    }
    }
}
