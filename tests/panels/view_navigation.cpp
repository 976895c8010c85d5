// The 3D view under Xvfb with its own GL context: clicks pick what is drawn, drags and the
// wheel move the camera by the amounts the view's navigation computes, hiding takes objects
// out of the frame and the camera commands frame and centre the selection.

#include "support/ViewFixture.h"

#include "engine/KIVUtils.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <vector>

namespace
{
float Distance(const MOXTVec3& a, const MOXTVec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

MOXTVec3 Towards(const MOXTVec3& from, const MOXTVec3& to, float units)
{
    const float d = Distance(from, to);
    return MOXTVec3(from.x + (to.x - from.x) / d * units, from.y + (to.y - from.y) / d * units,
                    from.z + (to.z - from.z) / d * units);
}

using ViewNavigationTest = ViewFixture;

TEST_F(ViewNavigationTest, ClickingTheCentreOfTheBoxSelectsItAndEmptySpaceDeselects)
{
    ASSERT_TRUE(Show("__chamferboxt.kiv"));
    // The box is framed from the front; the centre of the view is the centre of a face,
    // which lies on the diagonal its two triangles share.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, Centre());
    // Select mode picks on the press and again on the release of a click.
    EXPECT_EQ(m_host.selections, (std::vector<int>{0, 0}));

    m_host.selections.clear();
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(m_host.selections, (std::vector<int>{-1, -1}));

    // The mouse state the effects read follows the buttons and the cursor.
    Press(Qt::RightButton, QPoint(10, 20));
    Move(QPoint(30, 40), Qt::RightButton);
    EXPECT_TRUE(m_view->GetMouseData().rightDown);
    EXPECT_GT(m_view->GetMouseData().rightDownTime, 0u);
    EXPECT_EQ(m_view->GetMouseData().x, 30);
    EXPECT_EQ(m_view->GetMouseData().y, 40);
    Release(Qt::RightButton, QPoint(30, 40));
    EXPECT_FALSE(m_view->GetMouseData().rightDown);
    EXPECT_EQ(m_view->GetMouseData().rightDownTime, 0u);
    EXPECT_EQ(m_host.selections, (std::vector<int>{-1, -1})) << "the right button picks nothing";

    // Rotate mode: a click without motion selects on the release only.
    m_host.nav->mouseMode = eMouseRotate;
    m_host.selections.clear();
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, Centre());
    EXPECT_EQ(m_host.selections, std::vector<int>{0});
}

TEST_F(ViewNavigationTest, OnlyTheSideOfAQuadThatIsDrawnCanBePicked)
{
    ASSERT_TRUE(Show("__quad.kiv"));
    m_host.nav->cullBack = true;
    const SCamera start = m_view->GetCamera();
    SCamera opposite = start;
    opposite.position = MOXTVec3(2 * start.target.x - start.position.x, 2 * start.target.y - start.position.y,
                                 2 * start.target.z - start.position.z);

    // Seen from each side in turn: the side that back-face culling leaves on screen is the
    // side a click selects.
    int drawnSides = 0;
    for (const SCamera& camera : {start, opposite})
    {
        m_view->SetCamera(camera);
        const QImage frame = Frame();
        ASSERT_FALSE(frame.isNull());
        const bool drawn = !IsBackground(frame.pixel(Centre()));
        drawnSides += drawn;
        m_host.selections.clear();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, Centre());
        ASSERT_EQ(m_host.selections.size(), 2u);
        EXPECT_EQ(m_host.selections.back(), drawn ? 0 : -1) << "drawn " << drawn;
    }
    EXPECT_EQ(drawnSides, 1);
}

