#include "panels/ScreenshotPixels.h"

#include <QImage>

#include <cstring>
#include <vector>

namespace
{
// One row of GL's RGBA bytes into the image's pixels, in place.
void RowToPixels(uchar* row, int width)
{
    for (int x = 0; x < width; ++x)
    {
        const uchar* rgba = row + 4 * x;
        const QRgb pixel = qRgb(rgba[0], rgba[1], rgba[2]);
        std::memcpy(row + 4 * x, &pixel, sizeof pixel);
    }
}
} // namespace

void GLRowsToImage(QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    const size_t bytes = static_cast<size_t>(width) * 4u;
    std::vector<uchar> swap(bytes);
    // Row y from the bottom trades places with row y from the top.
    for (int top = 0, bottom = height - 1; top <= bottom; ++top, --bottom)
    {
        uchar* a = image.scanLine(top);
        uchar* b = image.scanLine(bottom);
        RowToPixels(a, width);
        if (a == b)
            break;
        RowToPixels(b, width);
        std::memcpy(swap.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, swap.data(), bytes);
    }
}
