/*
 * Stands in for the shell around the explorer trees and prepares scenes for them to show. A tree
 * that works against a TreeHost leaves its requests there as text, as lists or in the shared
 * settings, where a test can compare them after driving the widget. Scenes pass through a real
 * file on disk, and the functions at the end flatten a tree into lists that can be compared whole.
 * EnsureApplication has to run before the first widget is created, because Qt widgets need an
 * application object.
 */
#pragma once

// Explorer-tree fixtures: a host that answers the trees' questions and records what they ask
// of the shell, and scenes written with the engine tests' scene records and opened as the
// application opens them.

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "support/scene_fixture.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace treetest
{

/** Settings that also record the camera the trees make current. */
class TreeSettings : public scenefixture::FakeSettings
{
public:
    // One entry per call, in order and with repeats; the override does not call the base class.
    std::vector<int> cameraNumbers;
    std::string effectFileExt = "jex";
    void SetCurrentCameraNumber(int camera) override { cameraNumbers.push_back(camera); }
    std::string GetEffectFileExt() const override { return effectFileExt; }
};

/** A host that records every call the trees make into the shell, as "name(arguments)". */
class TreeHost : public scenefixture::FakeHost
{
public:
    TreeHost()
    {
        treeSettings = std::make_shared<TreeSettings>();
        // The inherited pointer and the typed one share one object, so what is written through
        // either is seen through both. Replacing only one of them would separate the two.
        settings = treeSettings;
    }
    std::shared_ptr<TreeSettings> treeSettings;
    std::vector<std::string> calls;
    // Each highlight call replaces its list, so only the latest one can be checked, and it leaves
    // no entry in calls.
    QList<KIVObject> highlightedInKiv;
    QList<KIVObject> highlightedInScene;
    // Set to false to play an editor that could not open the file.
    bool openInEditorResult = true;

    void SelectNode(int node) override
    {
        calls.push_back("SelectNode(" + std::to_string(node) + ")");
        // Keeps the settings in step, so that code reading the selected node from them after this
        // call finds the new one.
        treeSettings->selectedNode = node;
    }
    void HighlightContainerObjects(const QList<KIVObject>& objects) override { highlightedInKiv = objects; }
    void HighlightSceneNodes(const QList<KIVObject>& objects) override { highlightedInScene = objects; }
    void nodeContextMenu() override { calls.push_back("nodeContextMenu"); }
    void objectContextMenu() override { calls.push_back("objectContextMenu"); }
    void materialContextMenu(QTreeWidgetItem* item) override
    {
        calls.push_back("materialContextMenu(" + item->text(0).toStdString() + ")");
    }
    void meshNodeContextMenu() override { calls.push_back("meshNodeContextMenu"); }
    void activePPContextMenu() override { calls.push_back("activePPContextMenu"); }
    void textureContextMenu(QTreeWidgetItem* item) override
    {
        calls.push_back("textureContextMenu(" + item->text(0).toStdString() + ")");
    }
    void jexContextMenu(QTreeWidgetItem* item) override
    {
        calls.push_back("jexContextMenu(" + item->text(0).toStdString() + ")");
    }
    void OpenLightPropertiesDialog(unsigned light) override
    {
        calls.push_back("OpenLightPropertiesDialog(" + std::to_string(light) + ")");
    }
    void OpenCameraPropertiesDialog(int camera) override
    {
        calls.push_back("OpenCameraPropertiesDialog(" + std::to_string(camera) + ")");
    }
    void OpenMaterialPropertiesDialog(int material, bool) override
    {
        calls.push_back("OpenMaterialPropertiesDialog(" + std::to_string(material) + ")");
    }
    bool OpenInEditor(const QString& path) override
    {
        calls.push_back("OpenInEditor(" + path.toStdString() + ")");
        return openInEditorResult;
    }
    void OpenEditSemanticDialog(unsigned material, unsigned semantic, const QString& name,
                                const SGenericUniformDesc& description, const void* values) override
    {
        // Reads the first value as a float, so values must point to at least one. std::to_string
        // writes six decimals: 0.5 appears as 0.500000.
        calls.push_back("OpenEditSemanticDialog(" + std::to_string(material) + ", " + std::to_string(semantic) +
                        ", " + name.toStdString() + ", kind " + std::to_string(description.kind) + ", " +
                        std::to_string(*static_cast<const float*>(values)) + ")");
    }
    void DeleteMaterial(unsigned material) override
    {
        calls.push_back("DeleteMaterial(" + std::to_string(material) + ")");
    }
    // The semantic comes before the material, both here and in the recorded text. The call is only
    // noted; no scene is changed.
    void DeleteUserSemantic(unsigned semantic, unsigned material) override
    {
        calls.push_back("DeleteUserSemantic(" + std::to_string(semantic) + ", " + std::to_string(material) + ")");
    }
};

/** A QApplication for the widget tests (offscreen platform). */
inline void EnsureApplication()
{
    // Static because QApplication keeps referring to argc and argv, which must stay valid for as
    // long as it exists.
    static int argc = 1;
    static char name[] = "panels_test";
    static char* argv[] = {name, nullptr};
    // A process may hold only one application object, so later calls keep the first, which is
    // never deleted here.
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

/** Writes record as scene.kiv into dir and opens it with its materials prepared. */
inline std::unique_ptr<CScene> OpenScene(const scenefixture::SceneRecord& record, const scenefixture::TempDir& dir,
                                         const std::string& name = "scene.kiv")
{
    const std::string path = dir.File(name);
    // A null result means that the file could not be written; callers have to check for it before
    // using the scene.
    if (!record.Write(path))
        return nullptr;
    auto scene = std::make_unique<CScene>(path);
    scene->Load();
    return scene;
}

/** The texts of item's children, in order. */
inline std::vector<std::string> ChildTexts(const QTreeWidgetItem* item)
{
    std::vector<std::string> texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts.push_back(item->child(i)->text(0).toStdString());
    return texts;
}

/** The top-level items' texts, in order. */
inline std::vector<std::string> TopTexts(const QTreeWidget& tree)
{
    std::vector<std::string> texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts.push_back(tree.topLevelItem(i)->text(0).toStdString());
    return texts;
}

/** Every item of the tree, parents before children. */
inline std::vector<QTreeWidgetItem*> AllItems(const QTreeWidget& tree)
{
    std::vector<QTreeWidgetItem*> items;
    // A std::function, because the lambda needs a name it can capture in order to call itself. A
    // top item A with children B and C, followed by a top item D, comes out as A, B, C, D.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item)
    {
        items.push_back(item);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i));
    return items;
}

} // namespace treetest
