// The camera and light properties dialogs opened through the real controller on a written
// scene, shown on a real display: their parent, their pictures, what the controller refreshes
// after an edit, and the current view's switch to the free camera.
#include "GuiFixture.h"
#include "support/kiv_fixture.h"
#include "support/scene_fixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "dialogs/CameraPropertiesDialog.h"
#include "dialogs/LightPropertiesDialog.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
// Under Xvfb the windows go to the X server, not to the offscreen platform.
const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

// The controller with the scene and the refreshes it asks for in view.
class CSceneController : public KalmirController
{
public:
    using KalmirController::SetOpenScene;
    // Categories in the order the controller asked for them; a test clears the list before the
    // action whose refreshes it wants to see.
    std::vector<int> trees;

protected:
    // Notes the category, then hands it to the base class, so that recording does not replace the
    // controller's own handling.
    void HandleUpdateTrees(int category) override
    {
        trees.push_back(category);
        KalmirController::HandleUpdateTrees(category);
    }
};

// Writes a picture for a person to look at when MOX_GRAB_DIR names a folder. The result of the
// save is not checked, so a failed write does not fail the test.
void Save(const QImage& picture, const char* name)
{
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
        picture.save(grabs + QLatin1Char('/') + QLatin1String(name));
}
} // namespace

// Owns the scene and the view, while the controller gets plain pointers to both and must be told
// to drop them before they are destroyed.
class ControllerPropertyDialogs : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
        const std::string path = homePath() + "/lights.kiv";
        // The tests count on cameras 0 and 1 and lights 0 to 2 being there, and use camera 2 and
        // light 3 as the first indices past the end.
        scenefixture::SceneRecord record(1, 1, 0, 3, 2);
        record.scene.lights[1].lightType = 1;
        record.scene.lights[2].lightType = 2;
        record.scene.lights[2].falloffAngle = 45.0f;
        SKIVNode& camera = record.scene.nodes[4];
        // The record's name is a C allocation: it is freed before the pointer is replaced, or the
        // old string would leak.
        std::free(camera.name);
        // The two escaped bytes are one UTF-8 letter outside ASCII, so the camera's name cannot
        // pass through as plain ASCII text.
        camera.name = kivfixture::String("Kamera \xC3\x9C");
        ASSERT_TRUE(record.Write(path));

        controller = std::make_unique<CSceneController>();
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        controller->SetMainWindow(&window);
        // Path and loaded scene are handed over separately, without the controller's own file
        // opening, which leaves the scene's ownership with the fixture.
        controller->GetKalmirData()->SetKivFilename(path, std::string());
        scene = std::make_unique<CScene>(path);
        scene->Load();
        controller->SetOpenScene(scene.get());
    }
    // The order matters: the controller forgets the view before it goes, the view goes before the
    // controller and scene it was built on, and the scene outlives the controller that pointed to
    // it.
    void TearDown() override
    {
        controller->SetMainScenePanel(nullptr);
        view.reset();
        controller->SetOpenScene(nullptr);
        controller.reset();
        scene.reset();
        GuiFixture::TearDown();
    }
    // Runs `open`; the dialog it shows is grabbed, edited by `edit` and closed by `button`.
    QImage Run(const std::function<void()>& open, const std::function<void(QDialog*)>& edit,
               QDialogButtonBox::StandardButton button, QWidget** parent = nullptr)
    {
        QImage picture;
        bool shown = false;
        // Must be set up before open() is called, since open() does not return until this callback
        // has closed the dialog.
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<QDialog*>(w);
                // A failed ASSERT here leaves just the lambda, not the test; shown then stays
                // false and the check after open() reports it.
                ASSERT_NE(dialog, nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
                shown = true;
                if (parent)
                    *parent = dialog->parentWidget();
                // Taken before the edit, so the picture shows the values the dialog opened with.
                picture = dialog->grab().toImage();
                edit(dialog);
                // Comes last because the click ends the dialog; going through the real button
                // takes the same accept or reject route as a user.
                dialog->findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
            });
        open();
        EXPECT_TRUE(shown);
        return picture;
    }

    std::unique_ptr<CSceneController> controller;
    QMainWindow window;
    std::unique_ptr<CScene> scene;
    // Stays null except in the current view test, so the other tests run a controller without a
    // scene view.
    std::unique_ptr<CScenePanel> view;
};

