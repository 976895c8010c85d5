// The post-process menu of the scene explorer in the real main window under Xvfb, on a scene
// whose effect file offers a post-process: another choice reloads the effects once; the
// checked entry chosen again changes nothing (no reload, so no editor save, no update).
// Such a choice, Anti-Alias and Apply Shaders save the editor's tabs before the effects are
// read from their files: when a save is cancelled or fails nothing is reloaded, and the view,
// the menus, the status line and the tab say so. An effect the scene names through a linked
// folder and ".." is saved and drawn from the one file the kernel takes the path for. Two
// effect files of one name in two folders offer two post-processes the menu tells apart, and
// the one chosen is the one drawn. A choice made while the post-process chosen is not drawn
// (a shader of it broken, its target renamed) is the one kept through the mend and F5. The row,
// the menu and the chain say what the view drew, with or without the compilers beside the
// program to check the shaders before the view compiles them.

#include "ViewPixels.h"
#include "WindowTestSupport.h"
#include "support/JexPieces.h"

#include "../support/FileSizeLimit.h"
#include "../support/FolderContents.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CSceneTreePanel.h"
#include "panels/CTaskList.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace
{
// An effect for the material, drawing it in objectColour, and one that draws into the target
// "Glow", the post-process, which covers the screen in glowColour.
std::string GlowEffectFile(const std::string& objectColour = "1.0",
                           const std::string& glowColour = "0.2, 0.4, 0.6, 1.0")
{
    using namespace jexpieces;
    return std::string(c_header) +
           "[TEXTURES]\n[/TEXTURES]\n[TARGET]\n\tNAME Glow\n\tRESOLUTION 32 32\n[/TARGET]\n" +
           c_objectVertexShader + c_quadVertexShader + ConstantFragmentShader("Object", objectColour) +
           ConstantFragmentShader("First", glowColour) +
           "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Object\n[/EFFECT]\n"
           "[EFFECT]\n\tNAME DrawGlow\n\tATTRIBUTE inVertex POSITION\n\tATTRIBUTE inTexCoord UV0\n"
           "\tTARGET COLOR Glow\n\tVERTEXSHADER QuadVS\n\tFRAGMENTSHADER First\n[/EFFECT]\n";
}

// Right-clicks the Scene Explorer's "Post Processing" row, as the user opens the post-process
// menu, chooses the entry of that text as ChoosePostProcess does (none for an empty text) and
// returns what the menu offered, the checked entry marked "*".
QStringList RightClickPostProcessRow(CSceneTreePanel* tree, const QString& entry)
{
    QTreeWidgetItem* row = tree->topLevelItem(1);
    if (!row)
        return {};
    const QRect rect = tree->visualItemRect(row);
    if (rect.isEmpty())
        return {};
    return ChooseFromPostProcessMenu(
        entry, [&] { QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, rect.center()); });
}

// Until it goes, the loads check their shaders with a compiler that is not there, as where no
// compiler stands beside the program: every effect loads unchecked, and only the view's own
// compile of a shader can fail.
class CNoCompilerBesideProgram
{
public:
    explicit CNoCompilerBesideProgram(const QString& folder) : m_before(Controller()->CompilerSettings())
    {
        // "Custom Compiler" naming a program in a folder without one.
        Settings::SCompiler none = m_before;
        none.CompilerSelection = 3;
        none.GLSLES = (folder + QStringLiteral("/ESSLCompiler_Tarsk")).toStdString();
        Controller()->SetCompilerSettings(none, c_pathAndSelection);
    }
    ~CNoCompilerBesideProgram() { Controller()->SetCompilerSettings(m_before, c_pathAndSelection); }
    CNoCompilerBesideProgram(const CNoCompilerBesideProgram&) = delete;
    CNoCompilerBesideProgram& operator=(const CNoCompilerBesideProgram&) = delete;

private:
    static constexpr uint c_pathAndSelection = 0x82;
    static CShaderEditController* Controller() { return CShaderEditController::GetController(); }
    Settings::SCompiler m_before;
};

class WindowPostProcessMenuTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        KalmirController::GetController()->CloseCurrentKiv();
        MainWindowFixture::TearDown();
    }

    // The built-in teapot whose material uses the glow file, saved, opened and drawn.
    void OpenGlowTeapot(const std::string& objectColour = "1.0")
    {
        m_jexPath = makeFile(QStringLiteral("scenes/glow.jex"),
                             QByteArray::fromStdString(GlowEffectFile(objectColour)));
        m_kivPath = home() + QStringLiteral("/scenes/glow.kiv");
        SaveTeapotWithEffect(m_kivPath, "Glaze", m_jexPath, "Material");
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
    }
    // The built-in teapot saved at m_kivPath with a material for each (name, effect file) of
    // materials, each using the file's effect Material; the teapot wears the first.
    void SaveTeapotWithMaterials(const std::vector<std::pair<const char*, QString>>& materials)
    {
        CScene builtIn("__teapot.kiv");
        builtIn.Load();
        for (const auto& material : materials)
            builtIn.AddMaterial(material.first);
        builtIn.SetObjectMaterial(0, 0);
        unsigned m = 0;
        for (const auto& material : materials)
            builtIn.SetMaterialToUseEffectFile(m++, material.second.toStdString(), "Material");
        builtIn.SaveKiv(m_kivPath.toStdString());
    }
    void DrawFrame() { DrawOneFrame(m_view); }
    // The view's next frame, drawn and saved; a null image when it cannot be saved.
    QImage NextFrame()
    {
        DrawFrame();
        const QString frame = home() + QStringLiteral("/frame.png");
        return m_view->SaveScreenshot(frame) ? QImage(frame) : QImage();
    }
    // Whether colour covers more than half of the image, as a post-process's plain colour does.
    static bool Covers(const QImage& image, QRgb colour)
    {
        return PixelsNear(image, colour) > image.width() * image.height() / 2;
    }
    static QStringList Choose(const QString& entry) { return ChoosePostProcess(entry); }
    // What the window shows of chain.jex's post-process (ChainEffectFile): the Scene Explorer's
    // menu's entries, opened by a right click on its row, the row, the Dependency Chain's rows,
    // and whether the post-process's colour (0.4, 0.4, 0.6) covers the view or the scene is drawn.
    std::string ChainShown()
    {
        auto* kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
        auto* sceneTree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
        if (!kiv || !sceneTree)
            return "no explorers";
        m_view = KalmirController::GetController()->GetMainScenePanel();
        const QImage image = NextFrame();
        QStringList chain;
        QTreeWidgetItem* category = kiv->DependencyChainItem();
        for (int i = 0; category && i < category->childCount(); ++i)
            chain << category->child(i)->text(0);
        const std::string picture = image.isNull()                     ? "no frame"
                                    : Covers(image, qRgb(102, 102, 153)) ? "Final drawn"
                                                                         : "the scene";
        return RightClickPostProcessRow(sceneTree, QString()).join(QLatin1Char('|')).toStdString() + " ; " +
               sceneTree->topLevelItem(1)->text(0).toStdString() + " ; [" +
               chain.join(QLatin1Char('|')).toStdString() + "] ; " + picture;
    }
    // Without them (present false), the program finds no compiler until the value returned goes.
    std::unique_ptr<CNoCompilerBesideProgram> CompilersBeside(bool present)
    {
        return present ? nullptr : std::make_unique<CNoCompilerBesideProgram>(home() + QStringLiteral("/nocompiler"));
    }
    // chain.jex written with effect, a teapot scene whose material reads it opened and drawn,
    // and Final chosen on the Scene Explorer's row, whose menu offered None (checked) and all:
    // the post-process drawn.
    void OpenChainAndChooseFinal(CSceneTreePanel* sceneTree, const std::string& effect, const std::string& all,
                                 const std::string& drawn)
    {
        m_jexPath = makeFile(QStringLiteral("scenes/chain.jex"), QByteArray::fromStdString(effect));
        m_kivPath = home() + QStringLiteral("/scenes/chain.kiv");
        SaveTeapotWithEffect(m_kivPath, "Glaze", m_jexPath, "Material");
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
        ASSERT_EQ(RightClickPostProcessRow(sceneTree, QStringLiteral("Final")).join(QLatin1Char('|')).toStdString(),
                  "None*|" + all);
        EXPECT_EQ(ChainShown(), drawn);
    }
    // F5 pressed on the widget with the focus, the window active: Apply Shaders.
    void PressF5()
    {
        QSignalSpy applied(m_window->Form().actionApply_Shaders, &QAction::triggered);
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
        QTest::keyClick(focus, Qt::Key_F5);
        ASSERT_EQ(applied.count(), 1) << "F5 applies the shaders";
    }
    std::string ActiveTarget() const
    {
        const char* target = m_view->GetEffectManager()->GetActivePostProcess().targetName.c_str();
        return target ? target : "";
    }

    CScenePanel* m_view = nullptr;
    QString m_kivPath;
    QString m_jexPath;
};

TEST_F(WindowPostProcessMenuTest, TheCheckedEntryChosenAgainReloadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenGlowTeapot());
    KalmirController* c = KalmirController::GetController();
    const QByteArray onDisk = Bytes(m_kivPath);
    // Every effect reload announces the materials anew and saves the editor's tabs first.
    QSignalSpy reloads(c, &KalmirController::SceneMaterialsModified);
    QSignalSpy status(c, &KalmirController::StatusChanged);
    const auto tabSaves = [&status]()
    {
        int saves = 0;
        for (const QList<QVariant>& s : status)
            saves += s.at(0).toString() == QStringLiteral("Saving Shaders ... ") ? 1 : 0;
        return saves;
    };

    const struct
    {
        const char* entry;
        QStringList offered;
        int reloads;
        std::string active;
    } steps[] = {
        {"Glow", {"None*", "glow.jex > Glow"}, 1, "Glow"},
        {"Glow", {"None", "glow.jex > Glow*"}, 1, "Glow"},
        {"None", {"None", "glow.jex > Glow*"}, 2, ""},
        {"None", {"None*", "glow.jex > Glow"}, 2, ""},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.offered.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(Choose(QString::fromLatin1(step.entry)), step.offered);
        EXPECT_EQ(reloads.count(), step.reloads);
        EXPECT_EQ(tabSaves(), step.reloads);
        EXPECT_EQ(ActiveTarget(), step.active);
        ASSERT_NE(c->GetScene(), nullptr);
        EXPECT_FALSE(c->GetScene()->GetModified());
        EXPECT_TRUE(Bytes(m_kivPath) == onDisk);
        DrawFrame();
    }
}

// A post-process of three steps: the scene drawn into SceneTex, that into Bright, that onto the
// screen through the target Final. The glow shader's colour is brokenColour's "vec4(...)" text.
std::string ChainEffectFile(const std::string& finalTarget, const std::string& brightColour)
{
    using namespace jexpieces;
    const auto target = [](const std::string& name)
    { return "[TARGET]\n\tNAME " + name + "\n\tRESOLUTION 32 32\n[/TARGET]\n"; };
    return std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + target("SceneTex") + target("Bright") +
           target(finalTarget) + c_objectVertexShader + c_quadVertexShader + ConstantFragmentShader("Object", "1.0") +
           ConstantFragmentShader("First", "0.2, 0.4, 0.6, 1.0") + SamplingFragmentShader("Glow", brightColour) +
           SamplingFragmentShader("Out", "c") +
           "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Object\n[/EFFECT]\n" +
           QuadEffect("DrawScene", "First", "SceneTex", "") + QuadEffect("DrawBright", "Glow", "Bright", "SceneTex") +
           QuadEffect("DrawFinal", "Out", finalTarget, "Bright");
}

