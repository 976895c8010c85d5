// The view options through the real main window and 3D view under Xvfb: switching the
// rendering mode changes the frame read back, the mouse modes set the view's cursor, the
// camera combo box's entries choose the camera that drives the view (including "Follow
// Selected" and "No Camera"), keys the window receives reach the view, and Default Lighting
// lights the default shading and nothing drawn by an effect.

#include "WindowTestSupport.h"
#include "support/scene_fixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "engine/KIVUtils.h"
#include "panels/CScenePanel.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
// Tests that change a view option through a menu action, the camera combo box or the controller,
// then read it back from the settings, the view's camera or cursor, or the picture. Pictures come
// from Frame and are compared by Differing, mostly against a share of the frame's area, so the
// limits hold for any window size. The controller is reached through a static getter and its
// settings are put back in TearDown, which a test that changes a further setting has to extend.
class WindowViewOptionsTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        KalmirController* c = Controller();
        // A watcher the test left armed must not answer the question that closing the scene may
        // raise below.
        stopModalWatchers();
        // A scene whose file went with the test's folder is asked about as a changed one.
        if (c->GetScene())
            whenModal(
                [](QWidget* w)
                {
                    // Modal widgets other than a message box are left alone; Discard lets the
                    // close go on without saving.
                    if (auto* box = qobject_cast<QMessageBox*>(w))
                        box->button(QMessageBox::Discard)->click();
                });
        // The watcher has to be armed before this call, since a modal question holds the call up
        // until it is answered.
        c->CloseCurrentKiv();
        stopModalWatchers();
        // Settings the tests changed go back to their defaults for the next test.
        c->OnRender_Effects();
        // setChecked leaves an action that is already on as it is, where trigger would switch it
        // off.
        m_window->Form().actionDefault_Lighting->setChecked(true);
        c->GetKalmirData()->SetShowGrid(true);
        c->GetKalmirData()->SetShowAxisHelper(true);
        c->OnSetMouseMode_Select();
        // Nodes are numbered from 0, so -1 selects none; the camera test leaves node 0 selected.
        c->GetKalmirData()->SetSelectedNode(-1);
        // The base class comes last because the steps above still use its window.
        MainWindowFixture::TearDown();
    }

    static KalmirController* Controller() { return KalmirController::GetController(); }

    // The view's next frame, as the screenshot writes it.
    QImage Frame(CScenePanel* view, const QString& name)
    {
        const QString file = home() + QStringLiteral("/") + name;
        EXPECT_TRUE(view->SaveScreenshot(file));
        // A file that cannot be read gives a null image of size 0, and the failed expectation
        // above does not stop the test. RGB32 carries no transparency, so later comparisons are
        // about colour alone.
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // Pixels that differ between two frames of one size.
    static int Differing(const QImage& a, const QImage& b)
    {
        int n = 0;
        // The bounds come from the first image, so the second must be at least as large.
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                // The three channel differences are summed and must exceed 24: 8 in each channel
                // makes 24 and is ignored, while 9, 8 and 8 make 25 and count.
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                        std::abs(qBlue(p) - qBlue(q)) >
                    24)
                    ++n;
            }
        return n;
    }

    // The share of the frame's drawn pixels (those unlike its bottom right corner) that have its
    // most common drawn colour: a surface lit from one side has many shades, a flat one nearly one.
    static double CommonestColourShare(const QImage& frame)
    {
        // This works only while nothing is drawn in the bottom right corner; otherwise the
        // object's own colour would be taken for the background.
        const QRgb background = frame.pixel(frame.width() - 1, frame.height() - 1);
        std::map<QRgb, int> counts;
        int drawn = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
            {
                const QRgb p = frame.pixel(x, y);
                // The match is exact, so a pixel blended only slightly with the background already
                // counts as drawn.
                if (p == background)
                    continue;
                ++counts[p];
                ++drawn;
            }
        int commonest = 0;
        for (const auto& entry : counts)
            commonest = std::max(commonest, entry.second);
        // With 1000 drawn pixels of which 850 share one colour the result is 0.85. A frame with
        // nothing drawn gives 0.0 instead of dividing by zero.
        return drawn > 0 ? double(commonest) / drawn : 0.0;
    }
};

