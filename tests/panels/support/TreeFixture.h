#pragma once

// A test fixture for one explorer tree over a scene written and opened as the application
// opens it, with the recording host that the tree reaches the shell through.

#include "../TreeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace treetest
{

template <typename Panel>
class TreeFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    /** Opens record as the host's scene and builds a new tree over it. */
    void ShowScene(const scenefixture::SceneRecord& record)
    {
        scene = OpenScene(record, dir);
        ASSERT_TRUE(scene);
        host.scene = scene.get();
        tree = std::make_unique<Panel>();
        tree->OnUpdate();
    }

    TreeHost host;
    scenefixture::TempDir dir;
    std::unique_ptr<CScene> scene;
    std::unique_ptr<Panel> tree;
};

} // namespace treetest
