// The view options of the controller without a window: rendering modes, culling and the
// toggles set the settings and ask for the update the view needs (or none, for the grid
// and the axis helper), they persist to the next run, mouse modes change no update, and
// the background colour goes through the colour dialog into the scene.

#include "ControllerFixture.h"
#include "support/scene_fixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QKeyEvent>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Calls the controller's view slots directly and checks two results: the setting read back through
// Data(), and the update codes collected in m_controller->updates. That list grows across calls,
// so a test clears it wherever earlier calls would otherwise count. Comparing the whole list
// checks the number of updates as well as their codes. The persistence test destroys the
// controller and reads the settings into a second CKalmirData, and the colour test runs a real
// scene through the modal dialog twice, first cancelled and then accepted.
class ViewOptionsTest : public ControllerFixture
{
protected:
    CKalmirData& Data() { return *m_controller->GetKalmirData(); }
};

TEST_F(ViewOptionsTest, RenderingModesSetTheModeAndRedraw)
{
    using Slot = void (KalmirController::*)();
    // Effects comes last because it is also the mode a fresh CKalmirData starts in: after four
    // other modes, its slot has to make a real change to pass.
    const struct
    {
        Slot slot;
        ERenderMode mode;
    } cases[] = {
        {&KalmirController::OnRender_Wireframe, eRenderWireframe},
        {&KalmirController::OnRender_NoEffects, eRenderNoEffects},
        {&KalmirController::OnRender_WireframeNoEffects, eRenderWireframeNoEffects},
        {&KalmirController::OnRender_DepthComplexity, eRenderDepthComplexity},
        {&KalmirController::OnRender_Effects, eRenderEffects},
    };
    for (const auto& c : cases)
    {
        m_controller->updates.clear();
        (m_controller.get()->*c.slot)();
        EXPECT_EQ(Data().GetRenderingMode(), c.mode);
        // The braces make a list holding the single code 8, not eight zeros, so a second redraw
        // would fail here.
        EXPECT_EQ(m_controller->updates, std::vector<unsigned>{8}) << "mode " << c.mode;
    }
}

TEST_F(ViewOptionsTest, CullingChoicesExcludeEachOtherAndDisablingRedrawsTwice)
{
    const struct
    {
        const char* what;
        // Brings the culling into the state the case starts from. It is empty for the first case,
        // and calling an empty std::function throws, hence the test in the loop.
        std::function<void(KalmirController&)> before;
        std::function<void(KalmirController&)> choose;
        bool front, back;
        // Disabling expects two entries, {8, 8}, where choosing a side expects one.
        std::vector<unsigned> updates;
    } cases[] = {
        {"front", nullptr, [](KalmirController& k) { k.OnCull_Front(); }, true, false, {8}},
        {"back after front",
         [](KalmirController& k) { k.OnCull_Front(); },
         [](KalmirController& k) { k.OnCull_Back(); },
         false,
         true,
         {8}},
        {"front after back",
         [](KalmirController& k) { k.OnCull_Back(); },
         [](KalmirController& k) { k.OnCull_Front(); },
         true,
         false,
         {8}},
        {"disable after front",
         [](KalmirController& k) { k.OnCull_Front(); },
         [](KalmirController& k) { k.OnCull_Disable(); },
         false,
         false,
         {8, 8}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.before)
            c.before(*m_controller);
        // Cleared after the preparation, so that "back after front" counts only what OnCull_Back
        // asks for and not what OnCull_Front added.
        m_controller->updates.clear();
        c.choose(*m_controller);
        EXPECT_EQ(Data().GetCullFront(), c.front);
        EXPECT_EQ(Data().GetCullBack(), c.back);
        EXPECT_EQ(m_controller->updates, c.updates);
    }
}

TEST_F(ViewOptionsTest, TogglesAskForTheUpdateTheirViewNeeds)
{
    using Toggle = void (KalmirController::*)(bool);
    using Getter = bool (CKalmirData::*)() const;
    const struct
    {
        const char* what;
        Toggle toggle;
        Getter get;
        // An empty list means the toggle must ask for nothing at all.
        std::vector<unsigned> updates;
    } cases[] = {
        // Antialiasing needs a new renderer; the grid and the axis helper are read every frame.
        {"antialias", &KalmirController::OnAntialias, &CKalmirData::GetAntialiasing, {5}},
        {"depth test", &KalmirController::OnDepthTest, &CKalmirData::GetDepthTest, {8}},
        {"grid", &KalmirController::OnShowGrid, &CKalmirData::ShowGrid, {}},
        {"axis helper", &KalmirController::OnShowAxisHelper, &CKalmirData::ShowAxisHelper, {}},
        {"default lighting", &KalmirController::OnDefaultLighting, &CKalmirData::GetDefaultLighting, {8}},
    };
    // Both values are tried, off and then on, so a slot that ignored its argument would fail one
    // of the two passes.
    for (const auto& c : cases)
        for (bool on : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (on ? " on" : " off"));
            m_controller->updates.clear();
            (m_controller.get()->*c.toggle)(on);
            EXPECT_EQ((Data().*c.get)(), on);
            EXPECT_EQ(m_controller->updates, c.updates);
        }

    // The last toggle leaves {8} in the list. OnApplyShaders has no setting to read back here, so
    // its update is the only thing checked.
    m_controller->updates.clear();
    m_controller->OnApplyShaders();
    EXPECT_EQ(m_controller->updates, std::vector<unsigned>{7});
}

