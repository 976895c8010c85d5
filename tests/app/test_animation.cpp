// Animation playback with a clock the test sets: each timer step advances the scene's frame
// by the time since the last one at the scene's or the settings' frame rate, forward, in
// reverse or ping-pong; pausing keeps the frame and resuming does not jump; the frame
// scrubber sets the frame.

#include "GuiFixture.h"
#include "support/scene_fixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <string>

namespace
{
// The controller on a clock of the test's; counts the texture-viewer refreshes.
class CClockController : public KalmirController
{
public:
    using KalmirController::SetOpenScene;
    int64_t now = 1000000;
    int viewerRefreshes = 0;

    void Tick() { QMetaObject::invokeMethod(this, "OnAnimationTimeout", Qt::DirectConnection); }
    void TogglePlay() { QMetaObject::invokeMethod(this, "OnTogglePlayPause", Qt::DirectConnection); }

protected:
    int64_t AnimationClock() const override { return now; }
    void RefreshTextureViewers() override { ++viewerRefreshes; }
};

class AnimationTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_controller = std::make_unique<CClockController>();
    }
    void TearDown() override
    {
        if (m_controller)
            m_controller->SetOpenScene(nullptr);
        m_controller.reset();
        m_scene.reset();
        GuiFixture::TearDown();
    }

    // An animated scene of frames frames at fps frames per second, made the open scene.
    CScene& Open(uint32_t frames, uint32_t fps = 30)
    {
        m_controller->SetOpenScene(nullptr);
        m_scene.reset();
        scenefixture::SceneRecord record(1, 1, 0, 0, 0);
        record.scene.numFrames = frames;
        record.scene.fps = fps;
        EXPECT_TRUE(record.Write(m_dir.File("animated.kiv")));
        m_scene = std::make_unique<CScene>(m_dir.File("animated.kiv"));
        m_scene->Load();
        m_controller->SetOpenScene(m_scene.get());
        return *m_scene;
    }

    // Starts playing at the current time.
    void Play() { m_controller->GetKalmirData()->SetPlay(true); }

    // One timer step ms after the previous one; the frame number the scrubber was sent.
    int Step(int64_t ms)
    {
        QSignalSpy frames(m_controller.get(), &KalmirController::CurrentFrameChanged);
        m_controller->now += ms;
        m_controller->Tick();
        EXPECT_EQ(frames.count(), 1);
        return frames.isEmpty() ? -12345 : frames.takeFirst().at(0).toInt();
    }

    scenefixture::TempDir m_dir;
    std::unique_ptr<CClockController> m_controller;
    std::unique_ptr<CScene> m_scene;
};

