// The colour button, the animated label and spinner, and the clickable label.
#include "GuiFixture.h"

#include "gui_common/AnimatedLabel.h"
#include "gui_common/ClickableLabel.h"
#include "gui_common/ColourSelectButton.h"
#include "gui_common/LoadingSpinner.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>

namespace
{
// Each frame of a test sheet has its own plain colour, so one pixel tells which frame a label
// shows. The tests advance frames by hand with tick() instead of waiting for a timer.
class WidgetsTest : public GuiFixture
{
protected:
    // A sheet of `count` frames of `size` pixels, `perRow` to a row, frame i filled with frameColour(i).
    static QPixmap sheet(int size, int count, int perRow)
    {
        // Rounds up so that a partly filled last row fits: 12 frames, 5 to a row, give (12 + 4) /
        // 5 = 3 rows, the last holding two frames.
        const int rows = (count + perRow - 1) / perRow;
        QImage image(size * perRow, size * rows, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Frames run left to right, then down: with 5 to a row and 16 pixels a frame, frame 7 sits
        // in column 2 of row 1, at (32, 16).
        for (int i = 0; i < count; ++i)
            painter.fillRect((i % perRow) * size, (i / perRow) * size, size, size, frameColour(i));
        painter.end();
        return QPixmap::fromImage(image);
    }

    // Red alone tells the frames apart, rising by 20 each time. It reaches 250 at i = 12, and 13
    // would pass 255, so sheets can have at most 13 frames.
    static QColor frameColour(int i) { return QColor(10 + i * 20, 240 - i * 15, (i * 70) % 256); }

    // The frame the label shows after it has been painted, by its colour (-1 for none).
    static int shownFrame(QLabel& label, int count)
    {
        // Grabbing renders the widget, so a frame change still waiting for a paint is in the
        // pixmap before it is read.
        label.grab();
        const QPixmap pixmap = label.pixmap(Qt::ReturnByValue);
        if (pixmap.isNull())
            return -1;
        // The centre pixel is enough, as a frame is one flat colour. A colour that matches no
        // frame also gives -1.
        QColor c = pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
        for (int i = 0; i < count; ++i)
            if (c == frameColour(i))
                return i;
        return -1;
    }

    // Calls the slot by name, and directly, so the frame has advanced by the time this returns.
    static void tick(AnimatedLabel& label, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QMetaObject::invokeMethod(&label, "onUpdate", Qt::DirectConnection);
    }

    // A label without a timer counts as not running.
    static bool running(QObject& label)
    {
        QTimer* timer = label.findChild<QTimer*>();
        return timer && timer->isActive();
    }
};
} // namespace

TEST_F(WidgetsTest, SetColourEmitsOnlyColourChanged)
{
    ColourSelectButton button(QColor(Qt::red));
    EXPECT_EQ(button.GetColour(), QColor(Qt::red));
    QSignalSpy changed(&button, &ColourSelectButton::ColourChanged);
    QSignalSpy user(&button, &ColourSelectButton::UserColourChanged);
    // A change made by code emits ColourChanged alone; UserColourChanged is kept for a colour
    // picked in the dialog.
    button.SetColour(QColor(0, 128, 255));
    EXPECT_EQ(button.GetColour(), QColor(0, 128, 255));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(user.count(), 0);
    ColourSelectButton transparent;
    EXPECT_EQ(transparent.GetColour(), QColor(Qt::transparent));
}

TEST_F(WidgetsTest, ColourDialogAcceptedOrCancelled)
{
    ColourSelectButton button(QColor(Qt::red));
    QSignalSpy changed(&button, &ColourSelectButton::ColourChanged);
    QSignalSpy user(&button, &ColourSelectButton::UserColourChanged);

    // The watcher is set before the click because click() does not return until the dialog is
    // closed.
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    button.click();
    EXPECT_EQ(button.GetColour(), QColor(Qt::red));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(user.count(), 0);

    // The second round picks the colour the button already has, and both signals must still fire,
    // bringing each count to 2.
    for (int round = 0; round < 2; ++round)
    {
        whenModal(
            [](QWidget* w)
            {
                auto* dialog = qobject_cast<QColorDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                dialog->setCurrentColor(QColor(10, 200, 30));
                dialog->accept();
            });
        button.click();
        EXPECT_EQ(button.GetColour(), QColor(10, 200, 30));
        EXPECT_EQ(changed.count(), round + 1);
        EXPECT_EQ(user.count(), round + 1);
    }
}

TEST_F(WidgetsTest, ColourButtonPaintsItsColourInside)
{
    ColourSelectButton button(QColor(200, 20, 40));
    button.resize(60, 30);
    QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(30, 15), QColor(200, 20, 40));
    // Near the corner the button's own frame must still show, so the colour may not fill the whole
    // widget.
    EXPECT_NE(image.pixelColor(2, 2), QColor(200, 20, 40));
}

