#pragma once

#include "GuiFixture.h"
#include "support/scene_fixture.h"

#include "engine/CScene.h"

#include <QtCore/QString>

#include <map>
#include <memory>
#include <string>

class MaterialPropertiesDialog;

/**
 * The built-in teapot scene with three materials and three textures added, saved into the
 * test's HOME and loaded again, behind a fake engine host whose KIV folder is that folder:
 *  0 "Plain": no effect file, texture "wood.png" (diffuse 0), bump 1, refraction 2, diffuse
 *    colour (1.5, 0.5, 0.25), custom blending with DST_ALPHA sources, MAX operations, a blend
 *    colour and a blend factor;
 *  1 "Glänzend": effect "Beta" of three.jex (effects Gamma, Alpha, Beta), blending off;
 *  2 "Stale": effect "Missing" of three.jex, which the file does not declare.
 * Beside the scene: three.jex, empty.jex (no effect) and other/far.jex (effect "Far").
 */
class MaterialSceneTest : public GuiFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Every property of a material as text, by name. */
    std::map<std::string, std::string> Dump(int material) const;
    /** Loads the saved scene again, dropping every change, and clears the records. */
    void Reload();
    /** Clears the recorded update codes and task-list rows. */
    void Quiet();

    /** A widget of the dialog by object name (fails the test when missing). */
    template <class T> static T* Child(QWidget* dialog, const char* name)
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::unique_ptr<scenefixture::FakeHost> host;
    std::unique_ptr<CScene> scene;
    QString kivDir;
};
