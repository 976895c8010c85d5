// The scene explorer on small scenes: the node hierarchy with mesh and material rows, the
// lights and cameras, the post-process line, selection, double-click, context menus and
// cross-highlighting.

#include "TreeTestSupport.h"
#include "panels/CSceneTreePanel.h"
#include "support/TreeFixture.h"

#include <gtest/gtest.h>

#include <QTest>

namespace
{
using namespace TreePanel;
using treetest::ChildTexts;

// Shows a small recorded scene in the tree panel and checks which rows appear, what kind and
// number each row carries, and what the panel reports to its host. Each test calls Open first,
// which builds the record and shows it. A test then drives the tree by emitting its signals,
// sending mouse releases or calling it directly, sometimes after changing the scene or the host's
// settings. Results are read back from the rows themselves or from what the host recorded.
class SceneTreeTest : public treetest::TreeFixture<CSceneTreePanel>
{
protected:
    // Three mesh nodes, two materials, a light and a camera: nodes 0-2 are mesh nodes,
    // node 3 the light's, node 4 the camera's. Node 0 uses material 0, node 1 material 1,
    // node 2 none.
    void Open(const std::function<void(SKIVScene&)>& edit = {})
    {
        scenefixture::SceneRecord record(3, 2, 0, 1, 1);
        record.scene.nodes[0].materialIndex = 0;
        record.scene.nodes[1].materialIndex = 1;
        // The edit runs after the default materials are set and before the scene is shown, so it
        // can override them and the first rows are already built from the edited nodes.
        if (edit)
            edit(record.scene);
        ShowScene(record);
    }
    // Looked up afresh on each call, so it stays usable after the rows are rebuilt; with an
    // emptied tree it is null.
    QTreeWidgetItem* SceneItem() const { return tree->topLevelItem(0); }
    QTreeWidgetItem* Row(const char* text) const
    {
        // Texts need not be unique: the first match wins, which matters where a light's node and
        // the light itself both read "Light0".
        for (QTreeWidgetItem* item : treetest::AllItems(*tree))
        {
            if (item->text(0) == QLatin1String(text))
                return item;
        }
        return nullptr;
    }
};

TEST_F(SceneTreeTest, NodesWithoutParentsStandUnderTheSceneWithTheirMeshAndMaterial)
{
    Open();
    EXPECT_EQ(treetest::TopTexts(*tree), (std::vector<std::string>{"Scene", "Post Processing (None)"}));
    EXPECT_EQ(ChildTexts(SceneItem()),
              (std::vector<std::string>{"Object0", "Object1", "Object2", "Light0", "Camera0"}));
    EXPECT_EQ(ChildTexts(SceneItem()->child(0)), (std::vector<std::string>{"Mesh 0", "Material0"}));
    EXPECT_EQ(ChildTexts(SceneItem()->child(1)), (std::vector<std::string>{"Mesh 1", "Material1"}));
    EXPECT_EQ(ChildTexts(SceneItem()->child(2)), (std::vector<std::string>{"Mesh 2"}));

    struct SRow
    {
        const char* text;
        int kind;
        int number;
    };
    // A node's row and its Mesh row share kind and number, so those two cannot tell them apart.
    // Light0 and Camera0 carry their own number 0 here, not their node numbers 3 and 4.
    const SRow rows[] = {{"Object1", eMesh, 1},
                         {"Mesh 1", eMesh, 1},
                         {"Material1", eMaterial, 1},
                         {"Light0", eLight, 0},
                         {"Camera0", eCamera, 0}};
    for (const SRow& r : rows)
    {
        QTreeWidgetItem* item = Row(r.text);
        ASSERT_NE(item, nullptr) << r.text;
        EXPECT_EQ(item->type(), r.kind) << r.text;
        EXPECT_EQ(CTreePanel::ItemNumber(item), r.number) << r.text;
    }
    // The two top-level items cannot be selected.
    EXPECT_EQ(SceneItem()->flags(), Qt::ItemIsEnabled);
    EXPECT_EQ(tree->topLevelItem(1)->flags(), Qt::ItemIsEnabled);
    EXPECT_TRUE(tree->isHeaderHidden());
}

TEST_F(SceneTreeTest, ParentsThatAreLightsOrMeshesHoldTheirChildren)
{
    Open(
        [](SKIVScene& s)
        {
            s.nodes[1].parentIndex = 3; // under the light's node
            s.nodes[0].parentIndex = 2; // under a mesh node met later
        });
    // Node 2's row is made first as node 0's parent, so it has no "Mesh" row of its own.
    EXPECT_EQ(ChildTexts(SceneItem()), (std::vector<std::string>{"Object2", "Light0", "Light0", "Camera0"}));
    QTreeWidgetItem* object2 = SceneItem()->child(0);
    EXPECT_EQ(ChildTexts(object2), (std::vector<std::string>{"Object0"}));
    EXPECT_EQ(ChildTexts(object2->child(0)), (std::vector<std::string>{"Mesh 0", "Material0"}));

    // Children 1 and 2 have the same text, so only the number separates them: 3 is the node that
    // holds Object1, 0 is the light.
    QTreeWidgetItem* lightNode = SceneItem()->child(1);
    EXPECT_EQ(lightNode->type(), eLight);
    EXPECT_EQ(CTreePanel::ItemNumber(lightNode), 3) << "a hierarchy row carries the node number";
    EXPECT_TRUE(lightNode->isExpanded());
    EXPECT_EQ(ChildTexts(lightNode), (std::vector<std::string>{"Object1"}));
    EXPECT_EQ(CTreePanel::ItemNumber(SceneItem()->child(2)), 0) << "the light row carries the light number";

    // Refreshing keeps exactly these rows: the light node's row is not taken for the light.
    tree->OnUpdate(eLight);
    EXPECT_EQ(ChildTexts(SceneItem()), (std::vector<std::string>{"Object2", "Light0", "Light0", "Camera0"}));
}

TEST_F(SceneTreeTest, RefreshingWithCollapsedRowsAddsNoSecondRows)
{
    Open([](SKIVScene& s) { s.nodes[1].parentIndex = 0; });
    const size_t before = treetest::AllItems(*tree).size();
    // Everything is collapsed first, because a refresh that found existing rows only while they
    // were open would add them a second time.
    for (QTreeWidgetItem* item : treetest::AllItems(*tree))
        item->setExpanded(false);
    for (ETreeItem kind : {eMesh, eLight, eCamera, eMaterial, eActivePostprocess})
        tree->OnUpdate(kind);
    EXPECT_EQ(treetest::AllItems(*tree).size(), before);
    // Node 0 comes before its child node 1, so its row is made in its own turn and gets a Mesh
    // row. A parent made early for its child has none, which would give fewer than 6.
    EXPECT_EQ(tree->GetNumberOfType(eMesh), 3u * 2u) << "one row and one Mesh row per node";
    EXPECT_EQ(ChildTexts(SceneItem()), (std::vector<std::string>{"Object0", "Object2", "Light0", "Camera0"}));
}

// A refresh repaints its rows with the icons it had: icons made anew per refresh
// would each leave scaled pictures in the pixmap cache, refresh after refresh.
TEST_F(SceneTreeTest, RefreshedRowsKeepTheIconsOfTheirKind)
{
    Open();
    QTreeWidgetItem* object = SceneItem()->child(0);
    // Copies of a QIcon share its cache key, so an equal key after the refresh means the same icon
    // and not a lookalike made anew.
    const qint64 before = object->icon(0).cacheKey();
    const qint64 light = SceneItem()->child(2)->icon(0).cacheKey();
    for (ETreeItem kind : {eMesh, eLight, eCamera, eMaterial})
        tree->OnUpdate(kind);
    EXPECT_EQ(SceneItem()->child(0)->icon(0).cacheKey(), before);
    // Object1 is compared with the key taken from Object0: rows of one kind must share a single
    // icon, not merely each keep its own.
    EXPECT_EQ(SceneItem()->child(1)->icon(0).cacheKey(), before);
    EXPECT_EQ(SceneItem()->child(2)->icon(0).cacheKey(), light);
}

TEST_F(SceneTreeTest, ANodeThatLosesItsMaterialLosesItsMaterialRow)
{
    Open();
    // Material -1 stands for none. The scene is changed directly, and the row goes or comes with
    // the eMaterial refresh that follows.
    scene->SetObjectMaterial(0, -1);
    tree->OnUpdate(eMaterial);
    EXPECT_EQ(ChildTexts(SceneItem()->child(0)), (std::vector<std::string>{"Mesh 0"}));
    scene->SetObjectMaterial(2, 1);
    tree->OnUpdate(eMaterial);
    EXPECT_EQ(ChildTexts(SceneItem()->child(2)), (std::vector<std::string>{"Mesh 2", "Material1"}));
}

TEST_F(SceneTreeTest, PressingARowSelectsItsNodeOrClearsTheSelection)
{
    Open();
    // Only node rows and Mesh rows of mesh nodes select something; the other kinds clear the
    // selection with -1 instead of passing their own number.
    const std::pair<const char*, const char*> cases[] = {
        {"Scene", "SelectNode(-1)"}, {"Light0", "SelectNode(-1)"},    {"Object1", "SelectNode(1)"},
        {"Mesh 2", "SelectNode(2)"}, {"Material0", "SelectNode(-1)"}, {"Camera0", "SelectNode(-1)"},
    };
    for (const auto& [text, call] : cases)
    {
        // Cleared for each row, so the comparison below also fails if one press makes more than
        // one call.
        host.calls.clear();
        emit tree->itemPressed(Row(text), 0);
        EXPECT_EQ(host.calls, std::vector<std::string>{call}) << text;
    }
}

TEST_F(SceneTreeTest, TheCurrentRowFollowsTheSelectedNode)
{
    Open();
    host.treeSettings->selectedNode = 1;
    tree->OnUpdate();
    // The node's own row becomes current, not "Mesh 1", although both carry the same kind and
    // number.
    EXPECT_EQ(tree->currentItem(), Row("Object1"));
    host.treeSettings->selectedNode = -1;
    tree->OnUpdate();
    EXPECT_EQ(tree->currentItem(), SceneItem());
}

TEST_F(SceneTreeTest, DoubleClickingACameraMakesItCurrentAndTogglesExpansionOnce)
{
    Open();
    emit tree->itemDoubleClicked(Row("Camera0"), 0);
    // The number passed on is the camera's, 0, and not that of its node, 4.
    EXPECT_EQ(host.treeSettings->cameraNumbers, std::vector<int>{0});

    ASSERT_TRUE(SceneItem()->isExpanded());
    // Emitting the signal bypasses the tree view's own double-click handling, so the collapse
    // comes from the panel's handler alone; toggling twice would leave the item open.
    emit tree->itemDoubleClicked(SceneItem(), 0);
    EXPECT_FALSE(SceneItem()->isExpanded());
    EXPECT_EQ(host.treeSettings->cameraNumbers, std::vector<int>{0}) << "the Scene item is no camera";
}

TEST_F(SceneTreeTest, ARightClickOpensTheMenuOfTheCurrentRowsKind)
{
    Open();
    // The rows need a laid-out, visible widget, otherwise the rectangles used below would give no
    // usable click position.
    tree->resize(300, 400);
    tree->show();
    const std::pair<const char*, const char*> cases[] = {
        {"Light0", "nodeContextMenu"},     {"Camera0", "nodeContextMenu"},
        {"Material1", "materialContextMenu(Material1)"}, {"Object0", "meshNodeContextMenu"},
        {"Mesh 0", "meshNodeContextMenu"}, {"Post Processing (None)", "activePPContextMenu"},
        {"Scene", nullptr},
    };
    for (const auto& [text, call] : cases)
    {
        QTreeWidgetItem* row = Row(text);
        ASSERT_NE(row, nullptr) << text;
        tree->setCurrentItem(row);
        // Cleared after the current row is set, so that only calls caused by the mouse releases
        // are counted.
        host.calls.clear();
        const QPoint at = tree->visualItemRect(row).center();
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(host.calls.empty()) << text << ": the left button opens nothing";
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(host.calls, call ? std::vector<std::string>{call} : std::vector<std::string>{}) << text;
    }
}

TEST_F(SceneTreeTest, HighlightingFindsLightRowsAndTheRowsOfTheirNodes)
{
    Open([](SKIVScene& s) { s.nodes[1].parentIndex = 3; });
    // The light is named by its own number, 0, while the hierarchy row carries node number 3; that
    // row can only be found through the light its node places.
    tree->highlightItems({KIVObject{eLight, 0}});
    std::vector<QTreeWidgetItem*> selected;
    for (QTreeWidgetItem* item : treetest::AllItems(*tree))
    {
        if (item->isSelected())
            selected.push_back(item);
    }
    // The light node's row (node 3 places light 0) and the scene's light row, with the Scene
    // item above them.
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0], SceneItem());
    // Node 1 needs its parent's row, so the light's node stands between Object0 and Object2; the
    // light's own row follows the mesh nodes.
    EXPECT_EQ(ChildTexts(SceneItem()),
              (std::vector<std::string>{"Object0", "Light0", "Object2", "Light0", "Camera0"}));
    EXPECT_EQ(selected[1], SceneItem()->child(1));
    EXPECT_EQ(selected[2], SceneItem()->child(3));

    tree->highlightItems({KIVObject{eMaterial, 1}, KIVObject{eMesh, 2}});
    EXPECT_TRUE(Row("Material1")->isSelected());
    EXPECT_TRUE(Row("Object2")->isSelected());
    EXPECT_FALSE(Row("Material0")->isSelected());
    // Row returns the first Light0, the node's row. It holds Object1, which holds the highlighted
    // Material1.
    EXPECT_TRUE(Row("Light0")->isExpanded()) << "the ancestors of a highlighted row open";
}

