// The camera properties dialog on a written scene and on the view camera: what it shows,
// what each field writes, and what cancelling puts back.
#include "CancelWays.h"
#include "FieldTyping.h"
#include "PropertySceneFixture.h"
#include "StoredValueChecks.h"
#include "WholeScene.h"

#include "dialogs/CameraPropertiesDialog.h"
#include "support/kiv_fixture.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using Updates = std::vector<unsigned>;

const char* const c_fields[] = {"txtFOV", "txtFar", "txtNear", "txtFromX", "txtFromY", "txtFromZ",
                                "txtToX", "txtToY", "txtToZ",  "txtUpX",   "txtUpY",   "txtUpZ"};

void ExpectVec(const MOXTVec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}
} // namespace

class CameraDialog : public PropertySceneTest
{
protected:
    std::unique_ptr<CameraPropertiesDialog> Open(int camera, QString* box = nullptr)
    {
        return OpenAnswering<CameraPropertiesDialog>(camera, box);
    }
    static QDoubleSpinBox* Field(const std::unique_ptr<CameraPropertiesDialog>& d, const char* name)
    {
        return Child<QDoubleSpinBox>(d.get(), name);
    }
};

TEST_F(CameraDialog, OpensWithTheCameraShownAndWritesNothing)
{
    SCamera view = ViewCamera();
    view.number = 1;
    host->settings->currentCamera = view;

    struct Case
    {
        int camera;
        QString title;
        bool nameShown;
        QString name;
        QString box;
        bool fovEditable;
        bool fromEditable; // the three From fields
        bool aimEditable;  // the six To and Up fields, which a scene camera does not keep
    };
    const Case cases[] = {
        {-1, "Current View Properties", false, "", "", true, true, true},
        {0, "Camera Properties", true, "Camera0", "", true, true, false},
        {1, "Camera Properties", true, QString::fromUtf8("Kamera \xC3\x9C"),
         QString::fromUtf8(
             "Warning|Camera 'Kamera \xC3\x9C' FOV contains animation: Editing has been disabled."),
         false, true, false},
        {2, "Camera Properties", true, "Tracker", "", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.camera);
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        QString box;
        auto d = Open(c.camera, &box);
        EXPECT_EQ(d->windowTitle(), c.title);
        EXPECT_EQ(!Child<QGroupBox>(d.get(), "CameraNameGroup")->isHidden(), c.nameShown);
        EXPECT_EQ(Child<QLineEdit>(d.get(), "txtCamName")->text(), c.name);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(Field(d, "txtFOV")->isEnabled(), c.fovEditable);
        EXPECT_TRUE(Field(d, "txtFar")->isEnabled());
        EXPECT_TRUE(Field(d, "txtNear")->isEnabled());
        for (int i = 3; i < 12; ++i)
            EXPECT_EQ(Field(d, c_fields[i])->isEnabled(), i < 6 ? c.fromEditable : c.aimEditable) << c_fields[i];

        const SCamera shown = c.camera == -1 ? view : scene->GetCamera(c.camera);
        const float values[] = {shown.fov,        shown.farPlane,   shown.nearPlane, shown.position.x,
                                shown.position.y, shown.position.z, shown.target.x,  shown.target.y,
                                shown.target.z,   shown.up.x,       shown.up.y,      shown.up.z};
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(Field(d, c_fields[i])->value(), values[i], 1e-4) << c_fields[i];
        d->accept();
        EXPECT_EQ(host->updates, Updates{});
        EXPECT_FALSE(scene->GetModified());
        EXPECT_EQ(host->settings->currentCameraWrites, 0);
        dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
    }
}