TEST_F(ViewNavigationTest, TheWheelDolliesByAShareOfTheSceneRadiusTimesTheSquaredSensitivity)
{
    ASSERT_TRUE(Show("__chamferboxt.kiv"));
    // Half a unit per notch would move this box of radius 52 by a hundredth of its radius:
    // a notch at sensitivity 1 moves a 25th of it, and the sensitivity multiplies that as
    // the sensitivity truncated times its square.
    const float radius = KIVUtils::BoundingBoxRadius(m_scene->GetSceneBoundingBox());
    ASSERT_NEAR(radius, 51.96f, 0.01f);
    const float notch = radius / 25.0f;
    const struct
    {
        double sensitivity;
        int delta;
        float units; // toward the target
    } cases[] = {{1.0, 120, notch},
                 {2.0, 120, 8.0f * notch},
                 {1.5, 120, 2.25f * notch},
                 {2.0, -120, -8.0f * notch},
                 {3.0, -120, -27.0f * notch}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("sensitivity " + std::to_string(c.sensitivity) + ", delta " + std::to_string(c.delta));
        m_host.nav->sensitivity = c.sensitivity;
        const SCamera before = m_view->GetCamera();
        QSignalSpy nullified(m_view.get(), &CScenePanel::CameraNullified);
        Wheel(c.delta);
        const SCamera after = m_view->GetCamera();
        ExpectVec(after.position, Towards(before.position, before.target, c.units), 1e-3f, "position");
        const MOXTVec3 moved = Towards(before.position, before.target, c.units);
        ExpectVec(after.target,
                  MOXTVec3(before.target.x + moved.x - before.position.x,
                           before.target.y + moved.y - before.position.y,
                           before.target.z + moved.z - before.position.z),
                  1e-3f, "target");
        EXPECT_EQ(after.number, SCamera::c_freeCamera);
        EXPECT_EQ(nullified.count(), 1);
    }
}

