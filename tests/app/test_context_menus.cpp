// The controller's context menus of the explorer trees without a window, on built-in scenes:
// their entries and check marks, and the assignments they carry out (the active effect of a
// material's effect file, the material of the selected node, the post-process choice).

#include "GuiFixture.h"
#include "WholeScene.h"
#include "../support/MenuShownText.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "engine/CScene.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// Records each menu the controller would run (its entries, one line each, submenus indented,
// "[x]" before checked and "(off)" after disabled entries) and answers it with a test's choice.
// Records the updates the controller is sent and the editor saves it starts, and carries both
// out as the controller does.
class CMenuController : public KalmirController
{
public:
    using KalmirController::SetOpenScene;
    QStringList shown;
    std::function<void(QMenu&)> answer;
    std::vector<unsigned> updates;
    int tabSaves = 0;
    /** False: every save of the tabs is as if one was cancelled. */
    bool tabsSaved = true;

    void HandleUpdate(unsigned code) override
    {
        updates.push_back(code);
        KalmirController::HandleUpdate(code);
    }

protected:
    void RunMenu(QMenu& menu) override
    {
        Describe(menu, QString());
        if (answer)
            answer(menu);
    }
    bool SaveAllShaderTabs() override
    {
        ++tabSaves;
        return KalmirController::SaveAllShaderTabs() && tabsSaved;
    }

private:
    void Describe(const QMenu& menu, const QString& indent)
    {
        for (QAction* a : menu.actions())
        {
            if (a->isSeparator())
            {
                shown << indent + QStringLiteral("---");
                continue;
            }
            shown << indent + (a->isChecked() ? QStringLiteral("[x] ") : QString()) + MenuShownText(a->text()) +
                         (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
            if (a->menu())
                Describe(*a->menu(), indent + QStringLiteral("  "));
        }
    }
};

// The action showing that text in menu or its submenus.
QAction* Find(const QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
    {
        if (MenuShownText(a->text()) == text && !a->menu())
            return a;
        if (a->menu())
        {
            if (QAction* found = Find(*a->menu(), text))
                return found;
        }
    }
    return nullptr;
}

std::function<void(QMenu&)> Choose(const QString& text)
{
    return [text](QMenu& menu)
    {
        QAction* a = Find(menu, text);
        ASSERT_NE(a, nullptr) << text.toStdString();
        a->trigger();
    };
}

// The library's basic lighting effect with a copy of its effect, named second, beside it.
QByteArray TwoEffects(const QByteArray& second = "Second")
{
    CMOXTResourceFile file("libfx.OGL.Basic Effect.Basic Lighting.jex");
    EXPECT_TRUE(file.IsOpen());
    const QByteArray text(file.DataPtr(), static_cast<int>(file.Size()));
    const int from = text.indexOf("[EFFECT]");
    const int to = text.indexOf("[/EFFECT]", from) + int(sizeof("[/EFFECT]") - 1);
    QByteArray copy = text.mid(from, to - from);
    copy.replace("DefaultEffect", second);
    return text + "\n" + copy + "\n";
}

class ContextMenuTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_controller = std::make_unique<CMenuController>();
    }
    void TearDown() override
    {
        m_controller->SetOpenScene(nullptr);
        m_scene.reset();
        m_controller.reset();
        GuiFixture::TearDown();
    }
    // The built-in teapot, saved beside an effect file with two effects that its material
    // uses, and read again: an unmodified scene whose material names an effect file.
    void OpenTeapotWithEffectFile(const QByteArray& second = "Second")
    {
        const QString jex = makeFile(QStringLiteral("scene/two.jex"), TwoEffects(second));
        const std::string kiv = (home() + QStringLiteral("/scene/teapot.kiv")).toStdString();
        {
            CScene builtIn("__teapot.kiv");
            builtIn.Load();
            ASSERT_EQ(builtIn.NumberOfMaterials(), 0) << "the built-in scenes come without materials";
            builtIn.AddMaterial("Glaze");
            builtIn.SetObjectMaterial(0, 0);
            builtIn.SetMaterialToUseEffectFile(0, jex.toStdString(), "DefaultEffect");
            builtIn.SaveKiv(kiv);
        }
        Open(kiv);
    }
    void Open(const std::string& path)
    {
        m_controller->SetOpenScene(nullptr);
        m_scene = std::make_unique<CScene>(path);
        m_scene->Load();
        m_controller->SetOpenScene(m_scene.get());
    }
    QTreeWidgetItem* EffectRow(int material)
    {
        m_row = std::make_unique<QTreeWidgetItem>(1006);
        m_row->setData(0, Qt::UserRole, material);
        return m_row.get();
    }

    std::unique_ptr<CMenuController> m_controller;
    std::unique_ptr<CScene> m_scene;
    std::unique_ptr<QTreeWidgetItem> m_row;
};

