// The assign material dialog on written scenes behind the fake engine host: what it
// preselects, what OK gives which object, also where names repeat, and that nothing chosen or
// nothing changed writes nothing.
#include "support/DialogHost.h"
#include "support/WholeScene.h"

#include "dialogs/AssignMaterialDialog.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include <array>

namespace
{
using Updates = std::vector<unsigned>;

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}
} // namespace

class AssignMaterial : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        host = std::make_unique<dialogtest::DialogHost>();
    }
    void TearDown() override
    {
        host->scene = nullptr;
        scene.reset();
        host.reset();
        GuiFixture::TearDown();
    }
    // Objects "Body", "Lid", "Body" with materials 1, 2 and none (or those given, as far as
    // there are any); materials Material0, Material1, ..., the third renamed Material0 where
    // dupes is set.
    void Load(uint32_t objects, uint32_t materials, bool dupes = false,
              std::array<int, 3> assigned = {1, 2, -1})
    {
        host->scene = nullptr;
        scene = dialogtest::Written(home() + "/scene", objects, materials, {"Body", "Lid", "Body"},
                                    [&](SKIVScene& s)
                                    {
                                        for (uint32_t i = 0; i < objects && i < 3; ++i)
                                            s.nodes[i].materialIndex =
                                                assigned[i] < int(materials) ? assigned[i] : -1;
                                        if (dupes && materials > 2)
                                            std::strcpy(s.materials[2].name, "Material0");
                                    });
        host->scene = scene.get();
        host->updates.clear();
    }
    std::vector<int> Materials() const
    {
        std::vector<int> m;
        for (int i = 0; i < scene->NumberOfObjects(); ++i)
            m.push_back(scene->GetObjectMaterial(i));
        return m;
    }

    std::unique_ptr<dialogtest::DialogHost> host;
    std::unique_ptr<CScene> scene;
};

TEST_F(AssignMaterial, PreselectsTheObjectAndItsMaterial)
{
    Load(3, 3);
    const struct
    {
        int index;
        int mesh, material; // current entries (-1 none)
    } cases[] = {
        {-1, 0, 0},  // nothing given: the first entries
        {1, 1, 2},   // the third material is the object's
        {2, 2, -1},  // an object without material
        {7, -1, -1}, // past the list: neither
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        AssignMaterialDialog d(c.index);
        auto* mesh = d.findChild<QComboBox*>("meshComboBox");
        auto* material = d.findChild<QComboBox*>("materialComboBox");
        EXPECT_EQ(d.objectName(), "AssignMaterial");
        EXPECT_EQ(d.windowTitle(), "Assign Material");
        EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(Items(mesh), (QStringList{"Body", "Lid", "Body"}));
        EXPECT_EQ(Items(material), (QStringList{"Material0", "Material1", "Material2"}));
        EXPECT_EQ(mesh->currentIndex(), c.mesh);
        EXPECT_EQ(material->currentIndex(), c.material);
    }
}