// Only the vertical part of a scroll dollies: a touchpad's sideways swipe or a tilted wheel
// carries no forward or back, and leaves the view as it was, its camera choice included.
TEST_F(ViewNavigationTest, OnlyTheVerticalPartOfAScrollDollies)
{
    ASSERT_TRUE(Show("__chamferboxt.kiv"));
    m_host.nav->sensitivity = 2.0;
    const float notch = 8.0f * KIVUtils::BoundingBoxRadius(m_scene->GetSceneBoundingBox()) / 25.0f;
    const struct
    {
        const char* what;
        QPoint delta;
        float units; // toward the target; 0: the camera stays as it was
    } cases[] = {
        {"up", QPoint(0, 120), notch},
        {"down", QPoint(0, -120), -notch},
        {"mostly sideways, a little up", QPoint(-240, 15), notch},
        {"mostly sideways, a little down", QPoint(240, -15), -notch},
        {"sideways one way", QPoint(120, 0), 0.0f},
        {"sideways the other way", QPoint(-120, 0), 0.0f},
        {"no motion", QPoint(0, 0), 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A view following the selection shows whether the scroll let go of it.
        m_view->SetCameraNumber(SCamera::c_followSelection);
        const SCamera before = m_view->GetCamera();
        QSignalSpy nullified(m_view.get(), &CScenePanel::CameraNullified);
        Wheel(c.delta);
        const SCamera after = m_view->GetCamera();
        const bool moves = c.units != 0.0f;
        const MOXTVec3 position = Towards(before.position, before.target, c.units);
        const float tolerance = moves ? 1e-3f : 0.0f;
        ExpectVec(after.position, position, tolerance, "position");
        ExpectVec(after.target,
                  MOXTVec3(before.target.x + position.x - before.position.x,
                           before.target.y + position.y - before.position.y,
                           before.target.z + position.z - before.position.z),
                  tolerance, "target");
        EXPECT_EQ(after.number, moves ? SCamera::c_freeCamera : SCamera::c_followSelection);
        EXPECT_EQ(nullified.count(), moves ? 1 : 0);
        ExpectVec(after.up, before.up, 0.0f, "up");
        EXPECT_EQ(after.fov, before.fov);
        EXPECT_EQ(after.effectiveFov, before.effectiveFov);
        EXPECT_EQ(after.nearPlane, before.nearPlane);
        EXPECT_EQ(after.farPlane, before.farPlane);
        EXPECT_EQ(after.fovAnimated, before.fovAnimated);
        EXPECT_EQ(after.positionAnimated, before.positionAnimated);
    }
}

TEST_F(ViewNavigationTest, ARotateDragOfAHundredPixelsTurnsOneRadianAboutTheSceneCentre)
{
    ASSERT_TRUE(Show("__chamferboxt.kiv"));
    m_host.nav->mouseMode = eMouseRotate;
    const MOXTVec3 pivot = m_scene->GetSceneCentre();
    const SCamera before = m_view->GetCamera();

    Press(Qt::LeftButton, Centre());
    Move(Centre() - QPoint(100, 0), Qt::LeftButton);
    Release(Qt::LeftButton, Centre() - QPoint(100, 0));

    const SCamera after = m_view->GetCamera();
    // A turn about the world y axis through the pivot: heights and distances stay.
    EXPECT_NEAR(Distance(after.position, pivot), Distance(before.position, pivot), 1e-2f);
    EXPECT_NEAR(after.position.y, before.position.y, 1e-3f);
    const float a0 = std::atan2(before.position.x - pivot.x, before.position.z - pivot.z);
    const float a1 = std::atan2(after.position.x - pivot.x, after.position.z - pivot.z);
    float turned = std::fabs(a1 - a0);
    if (turned > 3.14159265f)
        turned = 2 * 3.14159265f - turned;
    EXPECT_NEAR(turned, 1.0f, 1e-3f);
    // A drag is no click: nothing was picked.
    EXPECT_TRUE(m_host.selections.empty());
}

TEST_F(ViewNavigationTest, OrbitsTurnAboutTheSelectedObjectWhenTheSettingsSaySo)
{
    // Two triangles, the first moved aside: the second's centre is not the scene's.
    ASSERT_TRUE(ShowTriangles(2, [](SKIVScene& k) { k.nodes[0].positions[0] = -10.0f; }));
    m_host.nav->mouseMode = eMouseRotate;
    m_host.nav->selectedNode = 1;
    MOXTBOUNDINGBOX_TAG box;
    KIVUtils::BoundingBoxTransform(box, m_scene->GetObjectBoundingBox(1), m_scene->GetObjectWorldMatrix(1));
    const MOXTVec3 selected = KIVUtils::BoundingBoxCentre(box);
    SCamera camera = m_view->GetCamera();
    camera.target = selected;
    camera.position = MOXTVec3(selected.x, selected.y, selected.z + 20.0f);
    m_view->SetCamera(camera);

    for (bool aboutSelection : {true, false})
    {
        m_host.nav->rotateAroundSelected = aboutSelection;
        m_view->SetCamera(camera);
        Press(Qt::LeftButton, Centre());
        Move(Centre() + QPoint(30, 20), Qt::LeftButton);
        Release(Qt::LeftButton, Centre() + QPoint(30, 20));
        const SCamera after = m_view->GetCamera();
        const float targetMoved = Distance(after.target, selected);
        if (aboutSelection)
            EXPECT_LT(targetMoved, 1e-4f) << "the target is the pivot";
        else
            EXPECT_GT(targetMoved, 1e-2f) << "the scene's centre is the pivot";
        EXPECT_GT(Distance(after.position, camera.position), 1.0f);
    }
}

TEST_F(ViewNavigationTest, MiddleDragsPanWithShiftAndOrbitWithout)
{
    ASSERT_TRUE(Show("__chamferboxt.kiv"));
    const float radius = KIVUtils::BoundingBoxRadius(m_scene->GetSceneBoundingBox());
    // r³ × 1e-8 would move this box of radius 52 by a thousandth of a unit per pixel: it
    // moves by a 500th of its radius.
    const float k = radius / 500.0f;
    const SCamera before = m_view->GetCamera();

    Key(QEvent::KeyPress, Qt::Key_Shift);
    Press(Qt::MiddleButton, Centre());
    Move(Centre() - QPoint(200, 0), Qt::MiddleButton);
    Release(Qt::MiddleButton, Centre() - QPoint(200, 0));
    Key(QEvent::KeyRelease, Qt::Key_Shift);
    const SCamera panned = m_view->GetCamera();
    // 200 pixels sideways: position and target move together, 200 × k along one axis.
    const float moved = Distance(panned.position, before.position);
    EXPECT_NEAR(moved, 200.0f * k, 1e-3f);
    EXPECT_NEAR(Distance(panned.target, before.target), moved, 1e-4f);
    EXPECT_NEAR(Distance(panned.position, panned.target), Distance(before.position, before.target), 1e-3f);

    Press(Qt::MiddleButton, Centre());
    Move(Centre() - QPoint(100, 0), Qt::MiddleButton);
    Release(Qt::MiddleButton, Centre() - QPoint(100, 0));
    const SCamera orbited = m_view->GetCamera();
    const MOXTVec3 pivot = m_scene->GetSceneCentre();
    EXPECT_NEAR(Distance(orbited.position, pivot), Distance(panned.position, pivot), 1e-2f);
    EXPECT_GT(Distance(orbited.position, panned.position), 10.0f);
}

TEST_F(ViewNavigationTest, AZoomDragMovesHalfAUnitPerPixelWithoutDroppingFractions)
{
    // Half a unit per pixel suits this box of radius 52; a single pixel's half unit is
    // kept, where whole units would have dropped it.
    ASSERT_TRUE(Show("__chamferboxt.kiv"));
    m_host.nav->mouseMode = eMouseZoom;
    const SCamera before = m_view->GetCamera();
    Press(Qt::LeftButton, Centre());
    Move(Centre() - QPoint(0, 1), Qt::LeftButton); // 1 pixel up: half a unit in
    ExpectVec(m_view->GetCamera().position, Towards(before.position, before.target, 0.5f), 1e-3f,
              "after 1 pixel");
    Move(Centre() - QPoint(0, 6), Qt::LeftButton); // 5 more pixels up: 3 units in all
    Release(Qt::LeftButton, Centre() - QPoint(0, 6));
    ExpectVec(m_view->GetCamera().position, Towards(before.position, before.target, 3.0f), 1e-3f,
              "after 6 pixels");
    EXPECT_TRUE(m_host.selections.empty());
}

// Where the drawn scene sits in a frame and how much of it there is.
struct SDrawn
{
    int pixels = 0;
    QPointF centre;
};

TEST_F(ViewNavigationTest, PanAndDollyMoveScenesOfEverySizeVisiblyAndInProportion)
{
    const float radii[] = {0.01f, 1.4f, 100.0f, 100000.0f};
    for (const float radius : radii)
    {
        SCOPED_TRACE("radius " + std::to_string(radius));
        m_view.reset();
        m_scene.reset();
        // One triangle whose bounding box has the radius: legs of radius × √2.
        const float leg = radius * std::sqrt(2.0f);
        ASSERT_TRUE(ShowTriangles(1,
                                  [leg](SKIVScene& k)
                                  {
                                      float* v = static_cast<float*>(k.meshes[0].vertex.data);
                                      for (int i = 0; i < 9; ++i)
                                          v[i] *= leg;
                                  }));
        ASSERT_NEAR(KIVUtils::BoundingBoxRadius(m_scene->GetSceneBoundingBox()), radius, radius * 1e-4f);

        auto drawn = [this]
        {
            const QImage frame = Frame();
            SDrawn d;
            double x = 0, y = 0;
            for (int j = 0; j < frame.height(); ++j)
                for (int i = 0; i < frame.width(); ++i)
                    if (!IsBackground(frame.pixel(i, j)))
                    {
                        ++d.pixels;
                        x += i;
                        y += j;
                    }
            if (d.pixels > 0)
                d.centre = QPointF(x / d.pixels, y / d.pixels);
            return d;
        };
        // The dolly moves the target with the camera: the distance that shrinks is the one
        // to the scene's centre, where framing aims.
        const MOXTVec3 centre = m_view->GetCamera().target;
        auto distance = [this, centre] { return Distance(m_view->GetCamera().position, centre); };

        const SDrawn framed = drawn();
        ASSERT_GT(framed.pixels, 5000) << "the framed scene is in sight";
        const float framedDistance = distance();

        // 40 pixels of pan move the scene on screen by more than a few pixels, and not
        // out of the view.
        m_host.nav->mouseMode = eMousePan;
        Press(Qt::LeftButton, Centre());
        Move(Centre() - QPoint(40, 0), Qt::LeftButton);
        Release(Qt::LeftButton, Centre() - QPoint(40, 0));
        const SDrawn panned = drawn();
        ASSERT_GT(panned.pixels, 1000);
        const double shift =
            std::hypot(panned.centre.x() - framed.centre.x(), panned.centre.y() - framed.centre.y());
        EXPECT_GT(shift, 8.0);
        EXPECT_LT(shift, 100.0);

        // Three wheel notches and a zoom drag of 40 pixels each bring the camera between a
        // 25th and a third of its distance nearer, and the scene grows on screen.
        m_view->OnZoomAll();
        for (int notch = 0; notch < 3; ++notch)
            Wheel(120);
        const SDrawn wheeled = drawn();
        EXPECT_GT(wheeled.pixels, framed.pixels * 105 / 100);
        EXPECT_GT(framedDistance - distance(), framedDistance / 25.0f);
        EXPECT_LT(framedDistance - distance(), framedDistance / 3.0f);

        m_view->OnZoomAll();
        m_host.nav->mouseMode = eMouseZoom;
        Press(Qt::LeftButton, Centre());
        Move(Centre() - QPoint(0, 40), Qt::LeftButton);
        Release(Qt::LeftButton, Centre() - QPoint(0, 40));
        const SDrawn dragged = drawn();
        EXPECT_GT(dragged.pixels, framed.pixels * 105 / 100);
        EXPECT_GT(framedDistance - distance(), framedDistance / 40.0f);
        EXPECT_LT(framedDistance - distance(), framedDistance / 3.0f);
        m_host.nav->mouseMode = eMouseSelect;
    }
}

TEST_F(ViewNavigationTest, ASelectModeDragPicksOnPressOnlyAndFreesTheCamera)
{
    ASSERT_TRUE(ShowTriangles(2));
    m_view->SetCameraNumber(SCamera::c_followSelection);
    const SCamera before = m_view->GetCamera();
    QSignalSpy nullified(m_view.get(), &CScenePanel::CameraNullified);
    Press(Qt::LeftButton, QPoint(2, 2));
    Move(QPoint(40, 30), Qt::LeftButton);
    Release(Qt::LeftButton, QPoint(40, 30));
    EXPECT_EQ(m_host.selections, std::vector<int>{-1});
    const SCamera after = m_view->GetCamera();
    EXPECT_EQ(after.number, SCamera::c_freeCamera);
    EXPECT_GE(nullified.count(), 1);
    ExpectVec(after.position, before.position, 1e-5f, "position");
    ExpectVec(after.target, before.target, 1e-5f, "target");
}

TEST_F(ViewNavigationTest, FollowingTheSelectionFramesItEveryFrameUntilADrag)
{
    ASSERT_TRUE(ShowTriangles(2));
    m_host.nav->selectedNode = 1;
    MOXTBOUNDINGBOX_TAG box;
    KIVUtils::BoundingBoxTransform(box, m_scene->GetObjectBoundingBox(1), m_scene->GetObjectWorldMatrix(1));
    const MOXTVec3 centre = KIVUtils::BoundingBoxCentre(box);

    // The scene has no cameras: a scene camera's number is refused rather than read past them.
    m_view->SetCameraNumber(0);
    m_view->SetCameraNumber(-3);
    EXPECT_EQ(m_view->GetCamera().number, SCamera::c_freeCamera);
    ASSERT_FALSE(Frame().isNull());

    m_view->SetCameraNumber(SCamera::c_followSelection);
    ASSERT_FALSE(Frame().isNull());
    ExpectVec(m_view->GetCamera().target, centre, 1e-4f, "framed");
    EXPECT_EQ(m_view->GetCamera().number, SCamera::c_followSelection);

    m_host.nav->mouseMode = eMousePan;
    Press(Qt::LeftButton, Centre());
    Move(Centre() + QPoint(10, 0), Qt::LeftButton);
    Release(Qt::LeftButton, Centre() + QPoint(10, 0));
    EXPECT_EQ(m_view->GetCamera().number, SCamera::c_freeCamera);
}

TEST_F(ViewNavigationTest, HidingTakesObjectsOutOfTheFrameAndUnhidingBringsThemBack)
{
    ASSERT_TRUE(Show("__chamferboxt.kiv"));
    EXPECT_GT(SceneCoverage(Frame()), 1000);

    // No selection: hiding the unselected hides everything; hiding the selection does nothing.
    m_view->OnHideUnSelected();
    EXPECT_TRUE(m_view->IsMeshNodeHidden(0));
    EXPECT_EQ(SceneCoverage(Frame()), 0);
    m_view->OnUnhideAll();
    EXPECT_FALSE(m_view->IsMeshNodeHidden(0));
    EXPECT_GT(SceneCoverage(Frame()), 1000);
    m_view->OnHideSelected();
    EXPECT_FALSE(m_view->IsMeshNodeHidden(0));

    m_host.nav->selectedNode = 0;
    m_view->OnHideSelected();
    EXPECT_TRUE(m_view->IsMeshNodeHidden(0));
    m_view->OnUnhideSelected();
    EXPECT_FALSE(m_view->IsMeshNodeHidden(0));
    m_view->OnHideAll();
    EXPECT_EQ(SceneCoverage(Frame()), 0);
    m_view->OnHideUnSelected();
    EXPECT_FALSE(m_view->IsMeshNodeHidden(0));

    // Indices outside the scene are ignored rather than written past the flags.
    m_view->SetMeshNodeHidden(5);
    m_view->SetMeshNodeHidden(-1);
    EXPECT_FALSE(m_view->IsMeshNodeHidden(5));
    EXPECT_EQ(m_view->GetHidden().size(), 1u);
}

TEST_F(ViewNavigationTest, CentringAndFramingTheSelectionAimAtItsCentre)
{
    ASSERT_TRUE(ShowTriangles(2));
    const SCamera start = m_view->GetCamera();
    // Without a selection centring does nothing.
    m_view->OnCentreSelected();
    ExpectVec(m_view->GetCamera().target, start.target, 1e-5f, "no selection");

    m_host.nav->selectedNode = 1;
    MOXTBOUNDINGBOX_TAG box;
    KIVUtils::BoundingBoxTransform(box, m_scene->GetObjectBoundingBox(1), m_scene->GetObjectWorldMatrix(1));
    const MOXTVec3 centre = KIVUtils::BoundingBoxCentre(box);
    QSignalSpy nullified(m_view.get(), &CScenePanel::CameraNullified);
    m_view->OnCentreSelected();
    ExpectVec(m_view->GetCamera().target, centre, 1e-4f, "centred");
    EXPECT_EQ(nullified.count(), 1);

    m_view->OnZoomSelected();
    const SCamera framed = m_view->GetCamera();
    ExpectVec(framed.target, centre, 1e-4f, "framed");
    const float radius = KIVUtils::BoundingBoxRadius(box);
    EXPECT_NEAR(Distance(framed.position, framed.target), radius / std::sin(framed.effectiveFov / 1.8f),
                1e-2f);

    // Without a selection framing takes the whole scene.
    m_host.nav->selectedNode = -1;
    m_view->OnZoomSelected();
    ExpectVec(m_view->GetCamera().target, KIVUtils::BoundingBoxCentre(m_scene->GetSceneBoundingBox()), 1e-4f,
              "whole scene");

    m_view->OnRotateSelected(false);
    EXPECT_FALSE(m_host.nav->rotateAroundSelected);
}
} // namespace

