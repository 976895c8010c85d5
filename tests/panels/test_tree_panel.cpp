// The explorer trees' base: lookups and counts by kind and number, cross-highlighting and the
// post-order object list, on a small tree built by hand.

#include "panels/CTreePanel.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace TreePanel;

// Highlights items whose kind and number appear in the list; records the calls.
class TestTree : public CTreePanel
{
public:
    // Items in the order highlightItem received them. Nothing here clears it, so the calls of
    // several highlightItems runs in one test add up. The tree owns the items.
    std::vector<QTreeWidgetItem*> highlighted;

    // The kind becomes the item's type() and the number goes under Qt::UserRole in column 0, where
    // the lookups by number find it. A null parent makes a top-level item. Either way the tree
    // takes ownership, so the returned pointer is good while the item stays in the tree.
    QTreeWidgetItem* Add(QTreeWidgetItem* parent, ETreeItem kind, int number, const char* text = "")
    {
        auto* item = new QTreeWidgetItem(kind);
        item->setText(0, QString::fromLatin1(text));
        item->setData(0, Qt::UserRole, number);
        if (parent)
            parent->addChild(item);
        else
            addTopLevelItem(item);
        return item;
    }

protected:
    void highlightItem(QTreeWidgetItem* item) override
    {
        highlighted.push_back(item);
        item->setSelected(true);
        // An item shows when all its ancestors are expanded, so the loop climbs to the top. For
        // mesh 7 it opens material 5 and then the category; the item itself is not expanded.
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
    }
    // Both kind and number must match, since different kinds may use the same number. An empty
    // list matches nothing.
    bool shouldHighlight(QTreeWidgetItem* item, const QList<KIVObject>& objects) override
    {
        for (const KIVObject& o : objects)
        {
            if (o.itemKind == item->type() && o.itemIndex == ItemNumber(item))
                return true;
        }
        return false;
    }
};

class TreePanelTest : public ::testing::Test
{
protected:
    // Runs before the first fixture object is built. That matters because the fixture holds a tree
    // widget, and Qt needs an application object before any widget is created.
    static void SetUpTestSuite() { treetest::EnsureApplication(); }
    void SetUp() override
    {
        // Category
        //   Material 4 (expanded): Mesh 1, Texture, Mesh 2
        //   Material 5 (collapsed): Mesh 7
        category = tree.Add(nullptr, eCategory, 0, "Materials");
        material4 = tree.Add(category, eMaterial, 4);
        mesh1 = tree.Add(material4, eMesh, 1);
        // Sits between the two meshes so that counts, lookups and the object list have another
        // kind to skip. No test needs its pointer.
        tree.Add(material4, eTexture, 9);
        mesh2 = tree.Add(material4, eMesh, 2);
        material5 = tree.Add(category, eMaterial, 5);
        mesh7 = tree.Add(material5, eMesh, 7);
        // Expansion is kept by the view, so it can be set only once the items are in the tree.
        category->setExpanded(true);
        material4->setExpanded(true);
        material5->setExpanded(false);
    }

    // GoogleTest builds a new fixture for each test, so a test may select, expand or add items
    // freely. The pointers below belong to this tree.
    TestTree tree;
    QTreeWidgetItem* category = nullptr;
    QTreeWidgetItem* material4 = nullptr;
    QTreeWidgetItem* material5 = nullptr;
    QTreeWidgetItem* mesh1 = nullptr;
    QTreeWidgetItem* mesh2 = nullptr;
    QTreeWidgetItem* mesh7 = nullptr;
};

TEST_F(TreePanelTest, CountsAndLookupsSeeCollapsedBranches)
{
    EXPECT_EQ(tree.GetNumberOfType(eMesh), 3u);
    EXPECT_EQ(tree.GetNumberOfChildrenOfType(eMesh, material4), 2u);
    EXPECT_EQ(tree.GetNumberOfChildrenOfType(eMesh, category), 0u) << "direct children only";
    // A null parent has no children; it does not stand for the top level or the whole tree.
    EXPECT_EQ(tree.GetNumberOfChildrenOfType(eMesh, nullptr), 0u);
    EXPECT_EQ(tree.GetFirstChildOfType(eMesh, material4), mesh1);
    EXPECT_EQ(tree.GetFirstChildOfType(eLight, material4), nullptr);
    // A refresh looks rows up by number: one under a collapsed parent must be found, or the
    // refresh would add a second row for the same object.
    EXPECT_EQ(tree.FindItem(eMesh, 7), mesh7);
    EXPECT_EQ(tree.FindItem(eMesh, 8), nullptr);
    EXPECT_EQ(tree.FindItem(eMaterial, 1), nullptr) << "kind and number must both match";
}