TEST_F(WindowViewOptionsTest, SwitchingTheRenderingModeChangesTheFrame)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    const Ui_MainWindow& ui = m_window->Form();

    const QImage effects = Frame(view, QStringLiteral("effects.png"));
    // The limits are fractions of this: for a frame of 800 by 600 it is 480000, so a changed mode
    // must alter more than 9600 pixels and a restored one fewer than 480.
    const int area = effects.width() * effects.height();
    const struct
    {
        QAction* action;
        ERenderMode mode;
        const char* file;
    } cases[] = {
        {ui.actionWireframe, eRenderWireframe, "wireframe.png"},
        {ui.actionWireframe_No_Effects, eRenderWireframeNoEffects, "wireframe_no_effects.png"},
        {ui.actionDepth_Complexity, eRenderDepthComplexity, "depth.png"},
    };
    for (const auto& k : cases)
    {
        k.action->trigger();
        EXPECT_EQ(c->GetKalmirData()->GetRenderingMode(), k.mode);
        const QImage frame = Frame(view, QString::fromLatin1(k.file));
        // Every mode is compared with the first effects frame, not with the mode before it, so two
        // wireframe modes that look alike do not fail the test.
        EXPECT_GT(Differing(effects, frame), area / 50) << k.file;
    }
    // Back to effects: the frame is the first one again.
    ui.actionEffects->trigger();
    EXPECT_LT(Differing(effects, Frame(view, QStringLiteral("again.png"))), area / 1000);

    // What a person sees of the wireframe, grabbed from the X server.
    ui.actionWireframe->trigger();
    // The view's place within the window, used to cut the view out of a grab of the whole window.
    // The cut has the size of the view, which lets it be compared with the effects frame.
    const QRect rect(view->mapTo(m_window.get(), QPoint(0, 0)), view->size());
    const auto viewOf = [&](const QImage& window)
    { return window.copy(rect).convertToFormat(QImage::Format_RGB32); };
    // The screen may lag behind the action just triggered, so the grab is tested for the wireframe
    // instead of being taken once. The expectation below repeats the condition, to fail the test
    // if the wireframe never appeared.
    const QImage window =
        grabUntil([&] { return m_window->screen()->grabWindow(m_window->winId()).toImage(); },
                  [&](const QImage& grabbed) { return Differing(effects, viewOf(grabbed)) > area / 50; });
    // Setting this variable to a file path keeps the grabbed window for a person to look at;
    // unset, nothing is written.
    if (const char* keep = std::getenv("MOX_KEEP_GRAB"))
        window.save(QString::fromLocal8Bit(keep));
    EXPECT_GT(Differing(effects, viewOf(window)), area / 50) << "the window shows the wireframe";
}