namespace
{
using ViewFlyModeTest = ViewFixture;

TEST_F(ViewFlyModeTest, TheFlyModeGrabsTheMouseAndLooksAboutTheCamerasOwnPosition)
{
    ASSERT_TRUE(Show("__chamferboxt.kiv"));
    m_view->SetQuakeMode();
    EXPECT_TRUE(m_view->hasMouseTracking());
    EXPECT_EQ(QWidget::mouseGrabber(), m_view.get());
    m_view->ExitQuakeMode();
    EXPECT_FALSE(m_view->hasMouseTracking());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // 100 pixels sideways turn the line of sight by 0.2 radians about the world y axis.
    const SCamera before = m_view->GetCamera();
    m_view->RotateAboutCamera(100, 0);
    const SCamera turned = m_view->GetCamera();
    ExpectVec(turned.position, before.position, 1e-3f, "the camera stays where it is");
    const float a0 = std::atan2(before.target.x - before.position.x, before.target.z - before.position.z);
    const float a1 = std::atan2(turned.target.x - turned.position.x, turned.target.z - turned.position.z);
    float turnedBy = std::fabs(a1 - a0);
    if (turnedBy > 3.14159265f)
        turnedBy = 2 * 3.14159265f - turnedBy;
    EXPECT_NEAR(turnedBy, 0.2f, 1e-3f);

    // A vertical look goes the other way with the mouse inverted.
    float heights[2];
    for (bool invert : {false, true})
    {
        m_host.nav->invertMouse = invert;
        m_view->SetCamera(before);
        m_view->RotateAboutCamera(0, 50);
        heights[invert] = m_view->GetCamera().target.y - before.target.y;
    }
    EXPECT_GT(std::fabs(heights[0]), 1.0f);
    EXPECT_NEAR(heights[0], -heights[1], 1e-2f);
}
} // namespace