TEST_F(CameraDialog, EachFieldWritesItsGroupOfTheSceneCamera)
{
    struct Case
    {
        const char* field;
        double value;
        int camera;
        std::function<void(const SCamera& before, const SCamera& after)> check;
    };
    const Case cases[] = {
        {"txtNear", 2.5, 0,
         [](const SCamera&, const SCamera& a)
         {
             EXPECT_FLOAT_EQ(a.nearPlane, 2.5f);
             EXPECT_FLOAT_EQ(a.fov, 0.7f);
             EXPECT_FLOAT_EQ(a.farPlane, 1000.0f);
         }},
        {"txtFromX", 12.0, 0, [](const SCamera&, const SCamera& a) { ExpectVec(a.position, 12, 0, 100); }},
        // The scene keeps no target or up of its own cameras: the write changes neither.
        {"txtToX", 50.0, 0,
         [](const SCamera& b, const SCamera& a) { ExpectVec(a.target, b.target.x, b.target.y, b.target.z); }},
        {"txtUpY", -1.0, 0,
         [](const SCamera& b, const SCamera& a) { ExpectVec(a.up, b.up.x, b.up.y, b.up.z); }},
        // A field of view wider than the form allows shows clamped; the far plane's write
        // keeps it as stored.
        {"txtFar", 20.0, 3,
         [](const SCamera&, const SCamera& a)
         {
             EXPECT_FLOAT_EQ(a.fov, 4.0f);
             EXPECT_FLOAT_EQ(a.farPlane, 20.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        scene = LoadCopy();
        host->scene = scene.get();
        Quiet();
        const SCamera before = scene->GetCamera(c.camera);
        auto d = Open(c.camera);
        Field(d, c.field)->setValue(c.value);
        c.check(before, scene->GetCamera(c.camera));
        EXPECT_EQ(host->updates, Updates{2});
        EXPECT_TRUE(scene->GetModified());
        d->accept();
        c.check(before, scene->GetCamera(c.camera));
    }
}

TEST_F(CameraDialog, CancelPutsTheSceneCameraAndTheModifiedFlagBack)
{
    struct Case
    {
        const char* what;
        int camera;
        std::function<void(CameraPropertiesDialog*)> edit;
        Updates updates; // of the edits and the cancel together
    };
    auto type = [](CameraPropertiesDialog* d, const char* text)
    {
        auto* name = Child<QLineEdit>(d, "txtCamName");
        name->setText(QString::fromUtf8(text));
        emit name->editingFinished();
    };
    const Case cases[] = {
        // Nothing to put back: nothing is written.
        {"nothing changed", 0, [](CameraPropertiesDialog*) {}, {}},
        {"renamed, moved and narrowed",
         0,
         [type](CameraPropertiesDialog* d)
         {
             type(d, "K\xC3\xA4mera");
             Child<QDoubleSpinBox>(d, "txtFOV")->setValue(0.25);
             Child<QDoubleSpinBox>(d, "txtFromZ")->setValue(-3);
         },
         {2, 2, 2, 2}},
        {"clamped field of view",
         3,
         [](CameraPropertiesDialog* d) { Child<QDoubleSpinBox>(d, "txtNear")->setValue(3); },
         {2, 2}},
    };
    // A scene without changes has none after Cancel, so nothing asks to save it; one that
    // had changes keeps them marked.
    for (const Case& c : cases)
        for (const bool modifiedBefore : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (modifiedBefore ? ", modified before" : ", unmodified"));
            scene = LoadCopy();
            host->scene = scene.get();
            ASSERT_FALSE(scene->GetModified());
            if (modifiedBefore)
                scene->SetModified();
            Quiet();
            const std::string before = DumpCamera(*scene, c.camera);
            auto d = Open(c.camera);
            c.edit(d.get());
            d->reject();
            EXPECT_EQ(DumpCamera(*scene, c.camera), before);
            EXPECT_EQ(d->result(), QDialog::Rejected);
            EXPECT_EQ(scene->GetModified(), modifiedBefore);
            EXPECT_EQ(host->updates, c.updates);
        }
}

TEST_F(CameraDialog, CancelLeavesTheWholeSceneAsItWas)
{
    // Camera 2 moves from (0, 0, 50) at frame 0 to (5, 0, 50) at frame 1; half-way its
    // values are those of neither key.
    struct Case
    {
        const char* what;
        int camera;
        float frame;
        std::function<void(CameraPropertiesDialog*)> edit;
        Updates cancelled; // what cancelling sends: nothing when there is nothing to put back
    };
    auto type = [](CameraPropertiesDialog* d, const char* text)
    {
        auto* name = Child<QLineEdit>(d, "txtCamName");
        name->setText(QString::fromUtf8(text));
        emit name->editingFinished();
    };
    const Case cases[] = {
        {"moving camera half-way, nothing edited", 2, 0.5f, [](CameraPropertiesDialog*) {}, {}},
        {"moving camera half-way, far edited",
         2,
         0.5f,
         [](CameraPropertiesDialog* d) { Child<QDoubleSpinBox>(d, "txtFar")->setValue(2000); },
         {2}},
        {"moving camera half-way, renamed",
         2,
         0.5f,
         [type](CameraPropertiesDialog* d) { type(d, "Follower"); },
         {2}},
        {"still camera renamed, moved and narrowed",
         0,
         0.0f,
         [type](CameraPropertiesDialog* d)
         {
             type(d, "K\xC3\xA4mera");
             Child<QDoubleSpinBox>(d, "txtFOV")->setValue(0.25);
             Child<QDoubleSpinBox>(d, "txtFromZ")->setValue(-3);
         },
         {2}},
        {"still camera edited and edited back",
         0,
         0.0f,
         [](CameraPropertiesDialog* d)
         {
             Child<QDoubleSpinBox>(d, "txtNear")->setValue(7);
             Child<QDoubleSpinBox>(d, "txtNear")->setValue(1);
         },
         {}},
    };
    for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + way.what);
            scene = LoadCopy();
            host->scene = scene.get();
            if (c.frame != 0.0f)
                scene->SetCurrentFrame(c.frame);
            scene->RestoreModified(false);
            const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
            const std::string shown = DumpCamera(*scene, c.camera);
            auto d = Open(c.camera);
            c.edit(d.get());
            Quiet();
            way.cancel(*d);
            EXPECT_EQ(d->result(), QDialog::Rejected);
            // A shown dialog opens with the focus in its name field, which finishes its edit
            // on closing: the name it still shows is no rename.
            EXPECT_EQ(host->updates, c.cancelled);
            EXPECT_EQ(DumpCamera(*scene, c.camera), shown);
            EXPECT_FALSE(scene->GetModified());
            dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
        }
}

