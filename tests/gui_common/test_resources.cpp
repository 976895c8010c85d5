// The images of the shared resource bundle are real images of the sizes the widgets expect.
#include "GuiFixture.h"

#include "gui_common/CommonGUIResources.h"

#include <QtGui/QImage>

namespace
{
// Loads images from the shared bundle through Qt's resource system and checks their size,
// transparency and contents. Each test calls MOXRegisterCommonGUIResources before it opens a ":/"
// path, then passes the decoded pixels to hasShapeOnTransparency. A QImage that cannot be loaded
// is null instead of raising an error, so missing files show up in the assertions.
class ResourcesTest : public GuiFixture
{
};

// Whether the image has at least one fully transparent and one clearly visible pixel.
bool hasShapeOnTransparency(const QImage& image)
{
    bool clear = false, opaque = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            // Alpha from 1 to 200 counts for neither flag, so a faint smear is no shape. A null
            // image has no pixels and gives false.
            int a = qAlpha(image.pixel(x, y));
            clear = clear || a == 0;
            opaque = opaque || a > 200;
        }
    return clear && opaque;
}
} // namespace

TEST_F(ResourcesTest, LoaderStripHasTwelveDifferentFrames)
{
    MOXRegisterCommonGUIResources();
    QImage strip(":/CommonGUIElements/loader.png");
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.size(), QSize(576, 48));
    EXPECT_TRUE(strip.hasAlphaChannel());
    QList<QImage> frames;
    for (int i = 0; i < 12; ++i)
    {
        // Frame i starts at x = i * 48, so the last one covers 528 to 575 of the 576 pixels.
        frames << strip.copy(i * 48, 0, 48, 48);
        EXPECT_TRUE(hasShapeOnTransparency(frames.last())) << "frame " << i;
    }
    // The modulo compares frame 11 with frame 0, where the animation wraps. Only neighbours are
    // compared.
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(frames[i], frames[(i + 1) % 12]) << "frame " << i;
}

TEST_F(ResourcesTest, IconsOfTheBundleExist)
{
    MOXRegisterCommonGUIResources();
    QImage feedback(":/CommonGUIElements/Feedback_24.png");
    EXPECT_EQ(feedback.size(), QSize(24, 24));
    const char* icons[] = {
        "checkbox_checked",
        "checkbox_checked_pressed",
        "checkbox_checked_disabled",
        "checkbox_unchecked",
        "checkbox_unchecked_pressed",
        "checkbox_unchecked_disabled",
        "checkbox_indeterminate",
        "checkbox_indeterminate_pressed",
        "checkbox_indeterminate_disabled",
        "radiobutton_checked",
        "radiobutton_checked_pressed",
        "radiobutton_checked_disabled",
        "radiobutton_unchecked",
        "radiobutton_unchecked_pressed",
        "radiobutton_unchecked_disabled",
        "close",
        "undock",
        "vline",
        "branch_more",
        "branch_end",
        "branch_closed",
        "branch_open",
    };
    for (const char* name : icons)
    {
        // The names carry no suffix, so QImage has to recognise the format from the file's
        // content.
        QImage icon(QString(":/CommonGUIElements/darkTheme_icon_") + name);
        EXPECT_FALSE(icon.isNull()) << name;
        EXPECT_TRUE(hasShapeOnTransparency(icon)) << name;
    }
}
