// The controller's update dispatch without a window: each update code reaches the
// trees, the texture viewers, the shader tabs and the view in its fixed order; the
// selection, the wait cursor and the helper objects.

#include "GuiFixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStringList>

#include <functional>
#include <memory>

namespace
{
// Records every building block HandleUpdate reaches, and the signal it sends, as one line
// each in the order they happen.
class CDispatchRecorder : public KalmirController
{
public:
    CDispatchRecorder()
    {
        connect(this, &KalmirController::SceneMaterialsModified, this,
                [this]() { calls << QStringLiteral("materials modified"); });
    }
    QStringList calls;
    bool tabsSaved = true;

protected:
    void HandleUpdateTrees(int category) override { calls << QStringLiteral("trees %1").arg(category); }
    void RefreshTextureViewers() override { calls << QStringLiteral("viewers"); }
    bool SaveAllShaderTabs() override
    {
        calls << QStringLiteral("save tabs");
        return tabsSaved;
    }
    void UpdateView(int action) override { calls << QStringLiteral("view %1").arg(action); }
};

// The controller with its own building blocks.
class CPlainController : public KalmirController
{
};

class UpdateDispatchTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_controller = std::make_unique<CDispatchRecorder>();
    }
    void TearDown() override
    {
        m_controller.reset();
        GuiFixture::TearDown();
    }
    std::unique_ptr<CDispatchRecorder> m_controller;
};

TEST_F(UpdateDispatchTest, EachCodeReachesItsReceiversInOrder)
{
    const struct
    {
        unsigned code;
        QStringList expected;
    } cases[] = {
        {0, {"trees 1002", "viewers", "view 0", "materials modified"}},
        {1, {"trees 1013"}},
        {2, {"trees 1001", "viewers", "view 0"}},
        {3, {"trees 1000", "viewers", "view 0"}},
        {4, {"trees 1003", "viewers", "view 0"}},
        // A new renderer loads every effect anew, as a reload does.
        {5, {"save tabs", "view 2", "trees 1002", "materials modified"}},
        // Reloading without an open scene does nothing.
        {6, {}},
        {7, {"save tabs", "view 1", "trees 1002", "materials modified"}},
        {8, {"viewers", "view 0"}},
        {9, {}},
        {1000, {}},
    };
    for (const auto& c : cases)
    {
        m_controller->calls.clear();
        m_controller->HandleUpdate(c.code);
        EXPECT_EQ(m_controller->calls, c.expected) << "code " << c.code;
    }
}

// An update that reaches the dispatch with a tab not saved (its save cancelled or failed)
// comes after a change already made, to the scene or to the renderer's settings: the effects
// are read from their files all the same, or the view would draw a material with another's
// effect, and the status line says the tab was not used. Apply Shaders changes nothing, so
// without the tab saved it reloads nothing and says why. The other codes save nothing.
TEST_F(UpdateDispatchTest, ATabNotSavedLeavesTheEffectsInStepWithTheScene)
{
    m_controller->tabsSaved = false;
    QSignalSpy status(m_controller.get(), &KalmirController::StatusChanged);
    const struct
    {
        const char* name;
        std::function<void()> run;
        QStringList calls;
        const char* said;
    } cases[] = {
        {"a new renderer", [this] { m_controller->HandleUpdate(5); },
         {"save tabs", "view 2", "trees 1002", "materials modified"},
         "Effects reloaded from their files: a shader tab whose save was cancelled or failed was not used."},
        {"an effect assignment", [this] { m_controller->HandleUpdate(7); },
         {"save tabs", "view 1", "trees 1002", "materials modified"},
         "Effects reloaded from their files: a shader tab whose save was cancelled or failed was not used."},
        {"Apply Shaders", [this] { m_controller->OnApplyShaders(); }, {"save tabs"},
         "Effects not reloaded: saving the shaders was cancelled or failed."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_controller->calls.clear();
        status.clear();
        c.run();
        EXPECT_EQ(m_controller->calls, c.calls);
        ASSERT_EQ(status.count(), 1);
        EXPECT_EQ(status.at(0).at(0).toString().toStdString(), c.said);
    }
    m_controller->calls.clear();
    m_controller->HandleUpdate(0);
    EXPECT_EQ(m_controller->calls, QStringList({"trees 1002", "viewers", "view 0", "materials modified"}));
}

// The real building blocks without a scene, trees, viewers or editor: nothing to reach,
// but saving the tabs still reports through the status bar and the signals still go.
TEST_F(UpdateDispatchTest, WithoutAViewTheRealBlocksOnlyReport)
{
    CPlainController plain;
    QSignalSpy status(&plain, &KalmirController::StatusChanged);
    QSignalSpy modified(&plain, &KalmirController::SceneMaterialsModified);
    plain.HandleUpdate(7);
    EXPECT_EQ(modified.count(), 1);
    ASSERT_GE(status.count(), 2);
    EXPECT_EQ(status.at(0).at(0).toString(), QStringLiteral("Saving Shaders ... "));
    EXPECT_EQ(status.at(1).at(0).toString(), QStringLiteral("Ready."));
    plain.UpdateHelperObjects();
}

TEST_F(UpdateDispatchTest, SelectingANodeSetsItAndSaysWhetherOneIsSelected)
{
    QSignalSpy selection(m_controller.get(), &KalmirController::HasSelection);
    m_controller->SelectNode(0);
    EXPECT_EQ(m_controller->GetKalmirData()->GetSelectedNode(), 0);
    m_controller->SelectNode(-1);
    EXPECT_EQ(m_controller->GetKalmirData()->GetSelectedNode(), -1);
    ASSERT_EQ(selection.count(), 2);
    EXPECT_TRUE(selection.at(0).at(0).toBool());
    EXPECT_FALSE(selection.at(1).at(0).toBool());
}

TEST_F(UpdateDispatchTest, WaitCursorsStack)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    m_controller->BeginWaitCursor();
    m_controller->BeginWaitCursor();
    m_controller->EndWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    m_controller->EndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
} // namespace
