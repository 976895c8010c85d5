// The object data viewer on a built-in scene read from the memory-file registry: every pane
// filled from the object's mesh and node, in the viewer's fixed font, and nothing editable.
#include "GuiFixture.h"
#include "support/scene_fixture.h"

#include "dialogs/ObjectDataText.h"
#include "dialogs/ObjectDataViewerDialog.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>

#include <memory>

// Checks that the viewer shows, pane by pane, what BuildObjectDataTexts makes of the same object,
// so a mistake in the formatting itself would not show here. The fixture loads a built-in scene
// and hangs it on a fake host; the dialog is given only an object index and finds the scene
// through that host. The test then builds the expected texts from the scene, opens the dialog on
// object 0 and compares each label and text box, found by object name.
class ObjectDataDialog : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        host = std::make_unique<scenefixture::FakeHost>();
        scene = std::make_unique<CScene>("__teapot.kiv");
        scene->Load();
        host->scene = scene.get();
    }
    void TearDown() override
    {
        // The host holds a plain pointer to the scene, so it goes first and never points at a
        // destroyed one.
        host.reset();
        scene.reset();
        GuiFixture::TearDown();
    }

    std::unique_ptr<scenefixture::FakeHost> host;
    std::unique_ptr<CScene> scene;
};

TEST_F(ObjectDataDialog, ShowsEveryPaneOfTheObject)
{
    // Object 0 is used throughout, so a scene without objects has to end the test here.
    ASSERT_GE(scene->NumberOfObjects(), 1);
    const SObjectDataTexts texts =
        BuildObjectDataTexts(scene->GetObjectName(0), scene->GetObjectMeshRaw(0), scene->GetObjectNode(0));
    ObjectDataViewerDialog dialog(0);
    EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("Object Data - " + scene->GetObjectName(0)));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);

    const struct
    {
        const char *label, *text;
        // A reference into texts, which therefore has to outlive this table.
        const SObjectDataPane& pane;
    } panes[] = {
        {"lblVertices", "txtVertices", texts.vertices},
        {"lblNormals", "txtNormals", texts.normals},
        {"lblVertexColours", "txtVertexColours", texts.vertexColours},
        {"lblTangents", "txtTangents", texts.tangents},
        {"lblBinormals", "txtBinormals", texts.binormals},
        {"lblBoneIndices", "txtBoneIndices", texts.boneIndices},
        {"lblBoneWeights", "txtBoneWeights", texts.boneWeights},
        {"lblIndices", "txtIndices", texts.indices},
        {"lblBoneBatchIndices", "txtBoneBatchIndices", texts.boneBatchIndices},
        {"lblBoneBatchNumIndices", "txtBoneBatchNumIndices", texts.boneBatchNumIndices},
        {"lblTriOffset", "txtTriOffset", texts.triangleOffsets},
        {"lblStripLengths", "txtStripLengths", texts.stripLengths},
        {"lblUVs", "txtUVs", texts.uvs},
        {"lblDataLength", "txtUserData", texts.userData},
    };
    for (const auto& p : panes)
    {
        SCOPED_TRACE(p.label);
        auto* label = dialog.findChild<QLabel*>(p.label);
        auto* text = dialog.findChild<QPlainTextEdit*>(p.text);
        // findChild gives null for a wrong name as well as for a widget of another type.
        ASSERT_NE(label, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(label->text().toStdString(), p.pane.title);
        EXPECT_EQ(text->toPlainText().toStdString(), p.pane.text);
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->font().family(), "Courier");
        // Qt reports -1 here for a font sized in points, so this also checks that the size was set
        // in pixels.
        EXPECT_EQ(text->font().pixelSize(), 12);
    }
    EXPECT_FALSE(dialog.findChild<QPlainTextEdit*>("txtUserData")->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>("lblBoneBatches")->text(), " Bone Batches (values per batch)");
    // The teapot is a plain list of positions, normals and one texture-coordinate channel.
    EXPECT_NE(texts.vertices.title.find("Vertices: "), std::string::npos);
    // The search above would also match "Vertices: none", so that title is ruled out separately.
    EXPECT_NE(texts.vertices.title, "Vertices: none");
    EXPECT_FALSE(texts.vertices.text.empty());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A picture is written only when MOX_GRAB_DIR is set; the test's result does not depend on it.
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
        dialog.grab().save(grabs + "/object_data_dialog.png");
}
