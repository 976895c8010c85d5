// The add and assign material dialogs from the main window's actions, on a scene opened through
// the controller under Xvfb: their parent and picture, what they leave in the scene, and that a
// new material with an effect file is handed to the editor.
#include "GuiFixture.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/AddMaterialDialog.h"
#include "dialogs/AssignMaterialDialog.h"
#include "engine/CScene.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <cstdlib>

namespace
{
// Runs during static initialisation, before any test body. With no DISPLAY, the && stops before
// setenv, so the platform setting stays as it was and SetUp's assertion fails. With one, xcb
// replaces any value already in QT_QPA_PLATFORM.
const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

// Saves a picture of the widget only when MOX_GRAB_DIR is set and not empty. The result of save is
// ignored, so a picture that can't be written doesn't fail a test.
void Grab(QWidget* w, const char* name)
{
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
        w->grab().save(grabs + QLatin1Char('/') + QLatin1String(name));
}
} // namespace

// Each test gets its own main window and a teapot scene loaded from disk through the controller,
// so the actions work on the controller's current scene.
class WindowMaterialDialogs : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
        // Kept so that TearDown can put the process-wide current directory back for the next test.
        m_startDir = QDir::currentPath();
        window = std::make_unique<MOXKalmirWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QString path = home() + QStringLiteral("/scene/teapot.kiv");
        QDir().mkpath(QFileInfo(path).path());
        // A temporary scene is written out first, because the test opens it by path; the scene the
        // tests use is the one the controller then holds.
        CScene("__teapot.kiv").SaveKiv(path.toStdString());
        Controller()->OnOpenFile(path);
        ASSERT_NE(Controller()->GetScene(), nullptr);
    }
    void TearDown() override
    {
        // Watchers left over from a test that stopped early must go before the one for the closing
        // prompt is set.
        stopModalWatchers();
        // A modified scene is expected to raise a message box on closing. The answer is set up
        // beforehand, and Discard leaves the saved file alone.
        if (Controller()->GetScene() && Controller()->GetScene()->GetModified())
            whenModal([](QWidget* w)
                      { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Discard)->click(); });
        Controller()->CloseCurrentKiv();
        stopModalWatchers();
        window.reset();
        QDir::setCurrent(m_startDir);
        GuiFixture::TearDown();
    }
    static KalmirController* Controller() { return KalmirController::GetController(); }

    std::unique_ptr<MOXKalmirWindow> window;
    QString m_startDir;
};

