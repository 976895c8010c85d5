#pragma once

#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>

// How many of the image's pixels lie within rounding (2 in each channel) of colour.
inline int PixelsNear(const QImage& image, QRgb colour)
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

// The view's next frame, saved to file: how many of its pixels differ from the scene's
// background by more than rounding, or -1 when it could not be saved.
inline int NonBackgroundPixels(CScenePanel* view, const QString& file)
{
    if (!view->SaveScreenshot(file))
        return -1;
    const QImage image(file);
    const MOXTVec3 bg = view->GetScene()->GetBackgroundColour();
    const QRgb background =
        qRgb(int(std::lround(bg.x * 255)), int(std::lround(bg.y * 255)), int(std::lround(bg.z * 255)));
    return image.width() * image.height() - PixelsNear(image, background);
}

// The view's next frame, saved to file: how many of its pixels are colour, or -1 when it
// could not be saved.
inline int ColourPixels(CScenePanel* view, const QString& file, QRgb colour)
{
    if (!view->SaveScreenshot(file))
        return -1;
    return PixelsNear(QImage(file), colour);
}
