// Lists whose rows carry the placeholder icon show no picture there, although the program's
// own resources hold a picture at the placeholder's path (the Scene tab shows it).

#include "GuiFixture.h"

#include "app/KalmirController.h"
#include "app/KalmirResources.h"
#include "dialogs/AddSemanticDialog.h"
#include "dialogs/KivInfoDialog.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QListWidget>

namespace
{
// The using-declaration makes SetOpenScene public here, so the test can hand the controller a
// scene it built itself.
class CSceneController : public KalmirController
{
public:
    using KalmirController::SetOpenScene;
};

// Pixels of the icon, drawn at 16 x 16, that are not fully transparent.
int VisiblePixels(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage();
    int visible = 0;
    // An icon without a picture gives a null pixmap, whose image is 0 by 0, so the loops do not
    // run and the count stays 0.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            visible += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
    return visible;
}

class PlaceholderIconsTest : public GuiFixture
{
};

TEST_F(PlaceholderIconsTest, TheDataTypesAndResourcesListsShowNoPicture)
{
    MOXRegisterKalmirResources();
    // Without this check the zero counts below would prove nothing, since they would also hold if
    // the resources had not been registered.
    ASSERT_GT(VisiblePixels(QIcon(QStringLiteral(":/MOXKalmir/Icons/NO_ICON_16.png"))), 0)
        << "the resources hold a picture at the placeholder's path";

    AddSemanticDialog semantic(0);
    auto* types = semantic.findChild<QComboBox*>(QStringLiteral("dataTypeCombobox"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 17);
    for (int i = 0; i < types->count(); ++i)
        EXPECT_EQ(VisiblePixels(types->itemIcon(i)), 0) << types->itemText(i).toStdString();

    CSceneController controller;
    CScene scene("__teapot.kiv");
    scene.Load();
    scene.AddMaterial("Glaze");
    scene.SetMaterialToUseEffectFile(0, (home() + QStringLiteral("/glaze.jex")).toStdString(), "Glaze");
    controller.SetOpenScene(&scene);
    {
        KivInfoDialog info;
        auto* resources = info.findChild<QListWidget*>(QStringLiteral("listViewResources"));
        ASSERT_NE(resources, nullptr);
        // An empty list would let the loop below pass without looking at a single icon.
        ASSERT_GE(resources->count(), 1) << "the effect file is listed";
        for (int i = 0; i < resources->count(); ++i)
            EXPECT_EQ(VisiblePixels(resources->item(i)->icon()), 0) << resources->item(i)->text().toStdString();
    }
    // The scene is declared after the controller and so is destroyed before it. Clearing the
    // pointer first keeps the controller from holding a scene that is gone, and the inner block
    // has already destroyed the dialog by then.
    controller.SetOpenScene(nullptr);
}
} // namespace