// The KIV Explorer's Dependency Chain lists the render targets of the post-process the view
// draws: once a command stops drawing it (its material deleted, its target renamed or a shader
// of it broken and F5), the view draws the plain scene, the Scene Explorer and the menu say
// None, and the chain is empty.
TEST_F(WindowPostProcessMenuTest, TheDependencyChainListsTheTargetsOfThePostProcessDrawn)
{
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& form = m_window->Form();
    auto* kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
    auto* sceneTree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
    ASSERT_NE(kiv, nullptr);
    ASSERT_NE(sceneTree, nullptr);
    const std::string good = ChainEffectFile("Final", "c + vec4(0.2, 0.0, 0.0, 0.0)");
    const auto chain = [kiv]()
    {
        QStringList rows;
        QTreeWidgetItem* category = kiv->DependencyChainItem();
        for (int i = 0; category && i < category->childCount(); ++i)
            rows << category->child(i)->text(0);
        return rows.join(QLatin1Char('|')).toStdString();
    };
    const auto edit = [&](const std::string& text)
    {
        makeFile(QStringLiteral("scenes/chain.jex"), QByteArray::fromStdString(text));
        form.actionApply_Shaders->trigger();
    };
    const struct
    {
        const char* what;
        std::function<void()> stop;
    } cases[] = {
        {"its material deleted",
         [&]
         {
             kiv->setCurrentItem(kiv->MaterialsItem()->child(0));
             kiv->setFocus();
             QTest::keyClick(kiv, Qt::Key_Delete);
             ASSERT_EQ(c->GetScene()->NumberOfMaterials(), 0);
         }},
        {"its target renamed, F5", [&] { edit(ChainEffectFile("Renamed", "c + vec4(0.2, 0.0, 0.0, 0.0)")); }},
        {"a shader of it broken, F5", [&] { edit(ChainEffectFile("Final", "c + undeclared")); }},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        m_jexPath = makeFile(QStringLiteral("scenes/chain.jex"), QByteArray::fromStdString(good));
        m_kivPath = home() + QStringLiteral("/scenes/chain.kiv");
        SaveTeapotWithEffect(m_kivPath, "Glaze", m_jexPath, "Material");
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
        EXPECT_EQ(Choose(QStringLiteral("Final")).join(QLatin1Char('|')).toStdString(),
                  "None*|chain.jex > SceneTex|chain.jex > Bright|chain.jex > Final");
        ASSERT_EQ(ActiveTarget(), "Final");
        DrawFrame();
        EXPECT_EQ(chain(), "SceneTex|Bright");
        EXPECT_EQ(sceneTree->topLevelItem(1)->text(0).toStdString(), "Post Processing (Final)");

        ASSERT_NO_FATAL_FAILURE(k.stop());
        m_view = c->GetMainScenePanel();
        DrawFrame();
        EXPECT_EQ(sceneTree->topLevelItem(1)->text(0).toStdString(), "Post Processing (None)");
        EXPECT_EQ(chain(), "") << "no post-process is drawn";

        // Put right and F5: drawn again, and listed again.
        if (c->GetScene()->NumberOfMaterials() > 0)
        {
            edit(good);
            DrawFrame();
            EXPECT_EQ(chain(), "SceneTex|Bright");
        }
        SetActivePostProcessTmp(nullptr);
        // A deleted material is no change to keep.
        c->GetScene()->RestoreModified(false);
        ASSERT_TRUE(c->CloseCurrentKiv());
    }
}