TEST_F(ViewOptionsTest, TheChoicesPersistToTheNextRun)
{
    m_controller->OnCull_Front();
    m_controller->OnAntialias(false);
    m_controller->OnDepthTest(false);
    m_controller->OnShowGrid(false);
    m_controller->OnShowAxisHelper(false);
    m_controller->OnDefaultLighting(false);
    // Wireframe and zoom differ from the modes expected of the next run, so the last two checks
    // would notice if either had been stored.
    m_controller->OnRender_Wireframe();
    m_controller->OnSetMouseMode_Zoom();
    // The settings are written back when the controller goes.
    m_controller.reset();

    // Built only after the reset, when the settings have been written. Data() can't be used from
    // here on, as it reads through the destroyed controller.
    CKalmirData next(nullptr);
    EXPECT_TRUE(next.GetCullFront());
    EXPECT_FALSE(next.GetCullBack());
    EXPECT_FALSE(next.GetAntialiasing());
    EXPECT_FALSE(next.GetDepthTest());
    EXPECT_FALSE(next.ShowGrid());
    EXPECT_FALSE(next.ShowAxisHelper());
    EXPECT_FALSE(next.GetDefaultLighting());
    // The rendering and mouse modes last for the run only.
    EXPECT_EQ(next.GetRenderingMode(), eRenderEffects);
    EXPECT_EQ(next.GetMouseMoveMode(), eMouseSelect);
}

TEST_F(ViewOptionsTest, MouseModesAskForNoUpdateAndKeysWithoutAViewGoOn)
{
    using Slot = void (KalmirController::*)();
    const struct
    {
        Slot slot;
        EMouseMoveMode mode;
    } cases[] = {
        {&KalmirController::OnSetMouseMode_Pan, eMousePan},
        {&KalmirController::OnSetMouseMode_Rotate, eMouseRotate},
        {&KalmirController::OnSetMouseMode_Zoom, eMouseZoom},
        {&KalmirController::OnSetMouseMode_Select, eMouseSelect},
    };
    for (const auto& c : cases)
    {
        (m_controller.get()->*c.slot)();
        EXPECT_EQ(Data().GetMouseMoveMode(), c.mode);
    }
    // Nothing in this test clears the list, so one check after the loop covers all four mouse
    // modes.
    EXPECT_TRUE(m_controller->updates.empty());

    // A new QKeyEvent starts out accepted, so finding it not accepted afterwards shows that the
    // handler ignored it and left it to go on.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    m_controller->keyPressEvent(&press);
    EXPECT_FALSE(press.isAccepted());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    m_controller->keyReleaseEvent(&release);
    EXPECT_FALSE(release.isAccepted());

    // The camera commands without a view do nothing.
    m_controller->OnCameraSelectionChanged(0);
    EXPECT_EQ(Data().GetCurrentCamera().number, SCamera::c_freeCamera);
    Data().SetCurrentCameraNumber(2);
    EXPECT_TRUE(m_controller->updates.empty());
}

TEST_F(ViewOptionsTest, TheBackgroundColourGoesThroughTheColourDialog)
{
    // A saved scene with the colour (0.5, 0.25, 1.0), opened unmodified.
    scenefixture::TempDir dir;
    {
        scenefixture::SceneRecord record(1, 1, 0, 0, 0);
        record.scene.backgroundColour[0] = 0.5f;
        record.scene.backgroundColour[1] = 0.25f;
        record.scene.backgroundColour[2] = 1.0f;
        ASSERT_TRUE(record.Write(dir.File("coloured.kiv")));
    }
    m_scene = std::make_unique<CScene>(dir.File("coloured.kiv"));
    // The controller gets a plain pointer; m_scene keeps the ownership, so the scene has to stay
    // alive while it is open.
    m_controller->SetOpenScene(m_scene.get());
    // Starting unmodified lets the later checks put any change down to the dialog.
    ASSERT_FALSE(m_scene->GetModified());

    QColor offered;
    QString title;
    // Set up before the slot is called, because the slot does not return until the dialog has been
    // closed.
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            offered = dialog->currentColor();
            title = dialog->windowTitle();
            dialog->reject();
        });
    m_controller->OnChangeBackgroundColour();
    // Channels are cut down to whole numbers, not rounded: 0.5 * 255 = 127.5 gives 127, 0.25 * 255
    // = 63.75 gives 63, and 1.0 gives 255.
    EXPECT_EQ(offered, QColor(127, 63, 255));
    EXPECT_EQ(title, QStringLiteral("Background Colour"));
    EXPECT_FALSE(m_scene->GetModified()) << "cancelled";
    EXPECT_FLOAT_EQ(m_scene->GetBackgroundColour().x, 0.5f);
    EXPECT_TRUE(m_controller->updates.empty());

    whenModal(
        [](QWidget* w)
        {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // Red is (1, 0, 0), which differs from the saved (0.5, 0.25, 1.0) in every channel, so
            // each one must really be written.
            dialog->setCurrentColor(Qt::red);
            dialog->accept();
        });
    m_controller->OnChangeBackgroundColour();
    const MOXTVec3 chosen = m_scene->GetBackgroundColour();
    EXPECT_FLOAT_EQ(chosen.x, 1.0f);
    EXPECT_FLOAT_EQ(chosen.y, 0.0f);
    EXPECT_FLOAT_EQ(chosen.z, 0.0f);
    EXPECT_TRUE(m_scene->GetModified());
    // The cancelled round left the list empty, so this single redraw comes from the accepted
    // colour.
    EXPECT_EQ(m_controller->updates, std::vector<unsigned>{8});
}
} // namespace