namespace
{
using ViewPickingTest = ViewFixture;

// Over a grid of pixels, a click picks the triangle exactly where the frame shows it (away
// from its outline), in a right-handed scene and in the coordinate system that mirrors x.
TEST_F(ViewPickingTest, ClicksPickWhatTheFrameShows)
{
    for (const char* options : {"cS=2\n", "cS=1\n"})
    {
        SCOPED_TRACE(options);
        // Seen from its front (+z) and a little from the side, so the view is not symmetric
        // about its centre: a mirrored pick would miss.
        ASSERT_TRUE(ShowTriangles(1, nullptr, options));
        SCamera camera = m_view->GetCamera();
        const float distance = std::fabs(camera.position.z - camera.target.z);
        camera.position =
            MOXTVec3(camera.target.x + 0.4f * distance, camera.target.y, camera.target.z + distance);
        m_view->SetCamera(camera);
        const QImage frame = Frame();
        ASSERT_FALSE(frame.isNull());
        int shown = 0, checked = 0, wrong = 0;
        for (int y = 6; y < c_height - 6; y += 7)
            for (int x = 6; x < c_width - 6; x += 7)
            {
                // Pixels on the outline could go either way.
                const bool here = !IsBackground(frame.pixel(x, y));
                bool uniform = true;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        uniform = uniform && !IsBackground(frame.pixel(x + dx, y + dy)) == here;
                if (!uniform)
                    continue;
                ++checked;
                shown += here;
                QMouseEvent click(QEvent::MouseButtonPress, QPointF(x, y), m_view->mapToGlobal(QPoint(x, y)),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                const int picked = m_view->GetNodeSelected(&click);
                wrong += (picked == 0) != here;
            }
        EXPECT_GT(shown, 50);
        EXPECT_GT(checked - shown, 50);
        EXPECT_EQ(wrong, 0) << "of " << checked;
        m_view.reset();
        m_scene.reset();
    }
}
} // namespace