// The teapot drawn green from its effect file; the file opened in the editor and its colour
// changed there to blue. A reload then, started by Apply Shaders, Anti-Alias or a post-process
// choice, must not read the file while a tab's save is cancelled (the file was written red
// meanwhile) or fails (the disk is full): the view keeps drawing green, Anti-Alias and the
// post-process menu show what it draws with, the status line says why nothing was reloaded,
// and the tab keeps its blue text and its mark. Saved, the tab's text is what the view draws.
TEST_F(WindowPostProcessMenuTest, ATabNotSavedStopsTheReloadOfTheEffects)
{
    const std::string green = "0.0, 1.0, 0.0, 1.0", blue = "0.0, 0.0, 1.0, 1.0", red = "1.0, 0.0, 0.0, 1.0";
    const QByteArray tabText = QByteArray::fromStdString(GlowEffectFile(blue)) + "\n// " +
                               QByteArray(64 * 1024, 'n') + "\n"; // beyond the full disk's limit
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& form = m_window->Form();
    const std::shared_ptr<CKalmirData> data = c->GetKalmirData();

    enum EWay
    {
        eApplyShaders,
        eAntiAlias,
        ePostProcess
    };
    enum EFault
    {
        eWrittenOutside, // the question before the save is answered as given
        eDiskFull,       // no question; the save fails and its error box is answered OK
    };
    const struct
    {
        const char* name;
        EWay way;
        EFault fault;
        QMessageBox::StandardButton answer;
        bool reloaded;
    } cases[] = {
        {"Apply Shaders, the save cancelled", eApplyShaders, eWrittenOutside, QMessageBox::Cancel, false},
        {"Anti-Alias, the save cancelled", eAntiAlias, eWrittenOutside, QMessageBox::Cancel, false},
        {"a post-process, the save cancelled", ePostProcess, eWrittenOutside, QMessageBox::Cancel, false},
        {"Apply Shaders, the save failed", eApplyShaders, eDiskFull, QMessageBox::Ok, false},
        {"Apply Shaders, saved", eApplyShaders, eWrittenOutside, QMessageBox::Save, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(OpenGlowTeapot(green));
        const bool antialias = data->GetAntialiasing();
        ASSERT_EQ(form.actionAnti_Alias->isChecked(), antialias);
        // The teapot is drawn in a colour when half as many pixels have it as it covers now;
        // the axis helper's few lines have pure colours too.
        const QString frame = home() + QStringLiteral("/frame.png");
        const int teapot = ColourPixels(m_view, frame, qRgb(0, 255, 0));
        ASSERT_GT(teapot, 1000);
        const auto drawnIn = [&](QRgb colour) { return ColourPixels(m_view, frame, colour) > teapot / 2; };

        ASSERT_TRUE(c->OpenInEditor(m_jexPath));
        CShaderEditPanel* tab = m_window->ShaderEditor()->CurrentEditPanel();
        ASSERT_NE(tab, nullptr);
        tab->ReplaceContent(tabText.constData());
        // Back to the scene: the view is what is looked at.
        m_window->Tabs()->setCurrentIndex(0);
        QByteArray onDisk = Bytes(m_jexPath);
        if (k.fault == eWrittenOutside)
        {
            onDisk = QByteArray::fromStdString(GlowEffectFile(red));
            QFile file(m_jexPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(onDisk), onDisk.size());
        }

        SBox box;
        std::unique_ptr<moxtest::FileSizeLimit> limit;
        whenModal(
            [&](QWidget* w)
            {
                // Lifted before anything else is written: the box comes after the save.
                if (limit)
                    limit->Lift();
                Answer(box, k.answer)(w);
            });
        if (k.fault == eDiskFull)
        {
            limit = std::make_unique<moxtest::FileSizeLimit>(4096);
            ASSERT_TRUE(limit->Held());
        }
        QSignalSpy status(c, &KalmirController::StatusChanged);
        QSignalSpy reloads(c, &KalmirController::SceneMaterialsModified);
        switch (k.way)
        {
        case eApplyShaders:
            ASSERT_TRUE(form.actionApply_Shaders->isEnabled());
            form.actionApply_Shaders->trigger();
            break;
        case eAntiAlias:
            form.actionAnti_Alias->trigger();
            break;
        case ePostProcess:
            EXPECT_EQ(Choose(QStringLiteral("Glow")).join(QLatin1Char('|')).toStdString(),
                      "None*|glow.jex > Glow");
            break;
        }
        limit.reset();
        stopModalWatchers();
        ASSERT_TRUE(box.shown);
        if (k.fault == eWrittenOutside)
            EXPECT_TRUE(box.informative.contains(QStringLiteral("modified outside")))
                << box.informative.toStdString();
        else
            EXPECT_EQ(box.text.toStdString(), "Error saving file: " + m_jexPath.toStdString());

        // What the view draws: the file as the tab saved it, or still what it drew before.
        m_view = c->GetMainScenePanel();
        ASSERT_NE(m_view, nullptr);
        DrawFrame();
        QStringList said;
        int loads = 0;
        for (const QList<QVariant>& s : status)
        {
            said << s.at(0).toString();
            loads += said.last().startsWith(QStringLiteral("Loading Effects")) ? 1 : 0;
        }
        const std::string seen = said.join(QStringLiteral(" | ")).toStdString();
        if (k.reloaded)
        {
            EXPECT_EQ(Bytes(m_jexPath), tabText);
            EXPECT_TRUE(drawnIn(qRgb(0, 0, 255)));
            EXPECT_FALSE(drawnIn(qRgb(0, 255, 0)));
            EXPECT_GT(loads, 0) << seen;
            EXPECT_EQ(reloads.count(), 1);
            EXPECT_FALSE(tab->HasChanges());
            EXPECT_FALSE(form.actionSave_Shader->isEnabled());
        }
        else
        {
            EXPECT_EQ(Bytes(m_jexPath), onDisk);
            EXPECT_TRUE(drawnIn(qRgb(0, 255, 0)));
            EXPECT_FALSE(drawnIn(qRgb(255, 0, 0)));
            EXPECT_EQ(loads, 0) << seen;
            EXPECT_EQ(reloads.count(), 0);
            ASSERT_FALSE(said.isEmpty());
            EXPECT_EQ(said.last().toStdString(),
                      "Effects not reloaded: saving the shaders was cancelled or failed.")
                << seen;
            // The tab keeps the user's text and says it is not saved.
            EXPECT_EQ(tab->toPlainText().toUtf8(), tabText);
            EXPECT_TRUE(tab->HasChanges());
            EXPECT_TRUE(form.actionSave_Shader->isEnabled());
            QTabWidget* tabs = m_window->ShaderEditor()->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            EXPECT_EQ(tabs->tabText(0).toStdString(), "glow.jex *");
        }
        // Anti-Alias shows the renderer's setting; the menu the post-process drawn with.
        EXPECT_EQ(data->GetAntialiasing(), antialias);
        EXPECT_EQ(form.actionAnti_Alias->isChecked(), antialias);
        EXPECT_EQ(ActiveTarget(), "");
        EXPECT_EQ(Choose(QString()).join(QLatin1Char('|')).toStdString(), "None*|glow.jex > Glow");

        m_window->ShaderEditor()->OnCloseAllTabs(false);
        ASSERT_TRUE(c->CloseCurrentKiv());
    }
}

// A scene in a folder reached through a link, "work/scenes" to "data/scenes", whose material
// names its effect "../effects/water.jex": the kernel follows the link before "..", so the view
// draws "data/effects/water.jex", and the editor's tab of the material's effect reads that file.
// Apply Shaders saves the tab there and draws what it saved, whatever stands at
// "work/effects/water.jex", where the same text tidied would lead: no failed save for a file
// the tab has just read, no older copy written over while the view keeps the old effect.
TEST_F(WindowPostProcessMenuTest, AnEffectNamedThroughALinkedFolderAndDotDotIsSavedWhereTheViewReadsIt)
{
    const std::string green = "0.0, 1.0, 0.0, 1.0", blue = "0.0, 0.0, 1.0, 1.0";
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& form = m_window->Form();
    const struct
    {
        const char* what;
        bool olderCopy; // "work/effects/water.jex" is there; otherwise not even its folder
    } cases[] = {
        {"no folder where the tidied text leads", false},
        {"an older copy where the tidied text leads", true},
    };
    int n = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        const QString layoutName = QStringLiteral("layout%1").arg(++n);
        const QDir root(home() + QLatin1Char('/') + layoutName);
        ASSERT_TRUE(root.mkpath(QStringLiteral("data/scenes")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("work")));
        ASSERT_EQ(
            ::symlink("../data/scenes", QFile::encodeName(root.filePath(QStringLiteral("work/scenes")))), 0);
        const QString effect = makeFile(layoutName + QStringLiteral("/data/effects/water.jex"),
                                        QByteArray::fromStdString(GlowEffectFile(green)));
        if (k.olderCopy)
            makeFile(layoutName + QStringLiteral("/work/effects/water.jex"), "an older copy\n");
        m_kivPath = root.filePath(QStringLiteral("work/scenes/lake.kiv"));
        SaveTeapotWithEffect(m_kivPath, "Glaze", effect, "Material");
        ASSERT_NO_FATAL_FAILURE(NameEffectFile(m_kivPath, "../effects/water.jex"));
        // Every file and link of the layout, the scene's file (long) compared by itself.
        const QString sceneFile = root.filePath(QStringLiteral("data/scenes/lake.kiv"));
        const auto layout = [&root]()
        {
            auto tree = moxtest::Tree(root.path());
            tree.erase("data/scenes/lake.kiv");
            return tree;
        };
        const auto before = layout();
        const QByteArray sceneBefore = Bytes(sceneFile);
        ASSERT_FALSE(sceneBefore.isEmpty());

        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
        const QString frame = home() + QStringLiteral("/frame.png");
        const int teapot = ColourPixels(m_view, frame, qRgb(0, 255, 0));
        ASSERT_GT(teapot, 1000);
        const auto drawnIn = [&](QRgb colour) { return ColourPixels(m_view, frame, colour) > teapot / 2; };
        const QString named = QString::fromStdString(c->GetScene()->GetMaterialEffectFileName(0));
        // The scene's name for it, "../effects/water.jex" beside the linked folder, as the kernel
        // takes it.
        ASSERT_EQ(named.toStdString(), root.filePath(QStringLiteral("data/effects/water.jex")).toStdString());

        ASSERT_TRUE(c->OpenInEditor(named));
        CShaderEditPanel* tab = m_window->ShaderEditor()->CurrentEditPanel();
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(tab->toPlainText().toStdString(), GlowEffectFile(green));
        tab->ReplaceContent(GlowEffectFile(blue).c_str());
        m_window->Tabs()->setCurrentIndex(0);
        // A failed save says so in a box, which is answered so that the test goes on.
        SBox box;
        whenModal(Answer(box, QMessageBox::Ok));
        ASSERT_TRUE(form.actionApply_Shaders->isEnabled());
        form.actionApply_Shaders->trigger();
        stopModalWatchers();
        EXPECT_FALSE(box.shown) << box.text.toStdString() << "\n" << box.informative.toStdString();

        m_view = c->GetMainScenePanel();
        ASSERT_NE(m_view, nullptr);
        DrawFrame();
        EXPECT_TRUE(drawnIn(qRgb(0, 0, 255)));
        EXPECT_FALSE(drawnIn(qRgb(0, 255, 0)));
        EXPECT_FALSE(tab->HasChanges());
        auto expected = before;
        expected["data/effects/water.jex"] = GlowEffectFile(blue);
        EXPECT_EQ(layout(), expected);
        EXPECT_TRUE(Bytes(sceneFile) == sceneBefore) << "the scene's file is as it was";

        m_window->ShaderEditor()->OnCloseAllTabs(false);
        ASSERT_TRUE(c->CloseCurrentKiv());
    }
}