TEST_F(WindowMaterialDialogs, AddMaterialAddsToTheSceneAndHandsANewEffectFileToTheEditor)
{
    QAction* add = window->Form().actionAdd_Material;
    ASSERT_TRUE(add->isEnabled());
    CScene* scene = Controller()->GetScene();

    // No effect file: nothing for the editor.
    QSignalSpy editorShown(Controller(), &KalmirController::ShowEditor);
    QStringList boxes;
    // Builds three handlers that each note a message box as "title|text" and click its first
    // button. An unexpected box then shows up as a failed check on boxes instead of waiting for an
    // answer.
    const auto answerBoxes = [&]
    {
        std::vector<std::function<void(QWidget*)>> answers(3,
                                                           [&](QWidget* w)
                                                           {
                                                               if (auto* box = qobject_cast<QMessageBox*>(w))
                                                               {
                                                                   boxes << box->windowTitle() + "|" +
                                                                                box->text();
                                                                   box->buttons().first()->click();
                                                               }
                                                           });
        return answers;
    };
    std::vector<std::function<void(QWidget*)>> steps{
        [&](QWidget* w)
        {
            auto* d = qobject_cast<AddMaterialDialog*>(w);
            // A fatal assertion in here returns from the lambda only; the test body carries on
            // after the trigger.
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->parentWidget(), window.get());
            d->findChild<QRadioButton*>("rdoNoEffect")->click();
            // Entry 1 of the mesh list is object 0, as the check on GetObjectMaterial(0) below
            // shows, so list positions are one ahead of object indices.
            d->findChild<QComboBox*>("cmbMesh")->setCurrentIndex(1);
            Grab(d, "add_material.png");
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }};
    for (auto& a : answerBoxes())
        steps.push_back(a);
    whenModals(steps);
    add->trigger();
    stopModalWatchers();
    ASSERT_EQ(scene->NumberOfMaterials(), 1);
    EXPECT_EQ(scene->GetMaterialName(0), "NewMaterial1");
    EXPECT_EQ(scene->GetObjectMaterial(0), 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(editorShown.count(), 0);

    // A new empty effect file: the editor opens it and comes forward.
    const QString effect = home() + QStringLiteral("/scene/fresh");
    // Assignment drops the earlier steps, so the dialog handler is first again and fresh message
    // box handlers are appended after it.
    steps = {[&](QWidget* w)
             {
                 auto* d = qobject_cast<AddMaterialDialog*>(w);
                 ASSERT_NE(d, nullptr);
                 d->findChild<QRadioButton*>("rdoCreateEmpty")->click();
                 // The name is given without an extension; the checks below expect "fresh" to
                 // become "fresh.jex" both on disk and in the material.
                 d->findChild<QLineEdit*>("txtFileEmpty")->setText(effect);
                 d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
             }};
    for (auto& a : answerBoxes())
        steps.push_back(a);
    ASSERT_NE(Controller()->GetShaderEditor(), nullptr);
    // The spy must be connected before the trigger, since it records only signals emitted after
    // that.
    QSignalSpy opened(Controller()->GetShaderEditor(), &CShaderEditor::FileOpened);
    whenModals(steps);
    add->trigger();
    // Keeps the event loop running for 50 ms so that work posted by the action can finish before
    // the checks.
    QTest::qWait(50);
    stopModalWatchers();
    ASSERT_EQ(scene->NumberOfMaterials(), 2);
    EXPECT_EQ(scene->GetMaterialName(1), "NewMaterial2");
    EXPECT_TRUE(QFileInfo::exists(effect + ".jex"));
    EXPECT_EQ(scene->GetMaterialEffectFileName(1), (effect + ".jex").toStdString());
    // The spy was never cleared, so this 1 covers both additions: none from the first and one from
    // the second.
    EXPECT_EQ(editorShown.count(), 1);
    ASSERT_EQ(opened.count(), 1);
    // Canonical paths make the comparison independent of symbolic links and of how the path was
    // spelled.
    EXPECT_EQ(QFileInfo(opened.at(0).at(0).toString()).canonicalFilePath(),
              QFileInfo(effect + ".jex").canonicalFilePath());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(";").toStdString();
}

TEST_F(WindowMaterialDialogs, AssignMaterialStartsFromTheSelectedObject)
{
    CScene* scene = Controller()->GetScene();
    scene->AddMaterial("Red");
    scene->AddMaterial("Blue");
    // Object 0 gets material 1, "Blue", so a dialog that merely started at the first entry would
    // show "Red" and fail the check.
    scene->SetObjectMaterial(0, 1);
    Controller()->SelectNode(0);
    QString mesh, material;
    whenModal(
        [&](QWidget* w)
        {
            auto* d = qobject_cast<AssignMaterialDialog*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->parentWidget(), window.get());
            // Both texts are read before the selection changes below, so they hold what the dialog
            // opened with.
            mesh = d->findChild<QComboBox*>("meshComboBox")->currentText();
            material = d->findChild<QComboBox*>("materialComboBox")->currentText();
            Grab(d, "assign_material.png");
            d->findChild<QComboBox*>("materialComboBox")->setCurrentIndex(0);
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    window->Form().actionAssign_Material->trigger();
    stopModalWatchers();
    EXPECT_EQ(mesh, "Teapot");
    EXPECT_EQ(material, "Blue");
    // Choosing entry 0, "Red", and pressing OK moves the object from material 1 to 0.
    EXPECT_EQ(scene->GetObjectMaterial(0), 0);
}