TEST_F(ContextMenuTest, ChoosingAnotherEffectAssignsItAndMarksTheSceneModified)
{
    OpenTeapotWithEffectFile();
    ASSERT_FALSE(m_scene->GetModified());
    m_controller->answer = Choose(QStringLiteral("Second"));
    m_controller->jexContextMenu(EffectRow(0));
    EXPECT_EQ(m_controller->shown, (QStringList{"Select Active Effect", "  [x] DefaultEffect", "  Second", "---",
                                                "Add User Semantic"}));
    EXPECT_EQ(m_scene->GetMaterialEffectName(0), "Second");
    EXPECT_TRUE(m_scene->GetModified());
    EXPECT_EQ(QFileInfo(QString::fromStdString(m_scene->GetMaterialEffectFileName(0))).fileName(),
              QStringLiteral("two.jex"));
}

// The effects are reloaded after an assignment: while a tab's save is cancelled or fails the
// material keeps the effect the view draws, the menu checks that one, and the status line says
// why nothing changed.
TEST_F(ContextMenuTest, AnotherEffectChosenWhileATabIsNotSavedChangesNothing)
{
    OpenTeapotWithEffectFile();
    // Making the scene file asked for updates of its own.
    m_controller->updates.clear();
    m_controller->tabSaves = 0;
    m_controller->tabsSaved = false;
    QSignalSpy status(m_controller.get(), &KalmirController::StatusChanged);
    m_controller->answer = Choose(QStringLiteral("Second"));
    m_controller->jexContextMenu(EffectRow(0));
    EXPECT_EQ(m_controller->tabSaves, 1);
    EXPECT_EQ(m_scene->GetMaterialEffectName(0), "DefaultEffect");
    EXPECT_FALSE(m_scene->GetModified());
    EXPECT_TRUE(m_controller->updates.empty());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(0).toString().toStdString(),
              "Effects not reloaded: saving the shaders was cancelled or failed.");

    m_controller->shown.clear();
    m_controller->answer = nullptr;
    m_controller->jexContextMenu(EffectRow(0));
    EXPECT_EQ(m_controller->shown, (QStringList{"Select Active Effect", "  [x] DefaultEffect", "  Second",
                                                "---", "Add User Semantic"}));
}

TEST_F(ContextMenuTest, ChoosingTheActiveEffectChangesNothing)
{
    OpenTeapotWithEffectFile();
    m_controller->answer = Choose(QStringLiteral("DefaultEffect"));
    m_controller->jexContextMenu(EffectRow(0));
    EXPECT_EQ(m_scene->GetMaterialEffectName(0), "DefaultEffect");
    EXPECT_FALSE(m_scene->GetModified());
}

TEST_F(ContextMenuTest, AnEffectFileThatDoesNotParseOffersNoEffect)
{
    OpenTeapotWithEffectFile();
    QFile broken(QString::fromStdString(m_scene->GetMaterialEffectFileName(0)));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("[EFFECT]\n");
    broken.close();
    m_controller->jexContextMenu(EffectRow(0));
    EXPECT_EQ(m_controller->shown, (QStringList{"Select Active Effect", "---", "Add User Semantic"}));
}