TEST_F(TreePanelTest, FirstAndLastOfTypeWalkTheShownItems)
{
    EXPECT_EQ(tree.GetFirstOfType(eMesh), mesh1);
    EXPECT_EQ(tree.GetLastOfType(eMesh), mesh2) << "mesh 7 sits under a collapsed material";
    // Opening material 5 puts mesh 7 after mesh 2 among the shown items, which moves the last mesh
    // but not the first.
    material5->setExpanded(true);
    EXPECT_EQ(tree.GetLastOfType(eMesh), mesh7);
}

// An empty list leaves selection and expansion alone, unlike a list whose objects match no item,
// which the next test shows to reset both.
TEST_F(TreePanelTest, HighlightingWithAnEmptyListChangesNothing)
{
    mesh2->setSelected(true);
    tree.highlightItems({});
    EXPECT_TRUE(mesh2->isSelected());
    EXPECT_TRUE(material4->isExpanded());
    EXPECT_TRUE(tree.highlighted.empty());
}

TEST_F(TreePanelTest, HighlightingDeselectsAndCollapsesEverythingFirst)
{
    mesh2->setSelected(true);
    // No light 99 exists, so nothing gets highlighted and the reset can be seen by itself.
    tree.highlightItems({KIVObject{eLight, 99}});
    for (QTreeWidgetItem* item : treetest::AllItems(tree))
    {
        EXPECT_FALSE(item->isSelected());
        EXPECT_FALSE(item->isExpanded());
    }

    // Mesh 7 is asked for first, yet mesh 1 is highlighted first: the order comes from the walk
    // through the tree, not from the list.
    tree.highlightItems({KIVObject{eMesh, 7}, KIVObject{eMesh, 1}});
    ASSERT_EQ(tree.highlighted.size(), 2u);
    EXPECT_EQ(tree.highlighted[0], mesh1) << "parents before children, children in order";
    EXPECT_EQ(tree.highlighted[1], mesh7);
    // What the highlight did to the ancestors survives the rest of the walk.
    EXPECT_TRUE(material4->isExpanded());
    EXPECT_TRUE(material5->isExpanded());
    EXPECT_FALSE(mesh2->isSelected());
}

TEST_F(TreePanelTest, ObjectListIsPostOrderOfLightsCamerasMaterialsAndMeshes)
{
    QList<KIVObject> objects;
    generateObjectList(material4, &objects);
    ASSERT_EQ(objects.size(), 3);
    // Children come before their parent, and the texture between the meshes leaves no entry.
    const int expected[][2] = {{eMesh, 1}, {eMesh, 2}, {eMaterial, 4}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(objects[i].itemKind, expected[i][0]) << i;
        EXPECT_EQ(objects[i].itemIndex, expected[i][1]) << i;
    }

    // The whole category, appended after what the list holds.
    generateObjectList(category, &objects);
    // The second call adds mesh 1, mesh 2, material 4, mesh 7 and material 5 at indexes 3 to 7.
    // The category itself gives no entry, so material 5 is last.
    ASSERT_EQ(objects.size(), 3 + 5);
    EXPECT_EQ(objects[6].itemIndex, 7);
    EXPECT_EQ(objects[7].itemKind, eMaterial);
    EXPECT_EQ(objects[7].itemIndex, 5);
}

TEST_F(TreePanelTest, AnUnsetNumberCountsAsZero)
{
    // Built without Add so that no number is ever stored; the missing value must read as 0.
    // Handing it to the category lets the tree delete it.
    QTreeWidgetItem* light = new QTreeWidgetItem(eLight);
    category->addChild(light);
    QList<KIVObject> objects;
    generateObjectList(light, &objects);
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0].itemIndex, 0);
}
} // namespace
