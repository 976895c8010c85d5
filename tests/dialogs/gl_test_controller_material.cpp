// The material properties dialog opened through the real controller on a built-in scene,
// shown on a real display: its parent, its picture, and that OK leaves the material alone.
#include "GuiFixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "engine/CScene.h"
#include "engine/EBlendMode.h"
#include "gui_common/ColourSelectButton.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

namespace
{
// Opens the material dialog through the controller and inspects it from inside its own modal loop.
// whenModal() must be given its callback before the controller call, because exec() does not
// return until the dialog is closed, here by the callback's click on OK; the callback therefore
// copies what it sees into locals that are checked afterwards. CSceneController makes SetOpenScene
// callable from the tests, and Material() takes the text snapshots that show whether OK changed
// anything.
class CSceneController : public KalmirController
{
public:
    using KalmirController::SetOpenScene;
};

// Joins the values into one string so that a single comparison covers them. to_string keeps six
// decimals, so 0.9 gives 0.900000, while the same colour sent through 8 bits, 229 / 255, would
// give 0.898039 and be noticed.
std::string Material(CScene& s, int m)
{
    auto v3 = [](const MOXTVec3& v)
    { return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z); };
    return s.GetMaterialName(m) + "|" + v3(s.GetMaterialAmbient(m)) + "|" + v3(s.GetMaterialDiffuse(m)) +
           "|" + std::to_string(s.GetMaterialBlendMode(m)) + "|" +
           std::to_string(s.GetMaterialBlendSourceRGB(m)) + "|" + std::to_string(s.GetMaterialBlendRGBOp(m)) +
           "|" + std::to_string(s.GetMaterialOpacity(m));
}
} // namespace

class ControllerMaterialDialog : public GuiFixture
{
};

TEST_F(ControllerMaterialDialog, OpensOnTheMainWindowAndShowsTheMaterial)
{
    CSceneController controller;
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    controller.SetMainWindow(&window);
    controller.GetKalmirData()->SetKivFilename("__teapot.kiv", "__teapot.kiv");

    CScene scene("__teapot.kiv");
    scene.Load();
    ASSERT_EQ(scene.AddMaterial("Teapot"), 0);
    scene.SetMaterialDiffuse(0, MOXTVec3(0.9f, 0.3f, 0.1f));
    scene.SetMaterialBlendMode(0, eBlendModeTranslucent);
    scene.SetMaterialBlendSourceRGB(0, EKIVBlendFuncDstColor);
    controller.SetOpenScene(&scene);
    const std::string before = Material(scene, 0);

    QImage picture, colourPicture, swatch;
    QWidget* parent = nullptr;
    QString title;
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<MaterialPropertiesDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // Tab geometry is only meaningful once the window has been laid out and is on screen.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            parent = dialog->parentWidget();
            title = dialog->windowTitle();
            // At the size it opens with, every tab title is whole and in sight.
            auto* tabs = dialog->findChild<QTabWidget*>("tabWidget")->tabBar();
            for (int i = 0; i < tabs->count(); ++i)
            {
                const QRect rect = tabs->tabRect(i);
                EXPECT_TRUE(tabs->rect().contains(rect)) << tabs->tabText(i).toStdString();
                EXPECT_GE(rect.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                    << tabs->tabText(i).toStdString();
            }
            for (const QToolButton* arrow : tabs->findChildren<QToolButton*>())
                EXPECT_FALSE(arrow->isVisible()) << "scroll arrows over the tabs";
            dialog->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(1);
            auto* diffuse = dialog->findChild<QWidget*>("grpDiffuse")->findChild<ColourSelectButton*>();
            swatch = diffuse->grab().toImage();
            colourPicture = dialog->grab().toImage();
            dialog->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(0);
            picture = dialog->grab().toImage();
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
    controller.OpenMaterialPropertiesDialog(0, false);

    EXPECT_EQ(parent, &window);
    EXPECT_EQ(title, "Material Properties - Teapot");
    EXPECT_EQ(Material(scene, 0), before);
    // A failed ASSERT in the callback leaves only the callback, so the images can still be null
    // here.
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 400);
    ASSERT_FALSE(swatch.isNull());
    // The expected values are the diffuse colour times 255 with the fraction dropped: 0.9 gives
    // 229.5 and so 229, 0.3 gives 76.5 and so 76, 0.1 gives 25.5 and so 25.
    EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(229, 76, 25));
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
    {
        picture.save(grabs + "/material_dialog.png");
        swatch.save(grabs + "/material_swatch.png");
        colourPicture.save(grabs + "/material_colour_tab.png");
    }
    // The scene is declared after the controller and so destroyed before it; clearing it here
    // keeps the controller from being left with a dead pointer.
    controller.SetOpenScene(nullptr);
}

// Passing means that the call returned: no callback is registered here that could close a dialog.
TEST_F(ControllerMaterialDialog, DoesNothingWithoutAScene)
{
    CSceneController controller;
    controller.OpenMaterialPropertiesDialog(0, false); // would block in exec() if it opened
    SUCCEED();
}
