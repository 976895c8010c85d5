// The frame GL reads back (RGBA bytes, bottom row first) becomes the screenshot image's own
// pixels (top row first, opaque) in the image's memory.

#include "panels/ScreenshotPixels.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

namespace
{
// The byte pattern GL writes for pixel (x, y) counted from the bottom: r, g, b, a.
void GLBytes(uchar* out, int x, int yFromBottom)
{
    out[0] = static_cast<uchar>(10 * x + yFromBottom);
    out[1] = static_cast<uchar>(100 + yFromBottom);
    out[2] = static_cast<uchar>(200 + x);
    out[3] = static_cast<uchar>(x == 0 ? 0 : 77); // whatever the frame's alpha
}

TEST(ScreenshotPixels, GLRowsBecomeTheImageTopDownAndOpaque)
{
    for (const QSize size : {QSize(3, 1), QSize(2, 2), QSize(3, 3), QSize(1, 4), QSize(5, 7)})
    {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        QImage image(size, QImage::Format_RGB32);
        ASSERT_EQ(image.bytesPerLine(), 4 * size.width());
        uchar* bytes = image.bits();
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                GLBytes(bytes + 4 * (y * size.width() + x), x, y);
        const uchar* before = image.constBits();

        GLRowsToImage(image);

        EXPECT_EQ(image.constBits(), before) << "converted in place";
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        for (int row = 0; row < size.height(); ++row)
            for (int x = 0; x < size.width(); ++x)
            {
                uchar gl[4];
                GLBytes(gl, x, size.height() - 1 - row);
                EXPECT_EQ(image.pixel(x, row), qRgb(gl[0], gl[1], gl[2])) << x << "," << row;
            }
    }
}
} // namespace
