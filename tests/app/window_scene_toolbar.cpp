// The scene toolbar's frame slider, frame box and sensitivity pop-up in the real main window
// under Xvfb, on small animated scenes: whatever road changes the frame (a click in the slider's
// groove, its keys and wheel, a typed frame, playback, Reload, Close), the scene is at the frame
// the slider and the box show, and they offer only the frames the scene has; Escape in the
// sensitivity pop-up puts back the sensitivity it opened with.

#include "WindowTestSupport.h"
#include "support/scene_fixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "prefs/MOXPreferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <string>

namespace
{
class WindowSceneToolbarTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_slider = m_window->findChild<QSlider*>(QStringLiteral("FrameScrubber"));
        m_box = m_window->findChild<QSpinBox*>(QStringLiteral("FrameScrubberBox"));
        ASSERT_NE(m_slider, nullptr);
        ASSERT_NE(m_box, nullptr);
    }
    void TearDown() override
    {
        stopModalWatchers();
        Data()->SetPlay(false);
        Data()->SetMouseSensitivity(1.0);
        Controller()->OnChangeAnimationOptions(0);
        CloseSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    static KalmirController* Controller() { return KalmirController::GetController(); }
    static std::shared_ptr<CKalmirData> Data() { return Controller()->GetKalmirData(); }
    CScene* Scene() const { return Controller()->GetScene(); }

    // Opens a scene of frames animation frames, written below the test's HOME.
    // fps, where not 0, is the scene's frame rate.
    void OpenAnimated(uint32_t frames, uint32_t fps = 0)
    {
        scenefixture::SceneRecord record(1, 1, 0, 0, 0);
        record.scene.numFrames = frames;
        if (fps)
            record.scene.fps = fps;
        const QString path = home() + QStringLiteral("/animated%1.kiv").arg(frames);
        ASSERT_TRUE(record.Write(path.toStdString()));
        Controller()->OnOpenFile(path);
        ASSERT_NE(Scene(), nullptr);
        ASSERT_FLOAT_EQ(Scene()->GetTotalFrames(), static_cast<float>(frames));
    }

    // The slider and the box show the frame the scene is at.
    void ExpectShowsTheScenesFrame(const std::string& when)
    {
        ASSERT_NE(Scene(), nullptr) << when;
        const float frame = Scene()->GetCurrentFrame();
        EXPECT_EQ(m_slider->value(), static_cast<int>(std::trunc(frame))) << when << ": the slider";
        EXPECT_EQ(m_box->value(), static_cast<int>(std::trunc(frame))) << when << ": the box";
        EXPECT_EQ(m_box->text(), QString::number(m_box->value())) << when << ": the box's text";
    }

    // Types text over the box's own and leaves it with Tab, as a person does.
    void TypeFrame(const QString& text)
    {
        m_box->setFocus();
        m_box->selectAll();
        QTest::keyClicks(m_box, text);
        QTest::keyClick(m_box, Qt::Key_Tab);
    }

    QSlider* m_slider = nullptr;
    QSpinBox* m_box = nullptr;
};

void Wheel(QWidget* widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Every way a person moves the slider sets the scene's frame, marks the scene changed as a typed
// frame does, and the box follows.
TEST_F(WindowSceneToolbarTest, EveryRoadOfTheSliderSetsTheScenesFrame)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimated(50));
    const struct
    {
        const char* what;
        std::function<void(QSlider*)> move;
        int frame; // -1: any other frame than the starting 20
    } roads[] = {
        {"End", [](QSlider* s) { QTest::keyClick(s, Qt::Key_End); }, 49},
        {"Home", [](QSlider* s) { QTest::keyClick(s, Qt::Key_Home); }, 0},
        {"Page Up", [](QSlider* s) { QTest::keyClick(s, Qt::Key_PageUp); }, 30},
        {"Page Down", [](QSlider* s) { QTest::keyClick(s, Qt::Key_PageDown); }, 10},
        {"Right", [](QSlider* s) { QTest::keyClick(s, Qt::Key_Right); }, 21},
        {"Left", [](QSlider* s) { QTest::keyClick(s, Qt::Key_Left); }, 19},
        {"a click in the groove near its end",
         [](QSlider* s) { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 3, s->height() / 2)); }, -1},
        {"the wheel", [](QSlider* s) { Wheel(s, 1); }, -1},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.what);
        TypeFrame(QStringLiteral("20"));
        ASSERT_FLOAT_EQ(Scene()->GetCurrentFrame(), 20.0f);
        Scene()->RestoreModified(false);

        road.move(m_slider);
        if (road.frame >= 0)
            EXPECT_EQ(m_slider->value(), road.frame);
        else
            EXPECT_NE(m_slider->value(), 20);
        EXPECT_FLOAT_EQ(Scene()->GetCurrentFrame(), static_cast<float>(m_slider->value()));
        ExpectShowsTheScenesFrame(road.what);
        EXPECT_TRUE(Scene()->GetModified()) << "a frame chosen on the slider counts as one typed";
    }
}

// A frame the controller tells is only shown: the slider and the box do not pass it back to the
// scene as a second change of frame; a person's change there sets it.
TEST_F(WindowSceneToolbarTest, AToldFrameIsShownAndAChosenOneSetsTheScene)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimated(50));
    ASSERT_FALSE(Scene()->GetModified());
    emit Controller()->CurrentFrameChanged(3);
    EXPECT_EQ(m_slider->value(), 3);
    EXPECT_EQ(m_box->value(), 3);
    EXPECT_FALSE(Scene()->GetModified()) << "the told frame came back to the scene";

    m_box->setValue(2);
    EXPECT_FLOAT_EQ(Scene()->GetCurrentFrame(), 2.0f);
    ExpectShowsTheScenesFrame("a frame set in the box");
    EXPECT_TRUE(Scene()->GetModified());
}

