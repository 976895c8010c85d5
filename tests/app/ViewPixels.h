#pragma once

#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>

// The view's next frame, saved to file: how many of its pixels differ from the scene's
// background by more than rounding, or -1 when it could not be saved.
inline int NonBackgroundPixels(CScenePanel* view, const QString& file)
{
    if (!view->SaveScreenshot(file))
        return -1;
    const QImage image(file);
    const MOXTVec3 bg = view->GetScene()->GetBackgroundColour();
    const int r = int(std::lround(bg.x * 255)), g = int(std::lround(bg.y * 255)), b = int(std::lround(bg.z * 255));
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - r) > 2 || std::abs(qGreen(p) - g) > 2 || std::abs(qBlue(p) - b) > 2)
                ++count;
        }
    return count;
}