TEST_F(WindowViewOptionsTest, DefaultLightingLightsTheDefaultShadingAndNoEffect)
{
    // The teapot without a material, with a material of colours only, and with the library's
    // lighting effect; drawn without the grid and the axes, so the frames show the teapot alone.
    CMOXTResourceFile library("libfx.OGL.Basic Effect.Basic Lighting.jex");
    ASSERT_TRUE(library.IsOpen());
    // The effect is copied to a file of the test's own because the material refers to its effect
    // by path. Passing the size copies the data whole instead of stopping at a zero byte.
    const QString jex = makeFile(QStringLiteral("scenes/lit.jex"),
                                 QByteArray(library.DataPtr(), static_cast<int>(library.Size())));
    // The effect flag counts only together with the material flag, as an effect is set on material
    // 0.
    const auto write = [&](const char* name, bool material, bool effect)
    {
        const QString path = home() + QStringLiteral("/scenes/") + QString::fromLatin1(name);
        CScene scene("__teapot.kiv");
        scene.Load();
        if (material)
        {
            scene.AddMaterial("Glaze");
            // The teapot has no material of its own, so the one just added is number 0, and it
            // goes to object 0.
            scene.SetObjectMaterial(0, 0);
            scene.SetMaterialDiffuse(0, MOXTVec3(0.9f, 0.6f, 0.3f));
            if (effect)
                scene.SetMaterialToUseEffectFile(0, jex.toStdString(), "DefaultEffect");
        }
        scene.SaveKiv(path.toStdString());
        return path;
    };
    const QString bare = write("bare.kiv", false, false);
    const QString coloured = write("coloured.kiv", true, false);
    const QString effect = write("effect.kiv", true, true);

    KalmirController* c = Controller();
    const std::shared_ptr<CKalmirData> data = c->GetKalmirData();
    // Grid and axis pixels would count as drawn in CommonestColourShare and blur the difference
    // between a shaded and a flat teapot.
    data->SetShowGrid(false);
    data->SetShowAxisHelper(false);
    const Ui_MainWindow& ui = m_window->Form();
    // Each case below switches the lighting off and on again, which is right only if it starts
    // switched on.
    ASSERT_TRUE(ui.actionDefault_Lighting->isChecked()) << "on by default";

    const struct
    {
        // A reference, so the three path strings above must outlive the table.
        const QString& scene;
        QAction* mode;
        // Whether switching the default lighting is expected to alter this scene in this mode.
        bool changes;
        const char* what;
    } cases[] = {
        {bare, ui.actionNo_Effects, true, "no material, No Effects"},
        {bare, ui.actionEffects, true, "no material, Effects"},
        {bare, ui.actionWireframe, true, "no material, Wireframe"},
        {bare, ui.actionWireframe_No_Effects, false, "no material, Wireframe (No Effects)"},
        {bare, ui.actionDepth_Complexity, false, "no material, Depth Complexity"},
        {coloured, ui.actionEffects, true, "material without an effect file, Effects"},
        {effect, ui.actionNo_Effects, true, "effect material, No Effects"},
        {effect, ui.actionEffects, false, "effect material, Effects"},
        {effect, ui.actionWireframe, false, "effect material, Wireframe"},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        // The scene is opened only when its path differs from the current one. The rows are
        // grouped by scene, so nine cases need three openings.
        if (!c->GetScene() || QString::fromStdString(data->GetKivFilename()) != k.scene)
            c->OnOpenFile(k.scene);
        CScenePanel* view = c->GetMainScenePanel();
        ASSERT_NE(view, nullptr);
        k.mode->trigger();
        const QImage lit = Frame(view, QStringLiteral("lit.png"));
        // The action toggles: this press switches the lighting off and the second one on again, so
        // the next case starts as this one did. The asserts stop the test if the two get out of
        // step.
        ui.actionDefault_Lighting->trigger();
        ASSERT_FALSE(data->GetDefaultLighting());
        const QImage unlit = Frame(view, QStringLiteral("unlit.png"));
        ui.actionDefault_Lighting->trigger();
        ASSERT_TRUE(data->GetDefaultLighting());
        const int area = lit.width() * lit.height();
        if (!k.changes)
        {
            // Zero here means no pixel beyond the tolerance of Differing, not frames that are
            // equal bit for bit.
            EXPECT_EQ(Differing(lit, unlit), 0);
            continue;
        }
        EXPECT_GT(Differing(lit, unlit), 0);
        // Wireframe lines cover too little of the frame for the area and colour share limits
        // below, so any difference is enough.
        if (k.mode == ui.actionWireframe)
            continue;
        // Lit, the teapot has its shades; unlit, it is one flat colour but for its edges.
        EXPECT_GT(Differing(lit, unlit), area / 50);
        // If the commonest colour fills 10 percent of the lit teapot and 90 percent of the unlit
        // one, both limits hold: 0.1 is below 0.3 and 0.9 above 0.8.
        EXPECT_LT(CommonestColourShare(lit), 0.3);
        EXPECT_GT(CommonestColourShare(unlit), 0.8);
    }
}

