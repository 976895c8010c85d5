// What the 3D view under Xvfb asks of its host when it is updated: a repaint nothing, an
// effect reload and a new renderer (which loads every effect anew) the post-process chain
// and the meshes, after which the view draws the scene as before.

#include "support/ViewFixture.h"

#include <gtest/gtest.h>

namespace
{
using ViewUpdatesTest = ViewFixture;

TEST_F(ViewUpdatesTest, ReloadsAndNewRenderersAskForTheChainAndTheMeshes)
{
    ASSERT_TRUE(Show("__teapot.kiv"));
    const int drawn = SceneCoverage(Frame());
    ASSERT_GT(drawn, 100);

    const struct
    {
        CScenePanel::EAction action;
        std::vector<unsigned> updates;
        bool newRenderer;
    } cases[] = {
        {CScenePanel::eRepaint, {}, false},
        {CScenePanel::eReloadEffects, {4, 1}, false},
        {CScenePanel::eRecreateRenderer, {4, 1}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.action));
        const CRenderPassManager* before = m_view->GetRenderPassManager();
        m_host.updates.clear();
        m_view->OnUpdate(c.action);
        EXPECT_EQ(m_host.updates, c.updates);
        ASSERT_NE(m_view->GetRenderPassManager(), nullptr);
        if (!c.newRenderer)
        {
            EXPECT_EQ(m_view->GetRenderPassManager(), before);
        }
        EXPECT_FALSE(m_view->HasFatalError());
        EXPECT_EQ(SceneCoverage(Frame()), drawn);
    }
}
} // namespace