// An n-frame scene offers its frames 0 to n - 1, and the last of them, typed, is where the scene
// goes; a number past them is not taken.
TEST_F(WindowSceneToolbarTest, TheControlsOfferTheScenesFramesAndTheLastOneTypedIsWhereItGoes)
{
    for (const uint32_t frames : {50u, 2u, 1u})
    {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        ASSERT_NO_FATAL_FAILURE(OpenAnimated(frames));
        const int last = static_cast<int>(frames) - 1;
        EXPECT_EQ(m_slider->minimum(), 0);
        EXPECT_EQ(m_box->minimum(), 0);
        EXPECT_EQ(m_slider->maximum(), last);
        EXPECT_EQ(m_box->maximum(), last);
        ExpectShowsTheScenesFrame("opened");

        TypeFrame(QString::number(last));
        EXPECT_FLOAT_EQ(Scene()->GetCurrentFrame(), static_cast<float>(last));
        ExpectShowsTheScenesFrame("the last frame typed");

        TypeFrame(QString::number(frames));
        ExpectShowsTheScenesFrame("a frame past the last typed");
        EXPECT_LE(m_box->value(), last);
        CloseSceneUnsaved();
    }
}

// The last frame typed in Ping-Pong is where playback turns back from; every step shows where the
// scene is. Reload and Close show frame 0 with the scene.
TEST_F(WindowSceneToolbarTest, PlaybackReloadAndCloseShowTheScenesFrame)
{
    // One frame a second: however long a loaded machine holds a step back, playback cannot run
    // down the 49 frames and turn back up between two looks.
    ASSERT_NO_FATAL_FAILURE(OpenAnimated(50, 1));
    auto* modes = m_window->findChild<QComboBox*>(QStringLiteral("AnimationControlComboBox"));
    ASSERT_NE(modes, nullptr);
    modes->setCurrentText(QStringLiteral("Ping-Pong"));
    TypeFrame(QStringLiteral("49"));
    ASSERT_FLOAT_EQ(Scene()->GetCurrentFrame(), 49.0f);

    QSignalSpy steps(Controller(), &KalmirController::CurrentFrameChanged);
    m_window->Form().actionPlay_Pause->trigger();
    ASSERT_TRUE(Data()->GetPlay());
    EXPECT_TRUE(m_window->Form().actionPlay_Pause->isChecked());
    float previous = 49.0f;
    for (int step = 0; step < 3; ++step)
    {
        if (steps.count() <= step)
        {
            ASSERT_TRUE(steps.wait(c_waitBoundMs));
        }
        // A step that took no time leaves the frame; none climbs from frame 0.
        EXPECT_LE(Scene()->GetCurrentFrame(), previous) << "turns back from the last frame";
        EXPECT_GT(Scene()->GetCurrentFrame(), 0.0f);
        previous = Scene()->GetCurrentFrame();
        ExpectShowsTheScenesFrame("a ping-pong step");
    }
    m_window->Form().actionPlay_Pause->trigger();
    ASSERT_FALSE(Data()->GetPlay());
    EXPECT_FALSE(m_window->Form().actionPlay_Pause->isChecked());

    TypeFrame(QStringLiteral("30"));
    SBox asked;
    whenModal(Answer(asked, QMessageBox::Discard));
    m_window->Form().actionReload_KIV->trigger();
    stopModalWatchers();
    ASSERT_NE(Scene(), nullptr);
    EXPECT_FLOAT_EQ(Scene()->GetCurrentFrame(), 0.0f);
    ExpectShowsTheScenesFrame("reloaded");
    EXPECT_EQ(m_slider->maximum(), 49);

    TypeFrame(QStringLiteral("12"));
    CloseSceneUnsaved();
    EXPECT_EQ(m_slider->value(), 0);
    EXPECT_EQ(m_box->value(), 0);
    EXPECT_FALSE(m_slider->isEnabled());
}

// Escape drops what the pop-up changed: the sensitivity in use is the one it opened with, and
// the next pop-up shows it. Nothing reaches the settings file meanwhile.
TEST_F(WindowSceneToolbarTest, EscapeInTheSensitivityPopUpPutsBackTheSensitivity)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimated(2));
    auto* button = m_window->findChild<QToolButton*>(QStringLiteral("SensitivityButton"));
    ASSERT_NE(button, nullptr);
    Data()->SetMouseSensitivity(3.04);
    const QString store = QString::fromStdString(Data()->GetRegistry()->path());
    const QByteArray stored = Bytes(store);

    auto popup = [] { return qobject_cast<QDialog*>(QApplication::activePopupWidget()); };
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<QDialog> open = popup();
    ASSERT_NE(open, nullptr);
    auto* slider = open->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(slider->value(), 30);
    // One click in the groove above the handle: a page toward the top.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 2));
    ASSERT_EQ(slider->value(), 40);
    ASSERT_DOUBLE_EQ(Data()->GetMouseSensitivity(), 4.0) << "the slider acts at once";

    QTest::keyClick(slider, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(open.isNull());
    EXPECT_FALSE(button->isChecked());
    EXPECT_DOUBLE_EQ(Data()->GetMouseSensitivity(), 3.04);
    EXPECT_EQ(Bytes(store), stored);

    QTest::mouseClick(button, Qt::LeftButton);
    open = popup();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->findChild<QSlider*>()->value(), 30);
    // Closed without a change, by the button again: nothing to keep or drop.
    button->click();
    Settle();
    EXPECT_TRUE(open.isNull());
    EXPECT_DOUBLE_EQ(Data()->GetMouseSensitivity(), 3.04);
}
} // namespace