// Two materials use "fx/post.jex" and "../common/post.jex", each declaring the post-process
// Glow, one covering the screen in blue, the other in red. The menu names each file by its
// path from the scene's folder, as their names alone are one; each entry chosen is checked and
// drawn, and chosen again it changes nothing.
TEST_F(WindowPostProcessMenuTest, TwoFilesOfOneNameAreTwoPostProcesses)
{
    const QString nearFile = makeFile(QStringLiteral("scenes/fx/post.jex"),
                                      QByteArray::fromStdString(GlowEffectFile("1.0", "0.0, 0.0, 1.0, 1.0")));
    const QString farFile = makeFile(QStringLiteral("common/post.jex"),
                                     QByteArray::fromStdString(GlowEffectFile("1.0", "1.0, 0.0, 0.0, 1.0")));
    m_kivPath = home() + QStringLiteral("/scenes/two.kiv");
    SaveTeapotWithMaterials({{"Near", nearFile}, {"Far", farFile}});
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
    KalmirController* c = KalmirController::GetController();
    QSignalSpy reloads(c, &KalmirController::SceneMaterialsModified);

    // What covers the view: a post-process's blue or red over more than half of it, else the
    // scene with its white teapot.
    const auto drawn = [&]()
    {
        const QImage image = NextFrame();
        if (image.isNull())
            return std::string("no frame");
        if (Covers(image, qRgb(0, 0, 255)))
            return std::string("blue");
        if (Covers(image, qRgb(255, 0, 0)))
            return std::string("red");
        return std::string(PixelsNear(image, qRgb(255, 255, 255)) > 1000 ? "teapot" : "neither");
    };
    ASSERT_EQ(drawn(), "teapot");

    const QString nearGlow = QStringLiteral("fx/post.jex > Glow");
    const QString farGlow = QStringLiteral("../common/post.jex > Glow");
    const struct
    {
        QString entry;
        QStringList offered; // before the choice
        std::string drawn;   // after it
        int reloads;
    } steps[] = {
        // The last entry of that text: the second file's, whatever the submenus are called.
        {"Glow", {"None*", nearGlow, farGlow}, "red", 1},
        {nearGlow, {"None", nearGlow, farGlow + "*"}, "blue", 2},
        {nearGlow, {"None", nearGlow + "*", farGlow}, "blue", 2},
        {farGlow, {"None", nearGlow + "*", farGlow}, "red", 3},
        {"None", {"None", nearGlow, farGlow + "*"}, "teapot", 4},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.entry.toStdString());
        EXPECT_EQ(Choose(step.entry).join(QLatin1Char('|')).toStdString(),
                  step.offered.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(reloads.count(), step.reloads);
        EXPECT_EQ(drawn(), step.drawn);
    }
    EXPECT_EQ(Choose(QString()).join(QLatin1Char('|')).toStdString(),
              ("None*|" + nearGlow + "|" + farGlow).toStdString());
    EXPECT_FALSE(c->GetScene()->GetModified());
}