TEST_F(ContextMenuTest, TheMeshNodeMenuAssignsAMaterialToTheSelectedNode)
{
    Open("__teapot.kiv");
    for (const char* name : {"First", "Second", "Third"})
        m_scene->AddMaterial(name);
    m_scene->SetObjectMaterial(0, 1);

    m_controller->SelectNode(-1);
    m_controller->meshNodeContextMenu();
    EXPECT_TRUE(m_controller->shown.isEmpty()) << "no menu without a selected node";

    m_controller->SelectNode(0);
    m_controller->answer = Choose(QStringLiteral("Third"));
    m_controller->meshNodeContextMenu();
    const QStringList expected = {"Show references", "---", "Select Material",
                                  "  First", "  [x] Second", "  Third",
                                  "Open Data Viewer", "---", "Fit Selected", "Centre Selected", "---",
                                  "Hide Selected", "Hide Unselected", "Unhide Selected (off)", "Unhide All"};
    EXPECT_EQ(m_controller->shown, expected);
    EXPECT_EQ(m_scene->GetObjectMaterial(0), 2);
    EXPECT_TRUE(m_scene->GetModified());
    EXPECT_EQ(m_controller->updates.back(), 0u);
}

// Names holding '&' are shown as written, not taken for the mark of an entry's key, and the
// entry chosen assigns the effect or material of that name.
TEST_F(ContextMenuTest, NamesHoldingAnAmpersandAreShownAndChosenAsWritten)
{
    // The lines the submenu of that title paints, then the entry showing choice chosen.
    const auto paintThenChoose = [](const QString& title, const QString& choice, QStringList* painted)
    {
        return [=](QMenu& menu)
        {
            for (QAction* a : menu.actions())
            {
                if (a->menu() && MenuShownText(a->text()) == title)
                    *painted = MenuPaintedLines(*a->menu());
            }
            Choose(choice)(menu);
        };
    };

    OpenTeapotWithEffectFile("Fish&Chips");
    QStringList painted;
    m_controller->answer = paintThenChoose("Select Active Effect", "Fish&Chips", &painted);
    m_controller->jexContextMenu(EffectRow(0));
    EXPECT_EQ(painted, (QStringList{"DefaultEffect", "Fish&Chips"}));
    EXPECT_EQ(m_scene->GetMaterialEffectName(0), "Fish&Chips");
    EXPECT_TRUE(m_scene->GetModified());

    // A name that is not UTF-8 is shown with a stand-in and chosen by its own bytes.
    OpenTeapotWithEffectFile("Caf\xE9");
    m_controller->answer = paintThenChoose("Select Active Effect", QString::fromUtf8("Caf\xEF\xBF\xBD"), &painted);
    m_controller->jexContextMenu(EffectRow(0));
    EXPECT_EQ(m_scene->GetMaterialEffectName(0), "Caf\xE9");

    Open("__teapot.kiv");
    for (const char* name : {"Salt & Pepper", "&Lead", "A&&B"})
        m_scene->AddMaterial(name);
    m_controller->SelectNode(0);
    m_controller->answer = paintThenChoose("Select Material", "A&&B", &painted);
    m_controller->meshNodeContextMenu();
    EXPECT_EQ(painted, (QStringList{"Salt & Pepper", "&Lead", "A&&B"}));
    EXPECT_EQ(m_scene->GetObjectMaterial(0), 2);
}