TEST_F(AssignMaterial, OkAssignsTheEntriesChosenAndCancelDoesNothing)
{
    const struct
    {
        const char* what;
        uint32_t objects, materials;
        bool dupes;
        int index;
        int mesh, material; // entries chosen (-2: as preselected)
        bool ok;
        std::vector<int> after;
        Updates updates;
    } cases[] = {
        {"index -1: first material to first object", 3, 3, false, -1, -2, -2, true, {0, 2, -1}, {0}},
        {"unchanged OK writes nothing", 3, 3, false, 1, -2, -2, true, {1, 2, -1}, {}},
        {"the second Body is the one given", 3, 3, false, -1, 2, 2, true, {1, 2, 2}, {0}},
        {"the second Material0 is the one given", 3, 3, true, 0, -2, 2, true, {2, 2, -1}, {0}},
        {"the object's own material chosen again", 3, 3, false, -1, 1, 2, true, {1, 2, -1}, {}},
        {"Cancel", 3, 3, false, -1, 1, 0, false, {1, 2, -1}, {}},
        {"an object without material, nothing chosen", 3, 3, false, 2, -2, -2, true, {1, 2, -1}, {}},
        {"index past the objects", 3, 3, false, 9, -2, 0, true, {1, 2, -1}, {}},
        {"no materials", 3, 0, false, 0, -2, -2, true, {-1, -1, -1}, {}},
        {"no objects", 0, 3, false, -1, -2, -2, true, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(c.objects, c.materials, c.dupes);
        {
            AssignMaterialDialog d(c.index);
            if (c.mesh != -2)
                d.findChild<QComboBox*>("meshComboBox")->setCurrentIndex(c.mesh);
            if (c.material != -2)
                d.findChild<QComboBox*>("materialComboBox")->setCurrentIndex(c.material);
            auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
            buttons->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            EXPECT_EQ(d.result(), c.ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
        EXPECT_EQ(Materials(), c.after);
        EXPECT_EQ(host->updates, c.updates);
        EXPECT_EQ(scene->GetModified(), !c.updates.empty());
    }
}

// Where two objects and two materials share a name, OK without a change leaves every object's
// material, the saved scene, the modified flag and the updates as they were.
TEST_F(AssignMaterial, OkWithoutAChangeWritesNothing)
{
    for (const int index : {0, 1, 2})
    {
        SCOPED_TRACE(index);
        // Body: Material1, Lid: the second Material0, Body: the first Material0.
        Load(3, 3, true, {1, 2, 0});
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        {
            AssignMaterialDialog d(index);
            d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
        }
        EXPECT_EQ(Materials(), (std::vector<int>{1, 2, 0}));
        EXPECT_EQ(host->updates, Updates{});
        EXPECT_FALSE(scene->GetModified());
        dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
    }
}

// Another mesh chosen in the list shows that mesh's material, so OK without a choice of
// material leaves every object, the saved scene and the modified flag as they were; a
// material chosen after the mesh is the one given.
TEST_F(AssignMaterial, TheMaterialListFollowsTheMeshChosen)
{
    const struct
    {
        const char* what;
        std::array<int, 3> assigned;
        int index;
        std::vector<Qt::Key> meshKeys;     // pressed in the mesh list
        std::vector<Qt::Key> materialKeys; // then pressed in the material list
        QString shown;                     // the material list's text before its keys
        std::vector<int> after;
    } cases[] = {
        {"Body, then Lid", {1, 2, 0}, 0, {Qt::Key_Down}, {}, "Material2", {1, 2, 0}},
        {"Lid, then the second Body", {1, 2, 0}, 1, {Qt::Key_Down}, {}, "Material0", {1, 2, 0}},
        {"nothing given, then Lid", {1, 2, 0}, -1, {Qt::Key_Down}, {}, "Material2", {1, 2, 0}},
        {"Body, Lid and back", {1, 2, 0}, 0, {Qt::Key_Down, Qt::Key_Up}, {}, "Material1", {1, 2, 0}},
        {"a mesh without material", {1, 2, -1}, 1, {Qt::Key_Down}, {}, "", {1, 2, -1}},
        {"Lid, then a material", {1, 2, 0}, 0, {Qt::Key_Down}, {Qt::Key_Up}, "Material2", {1, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(3, 3, false, c.assigned);
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        const std::vector<int> materials = Materials();
        {
            AssignMaterialDialog d(c.index);
            auto* mesh = d.findChild<QComboBox*>("meshComboBox");
            auto* material = d.findChild<QComboBox*>("materialComboBox");
            for (const Qt::Key key : c.meshKeys)
                QTest::keyClick(mesh, key);
            EXPECT_EQ(material->currentText(), c.shown);
            for (const Qt::Key key : c.materialKeys)
                QTest::keyClick(material, key);
            d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
        }
        EXPECT_EQ(Materials(), c.after);
        const bool changed = c.after != materials;
        EXPECT_EQ(host->updates, changed ? Updates{0} : Updates{});
        EXPECT_EQ(scene->GetModified(), changed);
        if (!changed)
            dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
    }
}