// A scene camera's To and Up come from the way its node points: typed From moves the
// camera without turning it, so the greyed To moves with it at each keystroke, and shows
// what the dialog opened again shows. The view camera looks at its own target, which
// stays. OK keeps the move and nothing else; every cancel leaves the scene as it was.
TEST_F(CameraDialog, TheGreyedToFollowsATypedFrom)
{
    const SCamera view = ViewCamera();
    auto texts = [](const std::unique_ptr<CameraPropertiesDialog>& d, int first)
    {
        QStringList shown;
        for (int i = first; i < first + 3; ++i)
            shown << Field(d, c_fields[i])->text();
        return shown.join(' ').toStdString();
    };
    struct Case
    {
        int camera;
        std::string toAfterX;  // To shown once From X reads 4
        std::string toAfterXY; // and once From Y reads 3 as well
        std::string toOpened;  // To shown when opened again after Cancel
    };
    const Case cases[] = {
        {0, "4.00000 -1.00000 100.00000", "4.00000 2.00000 100.00000", "0.00000 -1.00000 100.00000"},
        {-1, "4.00000 5.00000 6.00000", "4.00000 5.00000 6.00000", "4.00000 5.00000 6.00000"},
    };
    for (const Case& c : cases)
        for (const dialogtest::SEndWay& way : dialogtest::EndWays())
        {
            SCOPED_TRACE(std::to_string(c.camera) + ", " + way.what);
            host->scene = nullptr;
            scene = LoadCopy();
            host->scene = scene.get();
            host->settings->currentCamera = view;
            const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
            std::unique_ptr<CScene> moved = LoadCopy();
            SCamera camera = moved->GetCamera(0);
            camera.position = MOXTVec3(4, 3, camera.position.z);
            moved->SetCamera(0, camera);

            auto d = Open(c.camera);
            const std::string up = texts(d, 9);
            dialogtest::ShowWithFocusIn(*d, Field(d, "txtFromX"));
            dialogtest::TypeInto(Field(d, "txtFromX"), "4");
            EXPECT_EQ(texts(d, 6), c.toAfterX);
            dialogtest::TypeInto(Field(d, "txtFromY"), "3");
            EXPECT_EQ(texts(d, 6), c.toAfterXY);
            EXPECT_EQ(texts(d, 9), up);
            way.end(*d);
            EXPECT_EQ(d->result(), way.accepted ? QDialog::Accepted : QDialog::Rejected);
            d.reset();

            auto again = Open(c.camera);
            EXPECT_EQ(texts(again, 6), way.accepted ? c.toAfterXY : c.toOpened);
            EXPECT_EQ(texts(again, 9), up);
            again->reject();
            if (c.camera == -1)
            {
                ExpectVec(host->settings->currentCamera.target, 4, 5, 6);
                dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
            }
            else
            {
                dialogtest::ExpectSameScene(way.accepted ? dialogtest::WholeScene(*moved) : before,
                                            dialogtest::WholeScene(*scene));
            }
        }
}

