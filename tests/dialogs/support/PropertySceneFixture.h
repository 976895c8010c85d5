#pragma once

#include "GuiFixture.h"
#include "support/scene_fixture.h"

#include "engine/CScene.h"
#include "toolkit/MOXTModelKIV.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/**
 * A small scene with lights and cameras, written into the test's HOME and loaded behind a
 * fake engine host (two frames):
 *  lights  0 "Point" (point, colour 1/0.5/0.25, at 10/20/30, attenuation 1/0.5/0.25),
 *            1 "Sun" (directional, aimed at node 0), 2 "Spot" (spot, red 150 and quadratic
 *            attenuation -2, both outside the form's ranges), 3 "Lämpchen" (point, its node
 *            moves: animated);
 *  cameras 0 "Camera0" (fov 0.7, near 1, far 1000, at 0/0/100), 1 "Kamera Ü" (field of view
 *            per frame), 2 "Tracker" (its node moves), 3 "Wide" (fov 4, wider than the form
 *            allows).
 * A moving node goes from its position at frame 0 to 5 further along x at frame 1.
 */
class PropertySceneTest : public GuiFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** The saved scene loaded anew (not the host's), to replay expected calls on. */
    std::unique_ptr<CScene> LoadCopy() const;
    /** Writes the saved scene again as edit changes its model, its options and history kept.
     *  The host's scene is dropped first: load the file anew (LoadCopy) for the next steps. */
    void RewriteSavedScene(const std::function<void(CMOXTModelKIV&)>& edit);
    /** Clears the recorded update codes. */
    void Quiet() { host->updates.clear(); }
    /** A view camera, as the host's settings would hold it: fov 0.9, near 0.5, far 500, at
     *  1/2/3 looking at 4/5/6 with y up; its number left as a new camera has it. */
    static SCamera ViewCamera();
    /** A light's name and every value of its record, as text. */
    static std::string DumpLight(const CScene& scene, int light);
    /** A camera's name and values (number, fov, planes, position, target, up), as text. */
    static std::string DumpCamera(const CScene& scene, int camera);

    /** Builds dialog D on index; a message box shown meanwhile is answered with OK and its
     *  title and text returned in *box ("" when none showed). */
    template <class D> std::unique_ptr<D> OpenAnswering(int index, QString* box)
    {
        auto seen = std::make_shared<QString>();
        whenModal(
            [seen](QWidget* w)
            {
                auto* message = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(message, nullptr);
                *seen = message->windowTitle() + "|" + message->text();
                message->button(QMessageBox::Ok)->click();
            });
        auto dialog = std::make_unique<D>(index);
        stopModalWatchers();
        if (box)
            *box = *seen;
        return dialog;
    }

    template <class T> static T* Child(QWidget* dialog, const char* name)
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::unique_ptr<scenefixture::FakeHost> host;
    std::unique_ptr<CScene> scene;
    std::string path;
};