TEST_F(WindowViewOptionsTest, MouseModesSetTheViewsCursor)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__sphere.kiv"));
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    const Ui_MainWindow& ui = m_window->Form();

    const struct
    {
        QAction* action;
        EMouseMoveMode mode;
        const char* image;
    } cases[] = {
        {ui.actionPan, eMousePan, ":/MOXKalmir/Icons/Pan_16.png"},
        {ui.actionRotate, eMouseRotate, ":/MOXKalmir/Icons/Rotate_16.png"},
        {ui.actionZoom, eMouseZoom, ":/MOXKalmir/Icons/Zoom_16.png"},
    };
    for (const auto& k : cases)
    {
        k.action->trigger();
        EXPECT_EQ(c->GetKalmirData()->GetMouseMoveMode(), k.mode);
        // Qt sets this attribute when a widget gets a cursor of its own. Without it cursor() would
        // return the parent's, and the checks below would be about another widget.
        ASSERT_TRUE(view->testAttribute(Qt::WA_SetCursor)) << k.image;
        const QCursor cursor = view->cursor();
        const QPixmap expected(QString::fromLatin1(k.image));
        // A missing resource loads as a null pixmap, which could match an equally empty cursor
        // image and hide the failure.
        ASSERT_FALSE(expected.isNull()) << k.image;
        EXPECT_EQ(cursor.pixmap().toImage(), expected.toImage()) << k.image;
        // The hot spot is the middle of the icon, so an icon of 16 by 16 has it at (8, 8).
        EXPECT_EQ(cursor.hotSpot(), QPoint(expected.width() / 2, expected.height() / 2)) << k.image;
    }
    // Select comes last so that there is a cursor to take away again.
    ui.actionSelect->trigger();
    EXPECT_EQ(c->GetKalmirData()->GetMouseMoveMode(), eMouseSelect);
    EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor)) << "select mode uses the view's default cursor";
}

TEST_F(WindowViewOptionsTest, TheCameraComboChoosesTheCameraThatDrivesTheView)
{
    // Two mesh nodes and two scene cameras.
    scenefixture::TempDir dir;
    scenefixture::SceneRecord record(2, 1, 0, 0, 2);
    ASSERT_TRUE(record.Write(dir.File("cameras.kiv")));
    KalmirController* c = Controller();
    c->OnOpenFile(QString::fromStdString(dir.File("cameras.kiv")));
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    auto* combo = m_window->findChild<QComboBox*>(QStringLiteral("CameraComboBox"));
    ASSERT_NE(combo, nullptr);
    // Two fixed entries come before the scene's two cameras, so a scene camera's index is its
    // number plus 2: index 3 is camera 1.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), 2) << "the view starts on scene camera 0";
    EXPECT_EQ(view->GetCamera().number, 0);

    combo->setCurrentIndex(3);
    EXPECT_EQ(view->GetCamera().number, 1);

    // "Follow Selected": the next frames frame the selected object.
    c->SelectNode(1);
    combo->setCurrentIndex(0);
    EXPECT_EQ(view->GetCamera().number, SCamera::c_followSelection);
    // Drawing a frame is what moves a following camera, so the camera is read only after this.
    ASSERT_TRUE(view->SaveScreenshot(home() + QStringLiteral("/follow.png")));
    MOXTBOUNDINGBOX_TAG box;
    // The object's box is carried by its world matrix into the space of the camera's target, which
    // should be the centre of the result.
    KIVUtils::BoundingBoxTransform(box, c->GetScene()->GetObjectBoundingBox(1),
                                   c->GetScene()->GetObjectWorldMatrix(1));
    const MOXTVec3 centre = KIVUtils::BoundingBoxCentre(box);
    const SCamera following = view->GetCamera();
    EXPECT_NEAR(following.target.x, centre.x, 1e-4f);
    EXPECT_NEAR(following.target.y, centre.y, 1e-4f);
    EXPECT_NEAR(following.target.z, centre.z, 1e-4f);

    // "No Camera": the view's free camera, which stays where the view was.
    combo->setCurrentIndex(1);
    EXPECT_EQ(view->GetCamera().number, SCamera::c_freeCamera);
    // Selecting the other node and drawing again would move the target if the view were still
    // following the selection.
    c->SelectNode(0);
    ASSERT_TRUE(view->SaveScreenshot(home() + QStringLiteral("/free.png")));
    const SCamera free = view->GetCamera();
    EXPECT_FLOAT_EQ(free.target.x, following.target.x);
    EXPECT_FLOAT_EQ(free.position.z, following.position.z);

    // The settings' current camera is the view's, and setting a number reaches the view.
    EXPECT_EQ(c->GetKalmirData()->GetCurrentCamera().number, SCamera::c_freeCamera);
    c->GetKalmirData()->SetCurrentCameraNumber(1);
    EXPECT_EQ(view->GetCamera().number, 1);
}