// The checked entry chosen again: the scene saves the same bytes and reads back the same, its
// file is untouched, it is not marked modified, and no update or editor save is started.
TEST_F(ContextMenuTest, ChoosingTheCheckedMaterialOrPostProcessChangesNothing)
{
    const std::string kiv = (home() + QStringLiteral("/scene/three.kiv")).toStdString();
    QDir().mkpath(home() + QStringLiteral("/scene"));
    {
        CScene builtIn("__teapot.kiv");
        builtIn.Load();
        for (const char* name : {"First", "Second", "Third"})
            builtIn.AddMaterial(name);
        builtIn.SetObjectMaterial(0, 1);
        builtIn.SaveKiv(kiv);
    }
    Open(kiv);
    QFile file(QString::fromStdString(kiv));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    file.close();
    const dialogtest::SWholeScene before = dialogtest::WholeScene(*m_scene);
    m_controller->SelectNode(0);
    m_controller->updates.clear();

    m_controller->answer = Choose(QStringLiteral("Second"));
    m_controller->meshNodeContextMenu();
    EXPECT_TRUE(m_controller->shown.contains(QStringLiteral("  [x] Second")))
        << m_controller->shown.join('|').toStdString();
    m_controller->shown.clear();
    // Without a scene view no post-process is known: "None" is the checked entry.
    m_controller->answer = Choose(QStringLiteral("None"));
    m_controller->activePPContextMenu();
    EXPECT_EQ(m_controller->shown, QStringList{"[x] None"});

    EXPECT_FALSE(m_scene->GetModified());
    EXPECT_EQ(m_scene->GetObjectMaterial(0), 1);
    EXPECT_EQ(m_controller->updates, std::vector<unsigned>());
    EXPECT_EQ(m_controller->tabSaves, 0);
    dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*m_scene));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == onDisk);
}

TEST_F(ContextMenuTest, TheMaterialMenuDeletesTheMaterialOfItsRow)
{
    Open("__teapot.kiv");
    for (const char* name : {"First", "Second", "Third"})
        m_scene->AddMaterial(name);
    QTreeWidgetItem second(1002);
    second.setData(0, Qt::UserRole, 1u);
    m_controller->answer = Choose(QStringLiteral("Delete"));
    m_controller->materialContextMenu(&second);
    ASSERT_EQ(m_scene->NumberOfMaterials(), 2);
    EXPECT_EQ(m_scene->GetMaterialName(0), "First");
    EXPECT_EQ(m_scene->GetMaterialName(1), "Third");

    // A row of another kind deletes nothing.
    QTreeWidgetItem effect(1006);
    effect.setData(0, Qt::UserRole, 0u);
    m_controller->materialContextMenu(&effect);
    EXPECT_EQ(m_scene->NumberOfMaterials(), 2);
}

TEST_F(ContextMenuTest, MenusOfTheOtherRows)
{
    Open("__teapot.kiv");
    m_scene->AddMaterial("First");
    QTreeWidgetItem material(1002);
    material.setData(0, Qt::UserRole, 0u);
    m_controller->materialContextMenu(&material);
    EXPECT_EQ(m_controller->shown, (QStringList{"Show references", "Delete"}));
    m_controller->shown.clear();
    m_controller->nodeContextMenu();
    m_controller->objectContextMenu();
    EXPECT_EQ(m_controller->shown, (QStringList{"Show references", "Show references"}));
    m_controller->shown.clear();
    // Without a scene view no post-process is known: only "None", checked.
    m_controller->answer = Choose(QStringLiteral("None"));
    m_controller->activePPContextMenu();
    EXPECT_EQ(m_controller->shown, QStringList{"[x] None"});
    m_controller->shown.clear();
    m_controller->answer = nullptr;
    QTreeWidgetItem texture(1008);
    texture.setText(0, QStringLiteral("brick.mox"));
    m_controller->textureContextMenu(&texture);
    // Without a scene view no texture is loaded: neither applies (the window tests open both).
    EXPECT_EQ(m_controller->shown, (QStringList{"Open in Texture Viewer (off)", "Open in Lumaforge (off)"}));
}

TEST_F(ContextMenuTest, NoMenuWithoutAScene)
{
    QTreeWidgetItem row(1006);
    m_controller->nodeContextMenu();
    m_controller->objectContextMenu();
    m_controller->materialContextMenu(&row);
    m_controller->meshNodeContextMenu();
    m_controller->jexContextMenu(&row);
    m_controller->activePPContextMenu();
    m_controller->textureContextMenu(&row);
    EXPECT_TRUE(m_controller->shown.isEmpty());
}
} // namespace