TEST_F(WidgetsTest, ForwardAnimationWrapsAfterTheLastFrame)
{
    // With rows of 5, 5 and 2 frames, the run has to step down to a new row twice.
    AnimatedLabel label(sheet(16, 12, 5), 16, 12, 1000);
    EXPECT_EQ(shownFrame(label, 12), 0);
    for (int i = 1; i < 12; ++i)
    {
        tick(label);
        EXPECT_EQ(shownFrame(label, 12), i);
    }
    tick(label);
    EXPECT_EQ(shownFrame(label, 12), 0);
}

TEST_F(WidgetsTest, BackwardAnimationWrapsToTheLastFrame)
{
    AnimatedLabel label(sheet(8, 6, 6), 8, 6, 1000);
    label.setDirection(AnimatedLabel::eBackward);
    // Going backward from frame 0, the first tick already wraps to frame 5.
    tick(label);
    EXPECT_EQ(shownFrame(label, 6), 5);
    tick(label);
    EXPECT_EQ(shownFrame(label, 6), 4);
}

TEST_F(WidgetsTest, NonLoopingAnimationStopsAtItsFirstWrap)
{
    AnimatedLabel label(sheet(8, 4, 4), 8, 4, 1000);
    label.setLoop(false);
    label.start();
    ASSERT_TRUE(running(label));
    // Ticks 1 to 3 show frames 1 to 3; the fourth wraps to frame 0 and stops the timer.
    tick(label, 3);
    EXPECT_TRUE(running(label));
    tick(label);
    EXPECT_FALSE(running(label));
    EXPECT_EQ(shownFrame(label, 4), 0);
    // The tick count is never reset: a second run ends at the next wrap.
    label.start();
    tick(label, 3);
    EXPECT_TRUE(running(label));
    tick(label);
    EXPECT_FALSE(running(label));

    AnimatedLabel backward(sheet(8, 4, 4), 8, 4, 1000);
    backward.setLoop(false);
    backward.setDirection(AnimatedLabel::eBackward);
    backward.start();
    // The opening step from frame 0 to 3 does not count as the end. The frames go 3, 2, 1, 0 and
    // then 3 again, and that fifth tick stops the label.
    tick(backward);
    EXPECT_TRUE(running(backward));
    tick(backward, 3);
    EXPECT_TRUE(running(backward));
    tick(backward);
    EXPECT_FALSE(running(backward));
    EXPECT_EQ(shownFrame(backward, 4), 3);
}

TEST_F(WidgetsTest, SheetsWithoutAWholeFrameAnimateNothing)
{
    struct Case
    {
        unsigned frameSize;
        unsigned count;
    } cases[] = {{0, 12}, {64, 12}, {16, 0}};
    for (const Case& c : cases)
    {
        AnimatedLabel label(sheet(16, 4, 4), c.frameSize, c.count, 10);
        tick(label, 5);
        label.start();
        label.repaint();
        EXPECT_EQ(shownFrame(label, 4), -1) << c.frameSize << " " << c.count;
    }
    // More frames asked for than the sheet holds: only the sheet's frames play.
    AnimatedLabel label(sheet(16, 4, 4), 16, 9, 10);
    // Nine frames are asked for but four exist, so the fourth tick is back at frame 0 and not on
    // an empty place.
    tick(label, 4);
    EXPECT_EQ(shownFrame(label, 4), 0);
}