TEST_F(WindowViewOptionsTest, KeysTheWindowReceivesReachTheView)
{
    scenefixture::TempDir dir;
    const QString folder = QString::fromStdString(dir.Path());
    const QString path = folder + QStringLiteral("/teapot.kiv");
    // The scene is saved into an empty folder of its own because the screenshot is written beside
    // it, and the expected number 0000 relies on no earlier screenshot being there.
    CScene("__teapot.kiv").SaveKiv(path.toStdString());
    KalmirController* c = Controller();
    c->OnOpenFile(path);
    ASSERT_NE(c->GetMainScenePanel(), nullptr);

    QString title, text;
    // This has to be armed before the key is sent, as the message box opens while the key is being
    // handled. The texts are copied out because the box is gone by the time they are checked.
    whenModal(
        [&](QWidget* w)
        {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    c->keyPressEvent(&f11);
    EXPECT_TRUE(f11.isAccepted());
    EXPECT_EQ(title, QStringLiteral("Screenshot Saved"));
    EXPECT_EQ(text,
              QStringLiteral("Screenshot saved as:\n\n") + folder + QStringLiteral("/screenshot0000.bmp"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/screenshot0000.bmp")));

    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    c->keyPressEvent(&other);
    // A Qt event starts out accepted, so this shows that the handler explicitly ignored the key.
    EXPECT_FALSE(other.isAccepted()) << "keys the view does not use go on";
}
} // namespace

namespace
{
TEST_F(WindowViewOptionsTest, PlayPauseShowsThatOpeningASceneStopsPlayback)
{
    scenefixture::TempDir dir;
    scenefixture::SceneRecord record(1, 1, 0, 0, 0);
    // Several frames give the scene something to play, which the enabled check on the play button
    // below relies on.
    record.scene.numFrames = 20;
    ASSERT_TRUE(record.Write(dir.File("animated.kiv")));
    KalmirController* c = Controller();
    QAction* play = m_window->Form().actionPlay_Pause;
    // The second round matters most: it opens the scene while the first round's playback is still
    // running, so a paused state then proves that opening stopped it.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        c->OnOpenFile(QString::fromStdString(dir.File("animated.kiv")));
        ASSERT_NE(c->GetMainScenePanel(), nullptr);
        ASSERT_TRUE(play->isEnabled());
        EXPECT_FALSE(c->GetKalmirData()->GetPlay());
        EXPECT_FALSE(play->isChecked()) << "the button shows the scene paused";
        // The next press plays, as the button promises.
        play->trigger();
        EXPECT_TRUE(c->GetKalmirData()->GetPlay());
        EXPECT_TRUE(play->isChecked());
    }
    // The last round leaves the scene playing; this press pauses it before TearDown.
    play->trigger();
}
} // namespace
