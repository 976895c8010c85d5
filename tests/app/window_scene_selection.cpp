// The Scene Explorer in the real main window under Xvfb, on a written scene drawn by the real
// 3D view: the node selected by a pick in the view, a click or double-click in KIV Info's table
// or the explorer's own press is the one its rows highlight, as they are painted, with the rows,
// their expansion and the scene left as they were; a keyboard move of the explorer's row selects
// as a click on the row does.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MainWindowForm.h"
#include "dialogs/KivInfoDialog.h"
#include "engine/CScene.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CSceneTreePanel.h"
#include "panels/ScenePicking.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <functional>
#include <vector>

namespace
{
class WindowSceneSelectionTest : public MainWindowFixture
{
protected:
    WindowSceneSelectionTest() : MainWindowFixture(QSize(1200, 900)) {}

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_tree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
        m_kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
        ASSERT_NE(m_tree, nullptr);
        ASSERT_NE(m_kiv, nullptr);
        // Two overlapping triangles, the second twice the first's size, framed by the view's own
        // camera; a light below them in the explorer.
        scenefixture::SceneRecord record(2, 2, 0, 1, 0);
        const QString kiv = home() + QStringLiteral("/two.kiv");
        ASSERT_TRUE(record.Write(kiv.toStdString()));
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, m_view));
        m_nodes = {m_tree->GetItem(0, TreePanel::eMesh), m_tree->GetItem(1, TreePanel::eMesh)};
        ASSERT_NE(m_nodes[0], nullptr);
        ASSERT_NE(m_nodes[1], nullptr);
    }
    void TearDown() override
    {
        stopModalWatchers();
        CloseSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    // A point of the view whose pick is node (-1: the background), as the view's camera sees it.
    QPoint PointPicking(int node) const
    {
        CScene& scene = *KalmirController::GetController()->GetScene();
        for (int y = 4; y < m_view->height(); y += 4)
            for (int x = 4; x < m_view->width(); x += 4)
                if (PickSceneObject(scene, m_view->GetCamera(), x, y, m_view->width(), m_view->height()) ==
                    node)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    }

    // Clicks the view where it shows node, in its select mode.
    void PickInView(int node)
    {
        const QPoint at = PointPicking(node);
        ASSERT_GE(at.x(), 0) << "node " << node << " is not in the view";
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Runs KIV Info and clicks (or double-clicks) the row of node in its table.
    void InKivInfo(int node, bool twice)
    {
        bool clicked = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<KivInfoDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                auto* table = dialog->findChild<QTableView*>(QStringLiteral("tableViewSummary"));
                ASSERT_NE(table, nullptr);
                const QAbstractItemModel* model = table->model();
                for (int row = 0; row < model->rowCount(); ++row)
                {
                    const QModelIndex cell = model->index(row, 1);
                    if (model->index(row, 0).data(Qt::UserRole) != QVariant(node))
                        continue;
                    const QPoint at = table->visualRect(cell).center();
                    // A double-click begins with the click that presses the row.
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    if (twice)
                        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    clicked = true;
                }
                dialog->reject();
            });
        m_window->Form().actionKIV_Info->trigger();
        stopModalWatchers();
        ASSERT_TRUE(clicked) << "no row of node " << node;
    }

    // Presses the explorer's own row with the mouse.
    void PressRow(QTreeWidgetItem* row)
    {
        m_tree->scrollToItem(row);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_tree->visualItemRect(row).center());
    }

    // Presses the row from, moves the pressed mouse onto the row to and lets go there.
    void DragRows(QTreeWidgetItem* from, QTreeWidgetItem* to)
    {
        QWidget* rows = m_tree->viewport();
        const QPoint start = m_tree->visualItemRect(from).center();
        const QPoint end = m_tree->visualItemRect(to).center();
        QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, start);
        QMouseEvent move(QEvent::MouseMove, end, rows->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(rows, &move);
        QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, end);
    }

    // "Show references" of the KIV Explorer's row of mesh node: the Scene Explorer highlights it.
    void ReferencesOfKivMesh(int node)
    {
        QTreeWidgetItem* mesh = m_kiv->MeshesItem() ? m_kiv->MeshesItem()->child(node) : nullptr;
        ASSERT_NE(mesh, nullptr);
        m_kiv->setCurrentItem(mesh);
        m_kiv->showSelectedItemReferences();
        ASSERT_TRUE(m_nodes[size_t(node)]->isSelected()) << "the references are highlighted";
    }

    // The texts of the rows the explorer's selection holds (what it paints highlighted), sorted.
    std::string SelectedRows() const
    {
        QStringList rows;
        for (const QModelIndex& row : m_tree->selectionModel()->selectedIndexes())
            rows << row.data().toString();
        rows.sort();
        return rows.join(QLatin1Char('|')).toStdString();
    }

    // Whether the row is painted highlighted: most of the band right of its text in the
    // selection colour.
    bool PaintedHighlighted(QTreeWidgetItem* row) const
    {
        const QImage shown = m_tree->viewport()->grab().toImage();
        const QRect band = m_tree->visualItemRect(row);
        const QPalette palette = m_tree->palette();
        const QRgb colours[] = {palette.color(QPalette::Active, QPalette::Highlight).rgb(),
                                palette.color(QPalette::Inactive, QPalette::Highlight).rgb()};
        int highlighted = 0;
        int counted = 0;
        for (int x = band.right() - 40; x < band.right() - 2; ++x)
        {
            const QRgb pixel = shown.pixel(x, band.center().y()) | 0xff000000u;
            highlighted += pixel == colours[0] || pixel == colours[1] ? 1 : 0;
            ++counted;
        }
        return highlighted * 2 > counted;
    }

    CSceneTreePanel* m_tree = nullptr;
    CContainerTreePanel* m_kiv = nullptr;
    CScenePanel* m_view = nullptr;
    std::vector<QTreeWidgetItem*> m_nodes;
};

