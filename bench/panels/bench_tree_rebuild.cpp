// The explorer trees on a scene of 1,000 mesh nodes and 200 materials (nodes in groups of ten
// under a parent node, materials used in turn, four lights and two cameras): building each
// tree from empty, and the refreshes the program runs most (the KIV explorer's materials on
// every entry of the mouse, the scene explorer's whole refresh on every update). Runs on the
// offscreen Qt platform.

#include "panels/CContainerTreePanel.h"
#include "panels/CSceneTreePanel.h"
#include "TreeTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr uint32_t c_nodes = 1000;
constexpr uint32_t c_materials = 200;

struct SLargeScene
{
    treetest::TreeHost host;
    scenefixture::TempDir dir;
    std::unique_ptr<CScene> scene;

    SLargeScene()
    {
        scenefixture::SceneRecord record(c_nodes, c_materials, 0, 4, 2);
        for (uint32_t i = 0; i < c_nodes; ++i)
        {
            record.scene.nodes[i].materialIndex = static_cast<int32_t>(i % c_materials);
            record.scene.nodes[i].parentIndex = i % 10 == 0 ? -1 : static_cast<int32_t>(i - i % 10);
        }
        scene = treetest::OpenScene(record, dir);
        host.scene = scene.get();
    }
};

SLargeScene& Scene()
{
    static SLargeScene* scene = []
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        treetest::EnsureApplication();
        return new SLargeScene();
    }();
    return *scene;
}

void Rows(benchmark::State& state, const QTreeWidget& tree)
{
    state.counters["rows"] = static_cast<double>(treetest::AllItems(tree).size());
}

void BM_KivExplorerBuild(benchmark::State& state)
{
    Scene();
    std::unique_ptr<CContainerTreePanel> tree;
    for (auto _ : state)
    {
        tree = std::make_unique<CContainerTreePanel>();
        tree->OnUpdate();
    }
    Rows(state, *tree);
}
BENCHMARK(BM_KivExplorerBuild)->Unit(benchmark::kMillisecond);

void BM_KivExplorerMaterialsRefresh(benchmark::State& state)
{
    Scene();
    CContainerTreePanel tree;
    tree.OnUpdate();
    for (auto _ : state)
        tree.OnUpdate(TreePanel::eMaterial);
    Rows(state, tree);
}
BENCHMARK(BM_KivExplorerMaterialsRefresh)->Unit(benchmark::kMillisecond);

void BM_SceneExplorerBuild(benchmark::State& state)
{
    Scene();
    std::unique_ptr<CSceneTreePanel> tree;
    for (auto _ : state)
    {
        tree = std::make_unique<CSceneTreePanel>();
        tree->OnUpdate();
    }
    Rows(state, *tree);
}
BENCHMARK(BM_SceneExplorerBuild)->Unit(benchmark::kMillisecond);

void BM_SceneExplorerRefresh(benchmark::State& state)
{
    Scene();
    CSceneTreePanel tree;
    tree.OnUpdate();
    for (auto _ : state)
        tree.OnUpdate(TreePanel::eMaterial);
    Rows(state, tree);
}
BENCHMARK(BM_SceneExplorerRefresh)->Unit(benchmark::kMillisecond);
} // namespace
