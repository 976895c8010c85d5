#include "app/KalmirController.h"

#include "app/CKalmirData.h"
#include "app/CMOXKalmirStrings.h"
#include "engine/CEffectManager.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/EffectFileUtils.h"
#include "engine/RenderPassLoader.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CSceneTreePanel.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

// Context menus of the explorer trees, hiding, and effect and material assignment.

namespace
{
QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

QString Text(const CMOXTString& text)
{
    return QString::fromUtf8(text.c_str() ? text.c_str() : "");
}

// The text a menu entry is given to show text as it is: an '&' there would mark the entry's
// key and be dropped from what is shown.
QString MenuEntryText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The part of a path after its last '/' or '\'.
std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

void KalmirController::RunMenu(QMenu& menu)
{
    menu.exec(QCursor::pos());
}

void KalmirController::onHideAll()
{
    if (m_pSceneTreePanel)
        m_pSceneTreePanel->OnUpdate();
}

void KalmirController::onUnhideAll()
{
    if (m_pSceneTreePanel)
        m_pSceneTreePanel->OnUpdate();
}

void KalmirController::RightClickMenuReferencable(QMenu& menu, QObject* tree, const char* slot)
{
    QAction* references = menu.addAction(CMOXKalmirStrings::QtText(CMOXKalmirStrings::eShowReferences));
    if (tree)
        connect(references, SIGNAL(triggered()), tree, SLOT(showSelectedItemReferences()));
    if (m_pMainWindow)
        connect(references, SIGNAL(triggered()), m_pMainWindow, slot);
}

void KalmirController::nodeContextMenu()
{
    if (!m_pScene)
        return;
    QMenu menu;
    RightClickMenuReferencable(menu, m_pSceneTreePanel, SLOT(showKIVExplorerDock()));
    RunMenu(menu);
}

void KalmirController::objectContextMenu()
{
    if (!m_pScene)
        return;
    QMenu menu;
    RightClickMenuReferencable(menu, m_pContainerTreePanel, SLOT(showSceneExplorerDock()));
    RunMenu(menu);
}

void KalmirController::materialContextMenu(QTreeWidgetItem* item)
{
    if (!m_pScene || !item)
        return;
    // The row may be gone by the time an entry is chosen (deleting rebuilds the trees), so the
    // material is taken now. References are those of the current row of the row's own tree.
    bool isMaterial = false;
    const unsigned material = MaterialOfRow(item, &isMaterial);
    QObject* tree = m_pContainerTreePanel;
    // The references are marked in the other explorer, which comes up to show them, as it does
    // for a mesh, light or camera.
    const char* dock = SLOT(showSceneExplorerDock());
    if (m_pSceneTreePanel && item->treeWidget() == m_pSceneTreePanel)
    {
        tree = m_pSceneTreePanel;
        dock = SLOT(showKIVExplorerDock());
    }
    if (item->treeWidget())
        item->treeWidget()->setCurrentItem(item);
    QMenu menu;
    RightClickMenuReferencable(menu, tree, dock);
    QAction* remove = menu.addAction(CMOXKalmirStrings::QtText(CMOXKalmirStrings::eDelete));
    if (isMaterial)
        connect(remove, &QAction::triggered, this, [this, material]() { DeleteMaterial(material); });
    RunMenu(menu);
}

void KalmirController::meshNodeContextMenu()
{
    if (!m_pScene || m_data->GetSelectedNode() < 0)
        return;
    QMenu menu;
    RightClickMenuMeshNode(menu);
    RunMenu(menu);
}

void KalmirController::jexContextMenu(QTreeWidgetItem* item)
{
    if (!m_pScene)
        return;
    QMenu menu;
    RightClickMenuJEX(menu, item);
    RunMenu(menu);
}

void KalmirController::activePPContextMenu()
{
    if (!m_pScene)
        return;
    QMenu menu;
    RightClickMenuSelectPostProcess(menu);
    RunMenu(menu);
}

void KalmirController::textureContextMenu(QTreeWidgetItem* item)
{
    if (!m_pScene)
        return;
    QMenu menu;
    RightClickMenuTexture(menu, item);
    RunMenu(menu);
}

void KalmirController::RightClickMenuMeshNode(QMenu& menu)
{
    const int selected = m_data->GetSelectedNode();
    RightClickMenuReferencable(menu, m_pSceneTreePanel, SLOT(showKIVExplorerDock()));
    menu.addSeparator();

    QMenu* materials = menu.addMenu(QIcon(QStringLiteral(":/MOXKalmir/Icons/Material_16.png")),
                                    QStringLiteral("Select Material"));
    auto* group = new QActionGroup(materials);
    group->setExclusive(true);
    const int current = selected >= 0 && selected < m_pScene->NumberOfObjects() ? m_pScene->GetObjectMaterial(selected)
                                                                                : -1;
    for (int i = 0; i < m_pScene->NumberOfMaterials(); ++i)
    {
        QAction* action = materials->addAction(MenuEntryText(Utf8(m_pScene->GetMaterialName(i))));
        action->setData(i);
        action->setCheckable(true);
        action->setChecked(i == current);
        group->addAction(action);
    }
    connect(group, &QActionGroup::triggered, this, &KalmirController::OnObjectChangeMaterial);

    QAction* dataViewer = menu.addAction(QStringLiteral("Open Data Viewer"));
    connect(dataViewer, &QAction::triggered, this, &KalmirController::OnOpenObjectDataViewer);

    menu.addSeparator();
    QAction* fit = menu.addAction(QStringLiteral("Fit Selected"));
    QAction* centre = menu.addAction(QStringLiteral("Centre Selected"));
    menu.addSeparator();
    QAction* hideSelected = menu.addAction(QStringLiteral("Hide Selected"));
    QAction* hideUnselected = menu.addAction(QStringLiteral("Hide Unselected"));
    QAction* unhideSelected = menu.addAction(QStringLiteral("Unhide Selected"));
    QAction* unhideAll = menu.addAction(QStringLiteral("Unhide All"));
    if (CScenePanel* view = m_pScenePanel)
    {
        connect(fit, &QAction::triggered, view, &CScenePanel::OnZoomSelected);
        connect(centre, &QAction::triggered, view, &CScenePanel::OnCentreSelected);
        connect(hideSelected, &QAction::triggered, view, &CScenePanel::OnHideSelected);
        connect(hideUnselected, &QAction::triggered, view, &CScenePanel::OnHideUnSelected);
        connect(unhideSelected, &QAction::triggered, view, &CScenePanel::OnUnhideSelected);
        connect(unhideAll, &QAction::triggered, view, &CScenePanel::OnUnhideAll);
    }
    // The tree refreshes after the view has changed its hidden flags.
    if (m_pSceneTreePanel)
    {
        for (QAction* action : {hideSelected, hideUnselected, unhideSelected, unhideAll})
            connect(action, &QAction::triggered, m_pSceneTreePanel,
                    static_cast<void (CSceneTreePanel::*)()>(&CSceneTreePanel::OnUpdate));
    }
    const bool isHidden = m_pScenePanel && m_pScenePanel->IsMeshNodeHidden(selected);
    hideSelected->setEnabled(!isHidden);
    hideUnselected->setEnabled(!isHidden);
    unhideSelected->setEnabled(isHidden);
}

void KalmirController::RightClickMenuJEX(QMenu& menu, QTreeWidgetItem* item)
{
    const int material = item ? item->data(0, Qt::UserRole).toInt() : -1;
    std::vector<std::string> names;
    std::string current;
    if (material >= 0 && material < m_pScene->NumberOfMaterials())
    {
        current = m_pScene->GetMaterialEffectName(material);
        try
        {
            const std::string file = m_pScene->GetMaterialEffectFileName(static_cast<unsigned>(material));
            names = UtilGetEffectNames(file);
            // A row saying a read before failed no longer holds of the file.
            m_output->TaskListEffectsRead(CMOXTString(file.c_str()));
        }
        catch (const std::exception&)
        {
            // A file that does not parse or declares no effect offers no effect to choose.
            names.clear();
        }
    }
    QMenu* effects = menu.addMenu(QStringLiteral("Select Active Effect"));
    auto* group = new QActionGroup(effects);
    group->setExclusive(true);
    for (const std::string& name : names)
    {
        // The choice is the name as the file declares it, kept with the entry: the text shown
        // is neither the same text (an '&' is doubled) nor, for a name that is not UTF-8, the
        // same bytes.
        QAction* action = effects->addAction(MenuEntryText(Utf8(name)));
        action->setData(QVariantList{material, QByteArray(name.data(), static_cast<int>(name.size()))});
        action->setCheckable(true);
        action->setChecked(name == current);
        group->addAction(action);
    }
    menu.addSeparator();
    QAction* addSemantic = menu.addAction(QStringLiteral("Add User Semantic"));
    addSemantic->setData(material);
    connect(addSemantic, &QAction::triggered, this, &KalmirController::OnAddUserSemantic);
    connect(group, &QActionGroup::triggered, this, &KalmirController::OnObjectChangeActiveEffect);
}

void KalmirController::RightClickMenuSelectPostProcess(QMenu& menu)
{
    CEffectManager* effects = m_pScenePanel ? m_pScenePanel->GetEffectManager() : nullptr;
    m_postProcesses = effects ? effects->GetPostProcessNames() : std::vector<SEffectNameInfo>();
    // The entry checked is the post-process the view draws, not the choice kept: a choice whose
    // chain could not be built (a shader the GL refused, its target gone) draws the plain scene.
    const SEffectNameInfo drawn = effects ? effects->GetDrawnPostProcess() : SEffectNameInfo();

    auto* group = new QActionGroup(&menu);
    group->setExclusive(true);
    connect(group, &QActionGroup::triggered, this, &KalmirController::OnSelectPostProcess);
    QAction* none = menu.addAction(QStringLiteral("None"));
    none->setData(-1);
    none->setCheckable(true);
    group->addAction(none);
    none->setChecked(true);
    if (m_postProcesses.empty())
        return;
    menu.addSeparator();
    // A submenu per file, titled with the file's name; where two files of the list share a
    // name, with the path from the scene's folder, so that the two can be told apart. The list
    // keeps each file's whole path: the choice names the file itself.
    const auto path = [](const SEffectNameInfo& entry)
    { return std::string(entry.fileName.c_str() ? entry.fileName.c_str() : ""); };
    const auto title = [&](const std::string& file)
    {
        const std::string name = FileNamePart(file);
        const bool shared = std::any_of(m_postProcesses.begin(), m_postProcesses.end(),
                                        [&](const SEffectNameInfo& other)
                                        {
                                            const std::string otherFile = path(other);
                                            return otherFile != file && FileNamePart(otherFile) == name;
                                        });
        if (!shared)
            return name;
        return m_pScene ? m_pScene->StoredFileName(file) : file;
    };
    std::vector<std::pair<std::string, QMenu*>> submenus;
    const SEffectNameInfo* chosen = ChosenPostProcessIn(m_postProcesses, drawn);
    for (size_t i = 0; i < m_postProcesses.size(); ++i)
    {
        const SEffectNameInfo& entry = m_postProcesses[i];
        const std::string file = path(entry);
        QMenu* submenu = nullptr;
        for (const auto& [listed, made] : submenus)
        {
            if (listed == file)
                submenu = made;
        }
        if (!submenu)
        {
            submenu = menu.addMenu(MenuEntryText(Utf8(title(file))));
            submenus.emplace_back(file, submenu);
        }
        QAction* action = submenu->addAction(MenuEntryText(Text(entry.targetName)));
        action->setData(static_cast<int>(i));
        action->setCheckable(true);
        group->addAction(action);
        if (&entry == chosen)
            action->setChecked(true);
    }
}

void KalmirController::RightClickMenuTexture(QMenu& menu, QTreeWidgetItem* item)
{
    QAction* viewer = menu.addAction(QStringLiteral("Open in Texture Viewer"));
    connect(viewer, &QAction::triggered, this, &KalmirController::OnOpenTextureViewer);
    QAction* tool = menu.addAction(QStringLiteral("Open in Lumaforge"));
    connect(tool, &QAction::triggered, this, &KalmirController::OnOpenLumaforge);
    viewer->setEnabled(CheckTexViewer(item));
    tool->setEnabled(CheckLumaforge(item));
}

void KalmirController::OnSelectPostProcess(QAction* action)
{
    const int index = action ? action->data().toInt() : -1;
    const SEffectNameInfo* choice = nullptr;
    if (index >= 0 && static_cast<size_t>(index) < m_postProcesses.size())
        choice = &m_postProcesses[static_cast<size_t>(index)];
    CEffectManager* effects = m_pScenePanel ? m_pScenePanel->GetEffectManager() : nullptr;
    // The entry the menu showed checked leaves the view as it is: no reload, which would load
    // every effect and write every editor tab. "None" is checked while the view draws no
    // post-process, though a choice may be kept that nothing draws now (a shader of it broken,
    // its target renamed, its material deleted). "None" chosen then is the user's choice all
    // the same: it replaces the kept one, which a later reload would draw again. The kept
    // choice chosen again is tried anew: its file may have been mended meanwhile.
    const SEffectNameInfo active = effects ? effects->GetActivePostProcess() : SEffectNameInfo();
    const SEffectNameInfo drawn = effects ? effects->GetDrawnPostProcess() : SEffectNameInfo();
    if (choice == ChosenPostProcessIn(m_postProcesses, drawn))
    {
        if (!choice && effects && !Text(active.targetName).isEmpty())
        {
            effects->SetActivePostProcess(nullptr);
            HandleUpdate(4);
        }
        return;
    }
    // Without the tabs saved nothing is reloaded: the chain the view draws stays the active
    // one, which the menu checks.
    SaveTabsThen(
        [this, effects, choice]
        {
            if (effects)
                effects->SetActivePostProcess(choice);
            HandleUpdate(7);
        });
}

void KalmirController::OnObjectChangeActiveEffect(QAction* action)
{
    if (!m_pScene || !action)
        return;
    const QVariantList choice = action->data().toList();
    if (choice.size() != 2)
        return;
    const int material = choice[0].toInt();
    if (material < 0 || material >= m_pScene->NumberOfMaterials())
        return;
    const QByteArray name = choice[1].toByteArray();
    const std::string effect(name.constData(), static_cast<size_t>(name.size()));
    if (effect == m_pScene->GetMaterialEffectName(material))
        return;
    // The assignment reloads the effects; without the tabs saved the material keeps the
    // effect the view draws it with, which the menu checks.
    SaveTabsThen(
        [this, material, &effect]
        {
            const unsigned index = static_cast<unsigned>(material);
            m_pScene->SetMaterialToUseEffectFile(index, m_pScene->GetMaterialEffectFileName(index), effect);
        });
}

void KalmirController::OnObjectChangeMaterial(QAction* action)
{
    const int selected = m_data->GetSelectedNode();
    if (!m_pScene || !action || selected < 0 || selected >= m_pScene->NumberOfObjects())
        return;
    const int material = action->data().toInt();
    // The checked entry chosen again leaves the scene unmodified.
    if (material == m_pScene->GetObjectMaterial(selected))
        return;
    m_pScene->SetObjectMaterial(selected, material);
}