TEST_F(AnimationTest, OneStepAdvancesByTheElapsedTimeAtTheFrameRate)
{
    const struct
    {
        const char* what;
        int mode;
        unsigned overrideInterval; // 0: the scene's own 30 frames per second
        float start;
        int64_t elapsed;
        float frame;
        int shown;
    } cases[] = {
        {"forward, 100 ms at 30 fps", 0, 0, 10.0f, 100, 13.0f, 13},
        {"the scene wraps past the last frame to 0, and 0 is shown", 0, 10, 48.5f, 100, 0.0f, 0},
        {"forward onto the last frame stays there", 0, 10, 48.5f, 50, 49.0f, 49},
        {"reverse", 1, 0, 10.0f, 100, 7.0f, 7},
        {"reverse below 0 wraps to the last frame, and that is shown", 1, 10, 0.2f, 50, 49.0f, 49},
        {"the settings' rate overrides the scene's", 0, 10, 10.0f, 100, 11.0f, 11},
        {"no time, no step", 0, 0, 5.5f, 0, 5.5f, 5},
        {"an unknown mode goes to frame 0", 7, 0, 20.0f, 100, 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CScene& scene = Open(50);
        std::shared_ptr<CKalmirData> data = m_controller->GetKalmirData();
        data->OverideKivFPS(c.overrideInterval != 0);
        if (c.overrideInterval)
            m_controller->SetAnimationInterval(c.overrideInterval);
        m_controller->OnChangeAnimationOptions(c.mode);
        scene.SetCurrentFrame(c.start);
        Play();
        EXPECT_EQ(Step(c.elapsed), c.shown);
        EXPECT_NEAR(scene.GetCurrentFrame(), c.frame, 1e-4f);
    }
}

TEST_F(AnimationTest, PingPongTurnsAtTheLastFrameAndAtFrameZero)
{
    CScene& scene = Open(50);
    m_controller->GetKalmirData()->OverideKivFPS(true);
    m_controller->SetAnimationInterval(10); // 50 ms is half a frame
    m_controller->OnChangeAnimationOptions(2);
    scene.SetCurrentFrame(48.8f);
    Play();

    EXPECT_EQ(Step(50), 48);
    EXPECT_NEAR(scene.GetCurrentFrame(), 48.5f, 1e-4f) << "the step is taken back from the last frame";
    Step(50);
    EXPECT_NEAR(scene.GetCurrentFrame(), 48.0f, 1e-4f) << "on toward frame 0";

    // Choosing the mode already chosen keeps the direction.
    m_controller->OnChangeAnimationOptions(2);
    Step(50);
    EXPECT_NEAR(scene.GetCurrentFrame(), 47.5f, 1e-4f);

    scene.SetCurrentFrame(0.2f);
    EXPECT_EQ(Step(50), 0);
    EXPECT_NEAR(scene.GetCurrentFrame(), 0.5f, 1e-4f) << "turned at frame 0";
    Step(50);
    EXPECT_NEAR(scene.GetCurrentFrame(), 1.0f, 1e-4f);

    // Back at the far end, then through "Reverse" to "Ping-Pong" again: it starts toward the
    // last frame.
    scene.SetCurrentFrame(48.8f);
    Step(50);
    EXPECT_NEAR(scene.GetCurrentFrame(), 48.5f, 1e-4f);
    m_controller->OnChangeAnimationOptions(1);
    m_controller->OnChangeAnimationOptions(1);
    Step(50);
    EXPECT_NEAR(scene.GetCurrentFrame(), 48.0f, 1e-4f) << "reverse";
    m_controller->OnChangeAnimationOptions(2);
    Step(50);
    EXPECT_NEAR(scene.GetCurrentFrame(), 48.5f, 1e-4f) << "ping-pong restarts forward";

    // A single frame: ping-pong turns on every step and the scene keeps frame 0.
    CScene& single = Open(1);
    Play();
    Step(50);
    EXPECT_NEAR(single.GetCurrentFrame(), 0.0f, 1e-6f);
    Step(50);
    EXPECT_NEAR(single.GetCurrentFrame(), 0.0f, 1e-6f);
}

TEST_F(AnimationTest, PausingKeepsTheFrameAndResumingMeasuresFromThePlay)
{
    CScene& scene = Open(1000);
    scene.SetCurrentFrame(100.0f);
    Play();
    Step(100);
    EXPECT_NEAR(scene.GetCurrentFrame(), 103.0f, 1e-3f);

    m_controller->TogglePlay();
    EXPECT_FALSE(m_controller->GetKalmirData()->GetPlay());
    // Paused: each tick refreshes the viewers and the view, and the frame stays.
    QSignalSpy frames(m_controller.get(), &KalmirController::CurrentFrameChanged);
    const int refreshes = m_controller->viewerRefreshes;
    for (int i = 0; i < 5; ++i)
    {
        m_controller->now += 1000;
        m_controller->Tick();
    }
    EXPECT_EQ(frames.count(), 0);
    EXPECT_EQ(m_controller->viewerRefreshes, refreshes + 5);
    EXPECT_NEAR(scene.GetCurrentFrame(), 103.0f, 1e-3f);

    // Five seconds later: play, and the next step is one tick's worth, not five seconds'.
    m_controller->TogglePlay();
    EXPECT_TRUE(m_controller->GetKalmirData()->GetPlay());
    Step(100);
    EXPECT_NEAR(scene.GetCurrentFrame(), 106.0f, 1e-3f);
}

TEST_F(AnimationTest, AClockSetBackGivesNoStep)
{
    CScene& scene = Open(50);
    scene.SetCurrentFrame(10.0f);
    Play();
    EXPECT_EQ(Step(-60000), 10);
    EXPECT_NEAR(scene.GetCurrentFrame(), 10.0f, 1e-4f);
    // Measured from the clock as it now stands.
    Step(100);
    EXPECT_NEAR(scene.GetCurrentFrame(), 13.0f, 1e-3f);
}

TEST_F(AnimationTest, WithoutASceneNothingSteps)
{
    QSignalSpy frames(m_controller.get(), &KalmirController::CurrentFrameChanged);
    Play();
    m_controller->now += 100;
    m_controller->Tick();
    m_controller->GetKalmirData()->SetPlay(false);
    m_controller->Tick();
    m_controller->OnSceneFrameChanged(4);
    m_controller->OnCameraSelectionChanged(0);
    m_controller->OnCameraSelectionChanged(3);
    EXPECT_EQ(frames.count(), 0);
    EXPECT_EQ(m_controller->viewerRefreshes, 0);
}

// A frame chosen on the toolbar is where the scene goes, the last one too, and the toolbar is
// told where it went.
TEST_F(AnimationTest, TheScrubberSetsTheFrame)
{
    CScene& scene = Open(50);
    const struct
    {
        int chosen;
        float frame;
    } cases[] = {{17, 17.0f}, {49, 49.0f}, {60, 0.0f}, {0, 0.0f}, {-1, 49.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        QSignalSpy shown(m_controller.get(), &KalmirController::CurrentFrameChanged);
        m_controller->OnSceneFrameChanged(c.chosen);
        EXPECT_FLOAT_EQ(scene.GetCurrentFrame(), c.frame);
        ASSERT_EQ(shown.count(), 1);
        EXPECT_EQ(shown.takeFirst().at(0).toInt(), static_cast<int>(c.frame));
    }

    // Ping-pong from the last frame chosen turns back from it.
    m_controller->GetKalmirData()->OverideKivFPS(true);
    m_controller->SetAnimationInterval(10);
    m_controller->OnChangeAnimationOptions(2);
    m_controller->OnSceneFrameChanged(49);
    Play();
    EXPECT_EQ(Step(50), 48);
    EXPECT_NEAR(scene.GetCurrentFrame(), 48.5f, 1e-4f);
    m_controller->OnChangeAnimationOptions(0);
    m_controller->GetKalmirData()->OverideKivFPS(false);

    m_controller->SetAnimationInterval(24);
    EXPECT_EQ(m_controller->GetAnimationInterval(), 24u);
    EXPECT_EQ(m_controller->GetKalmirData()->GetAnimationInterval(), 24u);
}
} // namespace
