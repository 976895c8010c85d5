/*
 * Takes pictures off the primary screen, joins several into one strip and writes the result as
 * PNG. A failed grab travels on as a null image instead of an error, and SaveShot is where it
 * finally turns into a false return.
 */
#include "ShotImages.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>

QImage GrabScreen(const QRect& rect)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    // Window id 0 stands for the whole screen, so rect is taken relative to the screen and not to
    // a window.
    return screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

QImage GrabWidget(const QWidget* widget)
{
    // The screen, not the widget's own rendering: a GL view draws only there.
    return GrabScreen(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

QImage Arrange(const std::vector<QImage>& images, Qt::Orientation orientation, int gap, QRgb gapColour)
{
    const bool across = orientation == Qt::Horizontal;
    int along = 0;
    int breadth = 0;
    for (const QImage& image : images)
    {
        along += across ? image.width() : image.height();
        breadth = std::max(breadth, across ? image.height() : image.width());
    }
    // Gaps lie only between images: three tiles 240 wide with a gap of 4 give 720 + 8 = 728. The
    // max keeps an empty list from subtracting a gap.
    along += gap * std::max(0, int(images.size()) - 1);
    // At least 1x1, because a painter cannot work on a null image.
    QImage out(std::max(across ? along : breadth, 1), std::max(across ? breadth : along, 1),
               QImage::Format_RGB32);
    out.fill(gapColour);
    QPainter painter(&out);
    int at = 0;
    for (const QImage& image : images)
    {
        painter.drawImage(across ? QPoint(at, 0) : QPoint(0, at), image);
        at += (across ? image.width() : image.height()) + gap;
    }
    return out;
}

bool SaveShot(const QImage& image, const QString& folder, const QString& name, int maxWidth)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    // Only ever shrinks, keeping the aspect ratio; a narrower image keeps its size.
    if (out.width() > maxWidth)
        out = out.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    const QString path = folder + QLatin1Char('/') + name;
    // Quality 0 is the PNG writer's strongest (lossless) compression.
    if (out.isNull() || !out.save(path, "PNG", 0))
    {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d %lld bytes\n", qPrintable(name), out.width(), out.height(),
                static_cast<long long>(QFileInfo(path).size()));
    std::fflush(stdout);
    return true;
}