// From is where the camera stands in the scene, as the dialog shows it, also for a camera
// whose node hangs under another node that is moved, turned or scaled: typed From, the camera
// stands there, the greyed To keeps its way of looking from there, and the dialog opened again
// shows what was typed.
TEST_F(CameraDialog, FromIsWhereACameraUnderAMovedParentStands)
{
    const float half = std::sqrt(0.5f);
    struct Case
    {
        const char* what;
        float position[3];
        float rotation[4]; // quaternion x, y, z, w
        float scale;
    };
    const Case cases[] = {
        {"moved", {10, 0, 0}, {0, 0, 0, 1}, 1},
        {"moved and turned", {10, 0, 0}, {0, 0, half, half}, 1},
        {"turned about two axes", {0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, 1},
        {"moved, turned and scaled", {-2, 7, 1}, {half, 0, 0, half}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Camera0's node under Object0, which is placed as the case says.
        ASSERT_NO_FATAL_FAILURE(RewriteSavedScene(
            [&](CMOXTModelKIV& model)
            {
                SKIVNode& parent = model.nodes[0];
                kivfixture::StaticPosition(parent, c.position[0], c.position[1], c.position[2]);
                kivfixture::StaticRotation(parent, c.rotation[0], c.rotation[1], c.rotation[2], c.rotation[3]);
                kivfixture::StaticScale(parent, c.scale, c.scale, c.scale);
                model.nodes[model.numMeshNodes + model.numLights].parentIndex = 0;
            }));
        scene = LoadCopy();
        host->scene = scene.get();
        const SCamera before = scene->GetCamera(0);
        const MOXTVec3 look(before.target.x - before.position.x, before.target.y - before.position.y,
                            before.target.z - before.position.z);

        auto d = Open(0);
        dialogtest::ShowWithFocusIn(*d, Field(d, "txtFromX"));
        dialogtest::TypeInto(Field(d, "txtFromX"), "4");
        dialogtest::TypeInto(Field(d, "txtFromY"), "3");
        dialogtest::TypeInto(Field(d, "txtFromZ"), "50");
        const SCamera typed = scene->GetCamera(0);
        ExpectVec(typed.position, 4, 3, 50);
        ExpectVec(typed.target, 4 + look.x, 3 + look.y, 50 + look.z);
        ExpectVec(typed.up, before.up.x, before.up.y, before.up.z);
        const double shownTo[3] = {4 + look.x, 3 + look.y, 50 + look.z};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Field(d, c_fields[6 + i])->value(), shownTo[i], 1e-4) << c_fields[6 + i];
        d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        d.reset();

        auto again = Open(0);
        const double shown[6] = {4, 3, 50, shownTo[0], shownTo[1], shownTo[2]};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(Field(again, c_fields[3 + i])->value(), shown[i], 1e-4) << c_fields[3 + i];
        again->reject();
    }
}

TEST_F(CameraDialog, ANameStillBeingTypedWhenEscapeIsPressedIsPutBackToo)
{
    const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
    auto d = Open(0);
    dialogtest::TypeThenEscape(*d, Child<QLineEdit>(d.get(), "txtCamName"), "X");
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(scene->GetCameraName(0), "Camera0");
    EXPECT_FALSE(scene->GetModified());
    dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
}

// Return in the name field renames the camera at once (the trees and the toolbar's camera
// list follow update 2) and leaves the dialog open: every way of cancelling still puts back
// the name and a Near typed before it, and OK keeps both and nothing else.
TEST_F(CameraDialog, ReturnInTheNameRenamesAndKeepsTheDialogOpen)
{
    const dialogtest::SNameField name = {"txtCamName", "txtFar", &CScene::GetCameraName,
                                         &CScene::SetCameraName, 0};
    for (const dialogtest::SEndWay& way : dialogtest::EndWays())
    {
        SCOPED_TRACE(way.what);
        host->scene = nullptr;
        scene = LoadCopy();
        host->scene = scene.get();
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        std::unique_ptr<CScene> edited = LoadCopy();
        SCamera camera = edited->GetCamera(0);
        camera.nearPlane = 2.0f;
        edited->SetCamera(0, camera);
        edited->SetCameraName(0, "CamR");
        auto d = Open(0);
        dialogtest::ShowWithFocusIn(*d, Field(d, "txtNear"));
        dialogtest::TypeInto(Field(d, "txtNear"), "2");
        dialogtest::ExpectReturnRenamesThenEndsAs(*d, *scene, *host, name, "CamR", 2, way, before,
                                                  dialogtest::WholeScene(*edited));
    }
}

TEST_F(CameraDialog, RenameIsStoredAsTypedAtOnce)
{
    auto d = Open(1);
    auto* name = Child<QLineEdit>(d.get(), "txtCamName");
    name->setText(QString::fromUtf8("\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9 2"));
    emit name->editingFinished();
    EXPECT_EQ(scene->GetCameraName(1), "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9 2");
    EXPECT_EQ(host->updates, Updates{2});
    d->reject();
    EXPECT_EQ(scene->GetCameraName(1), "Kamera \xC3\x9C");
}

TEST_F(CameraDialog, CurrentViewWritesTheViewCameraAndCancelPutsItBack)
{
    SCamera view = ViewCamera();
    view.number = 0;
    host->settings->currentCamera = view;

    for (bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancelled" : "accepted");
        host->settings->currentCamera = view;
        host->settings->currentCameraWrites = 0;
        auto d = Open(-1);
        Field(d, "txtFromX")->setValue(7);
        Field(d, "txtToY")->setValue(-8);
        const SCamera& now = host->settings->currentCamera;
        ExpectVec(now.position, 7, 2, 3);
        ExpectVec(now.target, 4, -8, 6);
        EXPECT_FLOAT_EQ(now.fov, 0.9f);
        EXPECT_EQ(now.number, SCamera::c_freeCamera);
        if (cancel)
            d->reject();
        else
            d->accept();
        ExpectVec(now.position, cancel ? 1.0f : 7.0f, 2, 3);
        ExpectVec(now.target, 4, cancel ? 5.0f : -8.0f, 6);
        EXPECT_EQ(now.number, SCamera::c_freeCamera);
        EXPECT_EQ(host->settings->currentCameraWrites, cancel ? 3 : 2);
        EXPECT_FALSE(scene->GetModified());
    }
}

// OK keeps the live edits, and only them: an edit of the field of view on a moving camera
// half-way through its animation leaves its position keys as they were.
TEST_F(CameraDialog, OkOnAMovingCameraKeepsTheEditAndNothingElse)
{
    scene = LoadCopy();
    host->scene = scene.get();
    scene->SetCurrentFrame(0.5f);
    scene->RestoreModified(false);
    const float fov = scene->GetCamera(2).fov;
    const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
    auto d = Open(2);
    Field(d, "txtFOV")->setValue(0.25);
    Quiet();
    d->accept();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(scene->GetCamera(2).fov, 0.25f);
    EXPECT_TRUE(scene->GetModified());
    // Put the field of view back by itself: what is left is the scene as it was.
    SCamera camera = scene->GetCamera(2);
    camera.fov = fov;
    scene->SetCamera(2, camera);
    dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
}

// The spin boxes show 5 decimals within plus or minus 1,000,000 (a field of view up to
// 3.14159): values beyond that are stored in scenes all the same, and a field the user did not
// change keeps its value exactly.
class CameraDialogStoredValues : public CameraDialog
{
protected:
    using Value = float& (*)(SCamera&);
    static float& Fov(SCamera& c) { return c.fov; }
    static float& Far(SCamera& c) { return c.farPlane; }
    static float& Near(SCamera& c) { return c.nearPlane; }
    static float& FromX(SCamera& c) { return c.position.x; }
    static float& FromY(SCamera& c) { return c.position.y; }
    static dialogtest::SStoredFloat Stored(Value part)
    {
        return dialogtest::RecordFloat(&CScene::GetCamera, &CScene::SetCamera, 0, part);
    }
    dialogtest::DialogOpener Opener()
    {
        return [this] { return Open(0); };
    }

    /** Camera 0 with a far plane beyond the fields' range and a field of view, near plane and
     *  position finer than they show; the scene unmodified. */
    void SetUp() override
    {
        CameraDialog::SetUp();
        SCamera camera = scene->GetCamera(0);
        camera.fov = 0.785398163f;
        camera.farPlane = 5000000.0f;
        camera.nearPlane = 0.000001f;
        camera.position = MOXTVec3(1.23456789f, -2.000003f, 100.0000076f);
        scene->SetCamera(0, camera);
        scene->RestoreModified(false);
        Quiet();
    }
};

TEST_F(CameraDialogStoredValues, OkKeepsTheEditAndEveryOtherValueExactly)
{
    const std::vector<dialogtest::STypedNumber> edits = {
        {"txtFOV", "0.5", Stored(Fov)},   // far and near beside it
        {"txtFar", "2000", Stored(Far)},  // the field of view and near plane beside it
        {"txtNear", "0.5", Stored(Near)}, // likewise
        {"txtFromX", "3", Stored(FromX)}, // Y and Z of the position
    };
    dialogtest::ExpectOkKeepsTheEditAndEveryOtherValue(*scene, Opener(), edits);
}

TEST_F(CameraDialogStoredValues, AValueTypedBackAsShownIsNoChange)
{
    const std::vector<dialogtest::SShownText> fields = {
        {"txtFOV", "0.78540"},
        {"txtFar", "1000000.00000"},
        {"txtNear", "0.00000"},
        {"txtFromY", "-2.00000"},
    };
    dialogtest::ExpectATextTypedBackAsShownIsNoChange(*scene, Opener(), "0.25", fields);
}

TEST_F(CameraDialogStoredValues, TheNameLosingTheFocusUnchangedWritesNothing)
{
    const dialogtest::SNameField name = {"txtCamName", "txtFar", &CScene::GetCameraName,
                                         &CScene::SetCameraName, 0};
    // The second name is not UTF-8: the field shows it with a replacement character, which
    // would not give the stored bytes back.
    dialogtest::ExpectAnUnchangedNameWritesNothing(*scene, *host, Opener(), name, {"Camera0", "Kam\xE9ra"});
}

TEST_F(CameraDialogStoredValues, TheViewCameraKeepsEveryValueNotEditedExactly)
{
    SCamera view;
    view.fov = 0.785398163f;
    view.farPlane = 5000000.0f;
    view.nearPlane = 0.000001f;
    view.position = MOXTVec3(1.23456789f, -2.000003f, 100.0000076f);
    view.target = MOXTVec3(0.3333333f, 0, 0);
    view.up = MOXTVec3(0, 0.99999994f, 0);
    struct Case
    {
        const char* field;
        Value edited;
    };
    for (const Case& c : {Case{"txtNear", Near}, Case{"txtFromX", FromX}})
    {
        SCOPED_TRACE(c.field);
        host->settings->currentCamera = view;
        auto d = Open(-1);
        dialogtest::TypeInto(Field(d, c.field), "7");
        d->accept();
        SCamera expected = view;
        expected.number = SCamera::c_freeCamera;
        c.edited(expected) = 7.0f;
        const SCamera& now = host->settings->currentCamera;
        const float a[] = {now.fov,        now.farPlane,   now.nearPlane, now.position.x,
                           now.position.y, now.position.z, now.target.x,  now.target.y,
                           now.target.z,   now.up.x,       now.up.y,      now.up.z};
        const float e[] = {expected.fov,        expected.farPlane,   expected.nearPlane, expected.position.x,
                           expected.position.y, expected.position.z, expected.target.x,  expected.target.y,
                           expected.target.z,   expected.up.x,       expected.up.y,      expected.up.z};
        for (size_t i = 0; i < std::size(a); ++i)
            EXPECT_EQ(a[i], e[i]) << c_fields[i];
    }
}

// Under a parent that flattens space (scaled to nothing, flat along one axis, too small for its
// inverse to fit in floats) no place of the camera's own reaches the From typed: the camera
// stays, no value that is not a number reaches the scene, and From shows where it stands.
TEST_F(CameraDialog, AFromNoPlaceUnderAFlatParentReachesLeavesTheCameraAndIsNotShown)
{
    const struct
    {
        const char* what;
        float scale[3];
    } cases[] = {
        {"scaled to nothing", {0, 0, 0}},
        {"flat along y", {1, 0, 1}},
        {"too small to undo", {1e-13f, 1e-13f, 1e-13f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(RewriteSavedScene(
            [&](CMOXTModelKIV& model)
            {
                SKIVNode& parent = model.nodes[0];
                kivfixture::StaticPosition(parent, 1, 2, 3);
                kivfixture::StaticScale(parent, c.scale[0], c.scale[1], c.scale[2]);
                model.nodes[model.numMeshNodes + model.numLights].parentIndex = 0;
            }));
        scene = LoadCopy();
        host->scene = scene.get();
        const SCameraState before = scene->GetCameraState(0);
        const SCamera was = scene->GetCamera(0);

        auto d = Open(0);
        dialogtest::ShowWithFocusIn(*d, Field(d, "txtFromX"));
        dialogtest::TypeInto(Field(d, "txtFromX"), "4");
        dialogtest::TypeInto(Field(d, "txtFromY"), "-3");
        dialogtest::TypeInto(Field(d, "txtFromZ"), "50");
        const SCamera now = scene->GetCamera(0);
        for (const float v : {now.position.x, now.position.y, now.position.z, now.target.x, now.target.y,
                              now.target.z})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(scene->GetCameraState(0) == before);
        const float stands[3] = {was.position.x, was.position.y, was.position.z};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Field(d, c_fields[3 + i])->value(), stands[i], 1e-4) << c_fields[3 + i];
        d->reject();
    }
}
