// The object data viewer opened through the real controller for the selected node, on the main
// window; and what the controller answers the dialogs while no scene view exists.
#include "GuiFixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "dialogs/ObjectDataViewerDialog.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>

namespace
{
class CSceneController : public KalmirController
{
public:
    using KalmirController::SetOpenScene;
};
} // namespace

class ControllerDataDialogs : public GuiFixture
{
};

TEST_F(ControllerDataDialogs, TheObjectDataViewerShowsTheSelectedNodeOnTheMainWindow)
{
    CSceneController controller;
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    controller.SetMainWindow(&window);
    controller.GetKalmirData()->SetKivFilename("__teapot.kiv", "__teapot.kiv");
    CScene scene("__teapot.kiv");
    scene.Load();
    controller.SetOpenScene(&scene);

    // Nothing selected: nothing opens (exec() would block here otherwise).
    controller.GetKalmirData()->SetSelectedNode(-1);
    ASSERT_TRUE(QMetaObject::invokeMethod(&controller, "OnOpenObjectDataViewer"));

    controller.GetKalmirData()->SetSelectedNode(0);
    QWidget* parent = nullptr;
    QString title, vertices;
    int object = -1;
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<ObjectDataViewerDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            parent = dialog->parentWidget();
            title = dialog->windowTitle();
            object = dialog->Object();
            vertices = dialog->findChild<QLabel*>("lblVertices")->text();
            dialog->reject();
        });
    ASSERT_TRUE(QMetaObject::invokeMethod(&controller, "OnOpenObjectDataViewer"));
    EXPECT_EQ(parent, &window);
    EXPECT_EQ(object, 0);
    EXPECT_EQ(title, QString::fromStdString("Object Data - " + scene.GetObjectName(0)));
    EXPECT_TRUE(vertices.startsWith("Vertices: ")) << vertices.toStdString();
    EXPECT_NE(vertices, "Vertices: none");

    // Without a scene view the dialogs get no texture manager and no shader files; a selection
    // still reaches the window.
    IEngineHost& host = controller;
    EXPECT_EQ(host.GetTextureManager(), nullptr);
    std::vector<std::string> vertexFiles{"kept"}, fragmentFiles;
    EXPECT_FALSE(host.GetShaderEffectFiles(0, &vertexFiles, &fragmentFiles));
    EXPECT_EQ(vertexFiles, std::vector<std::string>{"kept"});
    QSignalSpy selection(&controller, &KalmirController::HasSelection);
    host.SelectNode(0);
    host.ZoomSelected();
    EXPECT_EQ(controller.GetKalmirData()->GetSelectedNode(), 0);
    ASSERT_EQ(selection.count(), 1);
    EXPECT_TRUE(selection.at(0).at(0).toBool());
    controller.SetOpenScene(nullptr);
}