// Two materials name one effect file by two spellings: a link to the folder or to the file, a
// hard link's other name in another folder. It is one file, so one post-process: one entry,
// titled by the file's name alone, checked once chosen and drawn.
TEST_F(WindowPostProcessMenuTest, OneFileNamedTwoWaysIsOnePostProcess)
{
    const struct
    {
        const char* what;
        const char* secondName; // the second material's name for the file, from the scene's folder
        const char* link;       // made in the scene's folder as secondName's first part
        const char* linkTo;     // a symbolic link's text; null for a hard link to post.jex
    } cases[] = {
        {"with '.'", "./post.jex", nullptr, nullptr},
        {"through a linked folder", "lnk/post.jex", "lnk", "."},
        {"through a link to the file", "alias.jex", "alias.jex", "post.jex"},
        {"a hard link of the same name in another folder", "twin/post.jex", "twin/post.jex", nullptr},
    };
    KalmirController* c = KalmirController::GetController();
    int n = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        const QString folder = QStringLiteral("one%1").arg(++n);
        const QDir scenes(home() + QLatin1Char('/') + folder);
        const QString effect =
            makeFile(folder + QStringLiteral("/post.jex"),
                     QByteArray::fromStdString(GlowEffectFile("1.0", "0.0, 0.0, 1.0, 1.0")));
        if (k.link)
        {
            const QByteArray link = QFile::encodeName(scenes.filePath(QString::fromLatin1(k.link)));
            if (k.linkTo)
                ASSERT_EQ(::symlink(k.linkTo, link.constData()), 0);
            else
            {
                ASSERT_TRUE(scenes.mkpath(QStringLiteral("twin")));
                ASSERT_EQ(::link(QFile::encodeName(effect).constData(), link.constData()), 0);
            }
        }
        m_kivPath = scenes.filePath(QStringLiteral("one.kiv"));
        SaveTeapotWithMaterials({{"First", effect}, {"Second", effect}});
        ASSERT_NO_FATAL_FAILURE(NameEffectFile(m_kivPath, k.secondName, 1));
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
        const auto blue = [&]()
        {
            const QImage image = NextFrame();
            return !image.isNull() && Covers(image, qRgb(0, 0, 255));
        };
        ASSERT_FALSE(blue());

        EXPECT_EQ(Choose(QStringLiteral("Glow")).join(QLatin1Char('|')).toStdString(), "None*|post.jex > Glow");
        EXPECT_TRUE(blue());
        EXPECT_EQ(ActiveTarget(), "Glow");
        EXPECT_EQ(Choose(QString()).join(QLatin1Char('|')).toStdString(), "None|post.jex > Glow*");
        EXPECT_FALSE(c->GetScene()->GetModified());
        ASSERT_TRUE(c->CloseCurrentKiv());
    }
}

// Three effect files named post.jex, in "fx", in "../common é" and in "R&D x", each declaring
// the post-process Glow in its own colour. The menu shows each file's path from the scene's
// folder as written (an "&" is no key mark); the one chosen is checked, drawn and named by the
// Scene Explorer, and stays so after Save KIV As into another folder (the paths from there) and
// after another material deleted. Its own material deleted, it is neither drawn nor checked,
// and the file left alone with that name is titled by its name.
TEST_F(WindowPostProcessMenuTest, ThreeFilesOfOneNameThroughSaveAsAndDeletedMaterials)
{
    const struct
    {
        const char* file; // from HOME
        const char* colour;
        const char* material;
    } files[] = {
        {"scenes/fx/post.jex", "0.0, 0.0, 1.0, 1.0", "Blue"},
        {"common \xC3\xA9/post.jex", "1.0, 0.0, 0.0, 1.0", "Red"},
        {"scenes/R&D x/post.jex", "0.0, 1.0, 0.0, 1.0", "Green"},
    };
    m_kivPath = home() + QStringLiteral("/scenes/three.kiv");
    std::vector<std::pair<const char*, QString>> materials;
    for (const auto& f : files)
        materials.emplace_back(
            f.material, makeFile(QString::fromUtf8(f.file), QByteArray::fromStdString(GlowEffectFile("1.0", f.colour))));
    SaveTeapotWithMaterials(materials);
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
    KalmirController* c = KalmirController::GetController();
    auto* sceneTree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
    ASSERT_NE(sceneTree, nullptr);

    const auto drawn = [&]()
    {
        m_view = c->GetMainScenePanel();
        const QImage image = NextFrame();
        if (image.isNull())
            return std::string("no frame");
        for (const auto& [name, colour] : {std::pair{"blue", qRgb(0, 0, 255)}, std::pair{"red", qRgb(255, 0, 0)},
                                           std::pair{"green", qRgb(0, 255, 0)}})
            if (Covers(image, colour))
                return std::string(name);
        return std::string("the scene");
    };
    const auto offered = [](const QString& entry) { return Choose(entry).join(QLatin1Char('|')).toStdString(); };
    const auto named = [&]() { return sceneTree->topLevelItem(1)->text(0).toStdString(); };
    const std::string common = "common \xC3\xA9/post.jex > Glow";

    EXPECT_EQ(offered("R&D x/post.jex > Glow"),
              "None*|fx/post.jex > Glow|../" + common + "|R&D x/post.jex > Glow");
    EXPECT_EQ(drawn(), "green");
    EXPECT_EQ(named(), "Post Processing (Glow)");

    // Saved into another folder: the same files, named from there; the choice stays.
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("elsewhere")));
    SBox box;
    whenModal(Answer(box, QMessageBox::Ok));
    const bool saved = c->SaveKiv((home() + QStringLiteral("/elsewhere/copy.kiv")).toStdString());
    stopModalWatchers();
    EXPECT_FALSE(box.shown) << box.text.toStdString() << "\n" << box.informative.toStdString();
    ASSERT_TRUE(saved);
    EXPECT_EQ(offered(QString()),
              "None|../scenes/fx/post.jex > Glow|../" + common + "|../scenes/R&D x/post.jex > Glow*");
    EXPECT_EQ(drawn(), "green");

    // Another material deleted: the choice stays, checked and drawn.
    whenModal(Answer(box, QMessageBox::Ok));
    c->DeleteMaterial(0);
    stopModalWatchers();
    EXPECT_FALSE(box.shown) << box.text.toStdString() << "\n" << box.informative.toStdString();
    EXPECT_EQ(offered(QString()), "None|../" + common + "|../scenes/R&D x/post.jex > Glow*");
    EXPECT_EQ(drawn(), "green");
    EXPECT_EQ(named(), "Post Processing (Glow)");

    // The chosen file's own material deleted: nothing of it is drawn or checked, and the name
    // left alone is no longer shared.
    whenModal(Answer(box, QMessageBox::Ok));
    c->DeleteMaterial(1);
    stopModalWatchers();
    EXPECT_FALSE(box.shown) << box.text.toStdString() << "\n" << box.informative.toStdString();
    EXPECT_EQ(drawn(), "the scene");
    EXPECT_EQ(offered(QString()), "None*|post.jex > Glow");
    EXPECT_EQ(offered(QStringLiteral("Glow")), "None*|post.jex > Glow");
    EXPECT_EQ(drawn(), "red");
    whenModal(Answer(box, QMessageBox::Discard));
    EXPECT_TRUE(c->CloseCurrentKiv());
    stopModalWatchers();
}