TEST_F(WindowSceneSelectionTest, TheRowsShowTheNodeSelectedByEveryRoad)
{
    KalmirController* c = KalmirController::GetController();
    // The user opened the first node's row; the selection moves nothing of what the tree shows.
    m_nodes[0]->setExpanded(true);
    m_nodes[1]->setExpanded(false);
    QTreeWidgetItem* meshOfSecond = m_nodes[1]->child(0);
    ASSERT_NE(meshOfSecond, nullptr);
    const int scrolled = m_tree->verticalScrollBar()->value();
    const struct
    {
        const char* road;
        std::function<void()> select;
        int node;         // selected after the road
        QStringList rows; // the explorer's highlighted rows then
    } roads[] = {
        {"a pick in the view", [&] { PickInView(1); }, 1, {"Object1"}},
        {"a click in KIV Info", [&] { InKivInfo(0, false); }, 0, {"Object0"}},
        {"a double-click in KIV Info", [&] { InKivInfo(1, true); }, 1, {"Object1"}},
        {"a pick of the background", [&] { PickInView(-1); }, -1, {}},
        {"a pick after the KIV Explorer's references",
         [&]
         {
             ReferencesOfKivMesh(0);
             PickInView(1);
         },
         1,
         {"Object1"}},
        {"the background after the KIV Explorer's references",
         [&]
         {
             ReferencesOfKivMesh(0);
             PickInView(-1);
         },
         -1,
         {}},
        {"the explorer's own press on a node's mesh row",
         [&]
         {
             m_nodes[1]->setExpanded(true);
             PressRow(meshOfSecond);
             m_nodes[1]->setExpanded(false);
         },
         1,
         {"Mesh 1"}},
    };
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.road);
        ASSERT_NO_FATAL_FAILURE(r.select());
        EXPECT_EQ(c->GetKalmirData()->GetSelectedNode(), r.node);
        EXPECT_EQ(SelectedRows(), r.rows.join(QLatin1Char('|')).toStdString());
        for (int node = 0; node < 2; ++node)
        {
            const bool selected = node == r.node && r.rows != QStringList{QStringLiteral("Mesh 1")};
            EXPECT_EQ(PaintedHighlighted(m_nodes[size_t(node)]), selected) << "node " << node;
        }
        EXPECT_EQ(m_tree->GetItem(0, TreePanel::eMesh), m_nodes[0]) << "the rows are not made anew";
        EXPECT_EQ(m_tree->GetItem(1, TreePanel::eMesh), m_nodes[1]);
        EXPECT_TRUE(m_nodes[0]->isExpanded());
        EXPECT_FALSE(m_nodes[1]->isExpanded());
        EXPECT_EQ(m_tree->verticalScrollBar()->value(), scrolled);
        EXPECT_FALSE(c->GetScene()->GetModified());
    }
}

TEST_F(WindowSceneSelectionTest, AKeyboardMoveOfTheRowSelectsAsAClickDoes)
{
    KalmirController* c = KalmirController::GetController();
    // Every road to a selection ends in SelectNode, which the shell announces once; a click in
    // the view selects on its press and again on its release.
    QSignalSpy selections(c, SIGNAL(HasSelection(bool)));
    auto key = [&](Qt::Key k) { return [this, k] { QTest::keyClick(m_tree, k); }; };
    // Rows as shown, the nodes collapsed: Scene, Object0, Object1, Light0, Post Processing.
    const struct
    {
        const char* step;
        std::function<void()> act;
        int node;         // selected after the step
        QStringList rows; // the explorer's highlighted rows then
        int announced;    // selections the step made (-1: not counted)
    } steps[] = {
        {"a click on the first node", [&] { PressRow(m_nodes[0]); }, 0, {"Object0"}, 1},
        {"Down to the second node", key(Qt::Key_Down), 1, {"Object1"}, 1},
        {"Down to the light", key(Qt::Key_Down), -1, {"Light0"}, 1},
        {"Down to the post-process row", key(Qt::Key_Down), -1, {}, 1},
        {"Up to the light", key(Qt::Key_Up), -1, {"Light0"}, 1},
        {"Up to the second node", key(Qt::Key_Up), 1, {"Object1"}, 1},
        {"Home to the scene row", key(Qt::Key_Home), -1, {}, 1},
        {"a typed letter finds the first node", key(Qt::Key_O), 0, {"Object0"}, 1},
        {"a drag from the first node to the second", [&] { DragRows(m_nodes[0], m_nodes[1]); }, 1, {"Object1"},
         2},
        {"End to the post-process row", key(Qt::Key_End), -1, {}, 1},
        {"a pick while the row is elsewhere", [&] { PickInView(1); }, 1, {"Object1"}, 2},
        {"Up from the node the pick showed", key(Qt::Key_Up), 0, {"Object0"}, 1},
        {"a refresh of the rows", [&] { m_tree->OnUpdate(); }, 0, {"Object0"}, 0},
        {"Reload KIV", [&] { m_window->Form().actionReload_KIV->trigger(); }, -1, {}, -1},
        {"a typed letter after the reload", key(Qt::Key_O), 0, {"Object0"}, 1},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        selections.clear();
        ASSERT_NO_FATAL_FAILURE(s.act());
        EXPECT_EQ(c->GetKalmirData()->GetSelectedNode(), s.node);
        EXPECT_EQ(SelectedRows(), s.rows.join(QLatin1Char('|')).toStdString());
        if (s.announced >= 0)
        {
            EXPECT_EQ(selections.count(), s.announced);
        }
    }
    EXPECT_FALSE(c->GetScene()->GetModified());
}
} // namespace