TEST_F(WidgetsTest, VisibleLabelDoesNotRepaintWithoutEnd)
{
    AnimatedLabel label(sheet(16, 4, 4), 16, 4, 1000);
    label.show();
    // Lets the paints caused by showing the label pass before counting begins.
    QTest::qWait(50);
    tick(label);
    int paints = 0;
    // Counts paint events and returns false, so that the label still receives them.
    struct Counter : QObject
    {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override
        {
            *count += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    counter.count = &paints;
    label.installEventFilter(&counter);
    QTest::qWait(300);
    label.removeEventFilter(&counter);
    // One tick may need a few paints. If painting set off another paint each time, 300 ms would
    // bring far more than three.
    EXPECT_LE(paints, 3);
    EXPECT_EQ(shownFrame(label, 4), 1);
}

TEST_F(WidgetsTest, SpriteSizeSetsTheFramesPixelRatio)
{
    AnimatedLabel label(sheet(48, 2, 2), 48, 2, 1000);
    label.setSpriteSize(24);
    // A 48-pixel frame shown at size 24 gives a ratio of 48 / 24 = 2.
    EXPECT_DOUBLE_EQ(label.pixmap(Qt::ReturnByValue).devicePixelRatio(), 2.0);
    // Zero cannot be a divisor, so it is ignored and the earlier ratio stays.
    label.setSpriteSize(0);
    EXPECT_DOUBLE_EQ(label.pixmap(Qt::ReturnByValue).devicePixelRatio(), 2.0);
}

TEST_F(WidgetsTest, SpinnerShowsOnlyWhileRunning)
{
    QWidget parent;
    parent.show();
    LoadingSpinner spinner(&parent);
    // The parent is already on screen, so the spinner must be hiding itself until start().
    EXPECT_FALSE(spinner.isVisible());
    EXPECT_EQ(spinner.pixmap(Qt::ReturnByValue).size(), QSize(48, 48));
    spinner.start();
    EXPECT_TRUE(spinner.isVisible());
    EXPECT_TRUE(running(spinner));
    QTimer* timer = spinner.findChild<QTimer*>();
    EXPECT_EQ(timer->interval(), 50);
    spinner.stop();
    EXPECT_FALSE(spinner.isVisible());
    EXPECT_FALSE(running(spinner));

    // A spinner that is not looping hides itself when it stops at its wrap.
    spinner.setLoop(false);
    spinner.start();
    // Twelve ticks reach the wrap. No event loop runs in between, so the timer cannot add ticks of
    // its own.
    tick(spinner, 12);
    EXPECT_FALSE(spinner.isVisible());
}

TEST_F(WidgetsTest, SpinnerFromAFile)
{
    const QString path = home() + "/strip.png";
    // PNG is lossless, so the frame colours still match exactly after loading.
    ASSERT_TRUE(sheet(10, 3, 3).save(path));
    LoadingSpinner spinner(nullptr, path.toUtf8().constData(), 10, 3);
    EXPECT_FALSE(spinner.isVisible());
    EXPECT_EQ(shownFrame(spinner, 3), 0);
    tick(spinner, 2);
    EXPECT_EQ(shownFrame(spinner, 3), 2);
    // A missing file with a negative frame size, and then a null name, must leave a spinner that
    // can be ticked without crashing; there is no frame to check.
    LoadingSpinner broken(nullptr, "/no/such/file.png", -5, 12);
    tick(broken, 3);
    LoadingSpinner nullName(nullptr, nullptr, 10, 3);
    tick(nullName, 3);
}

TEST_F(WidgetsTest, ClickableLabelReportsLeftClicksOnly)
{
    ClickableLabel label("click me");
    label.resize(80, 20);
    label.show();
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    QSignalSpy doubled(&label, &ClickableLabel::doubleClicked);
    QTest::mouseClick(&label, Qt::LeftButton);
    QTest::mouseClick(&label, Qt::RightButton);
    // Checked before the double clicks, because those also send ordinary presses that could raise
    // this count.
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseDClick(&label, Qt::LeftButton);
    QTest::mouseDClick(&label, Qt::RightButton);
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_EQ(label.text(), QString("click me"));
}