TEST_F(SceneTreeTest, ShowReferencesSendsTheObjectsBelowTheCurrentRowInPostOrder)
{
    Open();
    tree->setCurrentItem(Row("Object0"));
    tree->showSelectedItemReferences();
    const QList<KIVObject>& objects = host.highlightedInKiv;
    ASSERT_EQ(objects.size(), 3);
    // Children come before their parent: Mesh 0, Material0, then Object0 itself. The first and
    // last entries are equal because the Mesh row and the node's row stand for the same object.
    const int expected[][2] = {{eMesh, 0}, {eMaterial, 0}, {eMesh, 0}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(objects[i].itemKind, expected[i][0]) << i;
        EXPECT_EQ(objects[i].itemIndex, expected[i][1]) << i;
    }
}

TEST_F(SceneTreeTest, WithoutASceneTheTreeIsEmptyAndReopeningRebuildsIt)
{
    Open();
    host.scene = nullptr;
    // Even a refresh of a single kind must empty the whole tree once the host has no scene.
    tree->OnUpdate(eLight);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    host.scene = scene.get();
    // The fixture still owns the scene, so the host can be pointed back at it; the update without
    // a kind then rebuilds all five rows under Scene.
    tree->OnUpdate();
    EXPECT_EQ(ChildTexts(SceneItem()).size(), 5u);
    // Unlike the case above, the host still has its scene here: ClearAll empties the tree
    // regardless.
    tree->ClearAll();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}
} // namespace