// The choice of a post-process whose file no loaded effect reads any more is kept, but nothing
// of it is drawn: the Scene Explorer's row, the menu's check and the picture say the same after
// every step: the material deleted, a material of the file added again, Save KIV As, Reload KIV
// (which closes the scene, and so chooses none), and the reload of a copy saved without it.
TEST_F(WindowPostProcessMenuTest, TheRowTheCheckAndThePictureTellOneTruth)
{
    ASSERT_NO_FATAL_FAILURE(OpenGlowTeapot());
    KalmirController* c = KalmirController::GetController();
    auto* sceneTree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
    ASSERT_NE(sceneTree, nullptr);
    // The row, what the menu offers and checks, and what covers the view.
    const auto shown = [&]()
    {
        m_view = c->GetMainScenePanel();
        const QImage image = NextFrame();
        const std::string drawn = image.isNull() ? "no frame" : Covers(image, qRgb(51, 102, 153)) ? "glow" : "the scene";
        return sceneTree->topLevelItem(1)->text(0).toStdString() + " | " +
               ChoosePostProcess(QString()).join(QLatin1Char('|')).toStdString() + " | " + drawn;
    };
    const std::string glow = "Post Processing (Glow) | None|glow.jex > Glow* | glow";
    const std::string offered = "Post Processing (None) | None*|glow.jex > Glow | the scene";
    const std::string none = "Post Processing (None) | None* | the scene";
    SBox box;
    const auto answering = [&](QMessageBox::StandardButton answer, const std::function<void()>& step)
    {
        whenModal(Answer(box, answer));
        step();
        stopModalWatchers();
    };
    const auto saveAs = [&](const char* name)
    {
        bool saved = false;
        answering(QMessageBox::Ok,
                  [&] { saved = c->SaveKiv((home() + QStringLiteral("/elsewhere/") + name).toStdString()); });
        return saved;
    };
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("elsewhere")));

    EXPECT_EQ(shown(), offered);
    ChoosePostProcess(QStringLiteral("Glow"));
    EXPECT_EQ(shown(), glow);

    answering(QMessageBox::Ok, [&] { c->DeleteMaterial(0); });
    EXPECT_EQ(shown(), none);

    // The kept choice holds again once an effect reads its file.
    answering(QMessageBox::Ok,
              [&]
              {
                  CScene* scene = c->GetScene();
                  scene->AddMaterial("Again");
                  scene->SetObjectMaterial(0, 0);
                  scene->SetMaterialToUseEffectFile(0, m_jexPath.toStdString(), "Material");
              });
    EXPECT_EQ(shown(), glow);

    ASSERT_TRUE(saveAs("copy.kiv"));
    EXPECT_EQ(shown(), glow);

    answering(QMessageBox::Ok, [&] { c->ReloadKivFile(); });
    ASSERT_EQ(c->GetScene()->NumberOfMaterials(), 1);
    EXPECT_EQ(shown(), offered);

    ChoosePostProcess(QStringLiteral("Glow"));
    answering(QMessageBox::Ok, [&] { c->DeleteMaterial(0); });
    ASSERT_TRUE(saveAs("bare.kiv"));
    EXPECT_EQ(shown(), none);
    answering(QMessageBox::Ok, [&] { c->ReloadKivFile(); });
    EXPECT_EQ(c->GetScene()->NumberOfMaterials(), 0);
    EXPECT_EQ(shown(), none);
}

// The post-process chain.jex > Final chosen and drawn, then stopped from being drawn by an edit
// of its file and F5: a shader of it broken (checked by the compiler beside the program, the
// material's effect falls back, so the menu offers None alone; with no compiler there, the
// view's own compile of it fails), its target renamed (offered under the new name), its last
// shader named wrong (offered, but its chain cannot be built). None is checked while nothing of
// the post-process is drawn. The choice the user makes then is the one kept: None, though the
// menu showed it checked already, keeps the plain scene once the file is mended and F5 is
// pressed, and reloads nothing; Final chosen again is tried anew, and drawn again after the
// mend. Each step is taken by the user's road (the Scene Explorer's menu, the F5 key) and
// checked on what the window shows: the Scene Explorer's row, the menu's entries, the
// Dependency Chain and the picture.
TEST_F(WindowPostProcessMenuTest, TheChoiceMadeWhileThePostProcessIsNotDrawnIsKept)
{
    KalmirController* c = KalmirController::GetController();
    auto* sceneTree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
    ASSERT_NE(sceneTree, nullptr);
    const std::string good = ChainEffectFile("Final", "c + vec4(0.2, 0.0, 0.0, 0.0)");
    std::string lastShaderMissing = good;
    const size_t out = lastShaderMissing.find("FRAGMENTSHADER Out\n[/EFFECT]");
    ASSERT_NE(out, std::string::npos);
    lastShaderMissing.replace(out, 18, "FRAGMENTSHADER Gone");

    const auto write = [&](const std::string& text)
    { m_jexPath = makeFile(QStringLiteral("scenes/chain.jex"), QByteArray::fromStdString(text)); };

    const std::string all = "chain.jex > SceneTex|chain.jex > Bright|chain.jex > Final";
    const std::string drawn = "None|chain.jex > SceneTex|chain.jex > Bright|chain.jex > Final* ; "
                              "Post Processing (Final) ; [SceneTex|Bright] ; Final drawn";
    const std::string none = "None*|" + all + " ; Post Processing (None) ; [] ; the scene";
    const std::string noneOffered = "None* ; Post Processing (None) ; [] ; the scene";
    const std::string renamed =
        "None*|chain.jex > SceneTex|chain.jex > Bright|chain.jex > Renamed ; Post Processing (None) ; [] ; the scene";
    const std::string broken = ChainEffectFile("Final", "c + undeclared");
    const struct
    {
        const char* what;
        bool compiler;       // beside the program, checking the file at F5
        std::string broken;
        std::string stopped; // shown after the edit and F5
        const char* chosen;  // the entry chosen then
        int reloads;         // by that choice
        std::string after;   // shown after the choice
        std::string mended;  // shown after the mend and F5
    } cases[] = {
        {"a shader broken, None", true, broken, noneOffered, "None", 0, noneOffered, none},
        {"a shader broken, no compiler, None", false, broken, none, "None", 0, none, none},
        {"a shader broken, no compiler, Final again", false, broken, none, "Final", 1, none, drawn},
        {"the target renamed, None", true, ChainEffectFile("Renamed", "c + vec4(0.2, 0.0, 0.0, 0.0)"), renamed,
         "None", 0, renamed, none},
        {"the last shader missing, None", true, lastShaderMissing, none, "None", 0, none, none},
        {"the last shader missing, Final again", true, lastShaderMissing, none, "Final", 1, none, drawn},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        const auto compilers = CompilersBeside(k.compiler);
        ASSERT_NO_FATAL_FAILURE(OpenChainAndChooseFinal(sceneTree, good, all, drawn));

        write(k.broken);
        ASSERT_NO_FATAL_FAILURE(PressF5());
        EXPECT_EQ(ChainShown(), k.stopped);

        QSignalSpy reloads(c, &KalmirController::SceneMaterialsModified);
        RightClickPostProcessRow(sceneTree, QString::fromLatin1(k.chosen));
        EXPECT_EQ(reloads.count(), k.reloads);
        EXPECT_EQ(ChainShown(), k.after);

        write(good);
        ASSERT_NO_FATAL_FAILURE(PressF5());
        EXPECT_EQ(ChainShown(), k.mended);

        SetActivePostProcessTmp(nullptr);
        ASSERT_TRUE(c->CloseCurrentKiv());
    }
}