TEST_F(ControllerPropertyDialogs, OpenOnTheMainWindowAndRefreshTheirCategory)
{
    struct Case
    {
        const char* what;
        std::function<void()> open;
        // Object name of the spin box to edit; both fields are set to 0.5, which the checks after
        // the loop read back from the scene.
        const char* field;
        const char* picture;
        int category; // of the trees
    };
    const Case cases[] = {
        {"camera", [this]() { controller->OpenCameraPropertiesDialog(0); }, "txtNear", "camera_dialog.png",
         1001},
        {"spot light", [this]() { controller->OpenLightPropertiesDialog(2); }, "spnRed", "light_dialog.png",
         1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        controller->trees.clear();
        QWidget* parent = nullptr;
        const QImage picture = Run(
            c.open, [&c](QDialog* d) { d->findChild<QDoubleSpinBox*>(c.field)->setValue(0.5); },
            QDialogButtonBox::Ok, &parent);
        EXPECT_EQ(parent, &window);
        ASSERT_FALSE(picture.isNull());
        EXPECT_GE(picture.height(), 300);
        Save(picture, c.picture);
        ASSERT_FALSE(controller->trees.empty());
        // Looks at the first refresh alone; further ones may follow it.
        EXPECT_EQ(controller->trees.front(), c.category);
        EXPECT_TRUE(scene->GetModified());
    }
    // Read after both dialogs have closed, so the light's edit is also shown to leave the camera's
    // accepted one in place.
    EXPECT_FLOAT_EQ(scene->GetCamera(0).nearPlane, 0.5f);
    EXPECT_FLOAT_EQ(scene->GetLight(2).colour[0], 0.5f);
}

TEST_F(ControllerPropertyDialogs, CancelAfterEditsLeavesAnUnchangedSceneUnmodified)
{
    // Nothing the user keeps changes: the next open or quit has nothing to ask about.
    ASSERT_FALSE(scene->GetModified());
    const std::function<void()> opens[] = {[this]() { controller->OpenCameraPropertiesDialog(1); },
                                           [this]() { controller->OpenLightPropertiesDialog(2); }};
    for (const auto& open : opens)
    {
        Run(
            open,
            [](QDialog* d)
            {
                // Changes every enabled number. A spin box clamps to its range, so a field already
                // at its maximum keeps its value.
                for (QDoubleSpinBox* field : d->findChildren<QDoubleSpinBox*>())
                    if (field->isEnabled())
                        field->setValue(field->value() + 1.0);
            },
            QDialogButtonBox::Cancel);
        EXPECT_FALSE(scene->GetModified());
    }
    // An accepted edit marks the scene, and a cancelled dialog after it leaves that mark.
    Run(
        opens[0], [](QDialog* d) { d->findChild<QDoubleSpinBox*>("txtNear")->setValue(0.5); },
        QDialogButtonBox::Ok);
    ASSERT_TRUE(scene->GetModified());
    Run(
        opens[1], [](QDialog* d) { d->findChild<QDoubleSpinBox*>("spnRed")->setValue(0.25); },
        QDialogButtonBox::Cancel);
    EXPECT_TRUE(scene->GetModified());
    // The cancelled light dialog takes back its own edit, not the camera edit accepted before it.
    EXPECT_FLOAT_EQ(scene->GetCamera(1).nearPlane, 0.5f);
}

TEST_F(ControllerPropertyDialogs, CurrentViewSwitchesTheViewToItsFreeCameraFirst)
{
    view = std::make_unique<CScenePanel>(scene.get(), *controller);
    controller->SetMainScenePanel(view.get());
    // A copy, so it still holds the original position after the dialog has moved the view.
    SCamera start = scene->GetCamera(1);
    view->SetCamera(start);
    view->SetCameraNumber(1); // following scene camera 1
    // Created after the view is set up, so signals sent during that set-up are not counted.
    QSignalSpy nullified(view.get(), &CScenePanel::CameraNullified);

    // Cancel has to run first: after an accepted pass the view would stand at x + 40, and a
    // cancelled one would return there instead of to the start.
    for (bool cancel : {true, false})
    {
        SCOPED_TRACE(cancel ? "cancelled" : "accepted");
        // A number neither scene camera has, so a callback that did not run is noticed below.
        int numberWhenShown = 99;
        float movedTo = 0;
        const QImage picture =
            Run([this]() { controller->OnOpenCurrentViewDialog(); },
                [&](QDialog* d)
                {
                    numberWhenShown = view->GetCamera().number;
                    EXPECT_EQ(d->windowTitle(), "Current View Properties");
                    d->findChild<QDoubleSpinBox*>("txtFromX")->setValue(start.position.x + 40);
                    // Read before any button is pressed: the edit must reach the view while the
                    // dialog is still open.
                    movedTo = view->GetCamera().position.x;
                },
                cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok);
        EXPECT_EQ(numberWhenShown, SCamera::c_freeCamera);
        EXPECT_FLOAT_EQ(movedTo, start.position.x + 40);
        // Cancel restores the position but not the link to scene camera 1; the next check expects
        // the free camera in both passes.
        EXPECT_FLOAT_EQ(view->GetCamera().position.x, cancel ? start.position.x : start.position.x + 40);
        EXPECT_EQ(view->GetCamera().number, SCamera::c_freeCamera);
        if (cancel)
            Save(picture, "current_view_dialog.png");
    }
    EXPECT_GE(nullified.count(), 3);
    EXPECT_FALSE(scene->GetModified());
}

TEST_F(ControllerPropertyDialogs, NothingOpensForWhatTheSceneDoesNotHave)
{
    // Each would block in exec() if it opened.
    controller->OpenCameraPropertiesDialog(2);
    controller->OpenCameraPropertiesDialog(-2);
    controller->OpenCameraPropertiesDialog(-1); // no view
    controller->OnOpenCurrentViewDialog();      // no view
    controller->OpenLightPropertiesDialog(3);
    controller->SetOpenScene(nullptr);
    controller->OpenCameraPropertiesDialog(0);
    controller->OpenLightPropertiesDialog(0);
    controller->SetOpenScene(scene.get());
    EXPECT_FALSE(scene->GetModified());

    // Without a view the view camera is a default one and takes no writes.
    SCamera moved = scene->GetCamera(0);
    controller->GetKalmirData()->SetCurrentCamera(moved);
    const SCamera now = controller->GetKalmirData()->GetCurrentCamera();
    EXPECT_EQ(now.number, SCamera::c_freeCamera);
    // Compared with a freshly built SCamera, not with scene camera 0, to show that the write above
    // was dropped.
    EXPECT_EQ(now.fov, SCamera().fov);
    EXPECT_EQ(now.position.z, SCamera().position.z);
}