// chain.jex > Final chosen and drawn, then a line "BROKEN" put into its glow shader and F5, as
// the user meets it with the compilers beside the program and without them. The window says
// what the view draws either way: checked, the material's effect falls back and the menu
// offers None alone; unchecked, the material draws and the view's own compile of the
// post-process fails. The plain scene is drawn, the Scene Explorer's row and the menu say
// None, the chain is empty, and the Output panel says why, naming the broken line. The choice
// is kept: Final is drawn again once the shader is mended and F5 pressed, and the rows go.
TEST_F(WindowPostProcessMenuTest, APostProcessWhoseShaderDoesNotCompileIsShownNotDrawn)
{
    KalmirController* c = KalmirController::GetController();
    auto* sceneTree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
    auto* tasks = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
    ASSERT_NE(sceneTree, nullptr);
    ASSERT_NE(tasks, nullptr);
    const std::string good = ChainEffectFile("Final", "c + vec4(0.2, 0.0, 0.0, 0.0)");
    // The glow shader with a line of its own that no compiler takes.
    std::string broken = good;
    const std::string glow = "NAME Glow\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n";
    const size_t at = broken.find(glow);
    ASSERT_NE(at, std::string::npos);
    broken.insert(at + glow.size(), "\t\tBROKEN\n");
    const auto before = broken.begin() + static_cast<std::ptrdiff_t>(at + glow.size());
    const int brokenLine = static_cast<int>(std::count(broken.begin(), before, '\n')) + 1;

    // The Output panel's error rows, each with the file and line it names.
    const auto errors = [tasks]()
    {
        QStringList rows;
        for (const TaskListItem& item : tasks->Items())
            if (item.kind == TaskListType::eError)
                rows << QFileInfo(item.filePath).fileName() + QLatin1Char(':') + QString::number(item.lineNumber) +
                            QLatin1Char(' ') + item.description;
        return rows;
    };
    const auto write = [&](const std::string& text)
    { m_jexPath = makeFile(QStringLiteral("scenes/chain.jex"), QByteArray::fromStdString(text)); };

    const std::string all = "chain.jex > SceneTex|chain.jex > Bright|chain.jex > Final";
    const std::string drawn = "None|" + all + "* ; Post Processing (Final) ; [SceneTex|Bright] ; Final drawn";
    const struct
    {
        const char* what;
        bool compiler; // beside the program, checking the file at F5
        std::string stopped; // shown after the break and F5
    } cases[] = {
        {"the compilers beside the program", true, "None* ; Post Processing (None) ; [] ; the scene"},
        {"no compiler beside the program", false, "None*|" + all + " ; Post Processing (None) ; [] ; the scene"},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        const auto compilers = CompilersBeside(k.compiler);
        ASSERT_NO_FATAL_FAILURE(OpenChainAndChooseFinal(sceneTree, good, all, drawn));
        EXPECT_EQ(errors().join(QLatin1Char('\n')).toStdString(), "");

        write(broken);
        ASSERT_NO_FATAL_FAILURE(PressF5());
        EXPECT_EQ(ChainShown(), k.stopped);
        // The compiler's row names the line; the GL's log names it in its text.
        const auto saysTheBrokenLine = [&](const TaskListItem& row)
        {
            return row.kind == TaskListType::eError &&
                   QFileInfo(row.filePath).fileName() == QStringLiteral("chain.jex") &&
                   row.description.contains(QStringLiteral("syntax error")) &&
                   (row.lineNumber == brokenLine || row.description.contains(QStringLiteral("0:%1(").arg(brokenLine)));
        };
        const QVector<TaskListItem> said = tasks->Items();
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), saysTheBrokenLine))
            << errors().join(QLatin1Char('\n')).toStdString();

        write(good);
        ASSERT_NO_FATAL_FAILURE(PressF5());
        EXPECT_EQ(ChainShown(), drawn);
        EXPECT_EQ(errors().join(QLatin1Char('\n')).toStdString(), "");

        SetActivePostProcessTmp(nullptr);
        ASSERT_TRUE(c->CloseCurrentKiv());
    }
}
} // namespace
