// Every name a file holds leads from the folder of the file that holds it, on every road that
// loads it, in the real window under Xvfb: an effect's FILE shaders and textures from the
// effect's folder, whatever folder the scene lies in or was saved into and whatever folder is
// current, and a name typed in Add Material from the open scene's folder. Files of the same names
// beside the scene are decoys that draw magenta; the effect's own draw lime.

#include "WindowTestSupport.h"
#include "ViewPixels.h"
#include "GlowEffectFiles.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/AddMaterialDialog.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
class WindowEffectNamesTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        stopModalWatchers();
        CloseTabsAndSceneUnsaved();
        MainWindowFixture::TearDown();
    }
    static KalmirController* Controller() { return KalmirController::GetController(); }
    // The effect with its own files in folder, and the decoys of the same names in each of decoys.
    void WriteEffectAndDecoys(const QString& folder, const QStringList& decoys)
    {
        const QString base = home() + QLatin1Char('/');
        makeFile(folder + QStringLiteral("/glow.jex"), GlowEffect());
        makeFile(folder + QStringLiteral("/shaders/glow.vsh"), c_vertex);
        makeFile(folder + QStringLiteral("/shaders/glow.fsh"), c_sampling);
        WriteImage(base + folder + QStringLiteral("/glow.png"), c_lime);
        for (const QString& decoy : decoys)
        {
            makeFile(decoy + QStringLiteral("/shaders/glow.vsh"), c_vertex);
            makeFile(decoy + QStringLiteral("/shaders/glow.fsh"), c_decoyFragment);
            WriteImage(base + decoy + QStringLiteral("/glow.png"), c_magenta);
        }
    }

    // What the window shows now: the Task List's rows that speak of a fault, the material's
    // row, and the lime and magenta pixels of the next frame.
    struct SShown
    {
        QStringList faults;
        QStringList materials;
        int lime = -1;
        int magenta = -1;
    };
    SShown Shown()
    {
        SShown shown;
        CScenePanel* view = Controller()->GetMainScenePanel();
        EXPECT_NE(view, nullptr);
        if (!view)
            return shown;
        DrawOneFrame(view);
        const QString shot = home() + QStringLiteral("/shot.png");
        EXPECT_TRUE(view->SaveScreenshot(shot));
        const QImage image(shot);
        shown.lime = PixelsNear(image, c_lime);
        shown.magenta = PixelsNear(image, c_magenta);
        for (const QString& row : TaskListRows(m_window.get()))
        {
            if (row.contains(QStringLiteral("Error")) || row.contains(QStringLiteral("failed")) ||
                row.contains(QStringLiteral("Cannot")))
                shown.faults << row;
            if (row.contains(QStringLiteral("using effect file")))
                shown.materials << row;
        }
        return shown;
    }
    void ExpectTheEffectsOwnFiles(const char* road)
    {
        SCOPED_TRACE(road);
        const SShown shown = Shown();
        EXPECT_EQ(shown.faults, QStringList{});
        ASSERT_EQ(shown.materials.size(), 1) << shown.materials.join('\n').toStdString();
        EXPECT_FALSE(shown.materials[0].contains(QStringLiteral("failed")));
        EXPECT_GT(shown.lime, 200) << "the effect's own texture, through its own shaders";
        EXPECT_EQ(shown.magenta, 0) << "no decoy beside the scene";
    }
};

// A scene in work/ whose effect lies in ../common/ with its shaders and texture beside it, and
// files of the same names in work/ and in the folder its copy is saved into: the effect's own
// files on every road that loads it.
TEST_F(WindowEffectNamesTest, AnEffectElsewhereLoadsItsOwnFilesOnEveryRoad)
{
    WriteEffectAndDecoys(QStringLiteral("common"), {QStringLiteral("work"), QStringLiteral("copy")});
    const QString scene = home() + QStringLiteral("/work/scene.kiv");
    const QString copy = home() + QStringLiteral("/copy/scene2.kiv");
    ASSERT_NO_FATAL_FAILURE(
        SaveTeapotWithEffect(scene, "Glow", home() + QStringLiteral("/common/glow.jex"), "Glow"));
    KalmirController* c = Controller();

    c->OnOpenFile(scene);
    ASSERT_NE(c->GetScene(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c->GetMainScenePanel()));
    ExpectTheEffectsOwnFiles("the scene opened");

    ASSERT_TRUE(c->SaveKiv(copy.toStdString()));
    c->OnApplyShaders();
    ExpectTheEffectsOwnFiles("Apply Shaders after Save KIV As into another folder");

    c->ReloadKivFile();
    ExpectTheEffectsOwnFiles("Reload KIV of the copy");

    CloseSceneUnsaved();
    c->OnOpenFile(scene);
    ASSERT_NE(c->GetScene(), nullptr);
    c->OnOpenFile(copy);
    ASSERT_NE(c->GetScene(), nullptr);
    ExpectTheEffectsOwnFiles("the copy opened after another scene");

    // From any current folder alike.
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/")));
    c->OnApplyShaders();
    c->ReloadKivFile();
    ExpectTheEffectsOwnFiles("Reload KIV with / current");

    // The scene opened through a link to its folder, elsewhere: "../common" from there is the
    // kernel's, beside the folder the link leads to.
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/links")));
    ASSERT_TRUE(QFile::link(home() + QStringLiteral("/work"), home() + QStringLiteral("/links/work")));
    CloseSceneUnsaved();
    c->OnOpenFile(home() + QStringLiteral("/links/work/scene.kiv"));
    ASSERT_NE(c->GetScene(), nullptr);
    ExpectTheEffectsOwnFiles("the scene opened through a linked folder");
}

// A shader file the effect names that is gone from beside it is said plainly, naming the file
// that was looked for; a file of that name beside the scene is not taken instead.
TEST_F(WindowEffectNamesTest, AShaderFileGoneFromBesideTheEffectIsNamedInTheRow)
{
    WriteEffectAndDecoys(QStringLiteral("common"), {QStringLiteral("work")});
    ASSERT_TRUE(QFile::remove(home() + QStringLiteral("/common/shaders/glow.vsh")));
    const QString scene = home() + QStringLiteral("/work/scene.kiv");
    ASSERT_NO_FATAL_FAILURE(
        SaveTeapotWithEffect(scene, "Glow", home() + QStringLiteral("/common/glow.jex"), "Glow"));
    Controller()->OnOpenFile(scene);
    ASSERT_NE(Controller()->GetScene(), nullptr);
    const SShown shown = Shown();
    EXPECT_TRUE(shown.faults.join('\n').contains(QStringLiteral("Error loading file '") + home() +
                                                 QStringLiteral("/common/shaders/glow.vsh' in [VERTEXSHADER] on "
                                                                "line 9: No such file or directory")))
        << shown.faults.join('\n').toStdString();
    ASSERT_EQ(shown.materials.size(), 1);
    EXPECT_TRUE(shown.materials[0].contains(QStringLiteral("failed")));
    EXPECT_EQ(shown.magenta, 0) << "the decoy beside the scene is not drawn";
}

// Add Material > From Effect Library > Basic Texturing with the working file fx/lib, where the
// user's own fx/kalmir_basemap.mox is: No keeps that file, and the teapot is drawn with it (a
// bluish normal map), not with the built-in warm-toned base map.
TEST_F(WindowEffectNamesTest, BasicTexturingDrawsTheTextureFileKeptBesideIt)
{
    const QString scene = home() + QStringLiteral("/scene/teapot.kiv");
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/scene/fx")));
    CScene("__teapot.kiv").SaveKiv(scene.toStdString());
    const void* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile("kalmir_normalmap.mox", &data, &size));
    const QString kept = home() + QStringLiteral("/scene/fx/kalmir_basemap.mox");
    makeFile(QStringLiteral("scene/fx/kalmir_basemap.mox"), QByteArray(static_cast<const char*>(data), int(size)));
    const QByteArray keptBytes = QByteArray(static_cast<const char*>(data), int(size));
    KalmirController* c = Controller();
    c->OnOpenFile(scene);
    ASSERT_NE(c->GetScene(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c->GetMainScenePanel()));

    // The question about the files already there is asked from within the dialog's OK.
    CNextMessageBoxAnswer keep(QMessageBox::No);
    whenModals({[](QWidget* w)
                {
                    auto* d = qobject_cast<AddMaterialDialog*>(w);
                    ASSERT_NE(d, nullptr);
                    d->findChild<QRadioButton*>(QStringLiteral("rdoFromLibrary"))->click();
                    QTreeWidget* tree = d->findChild<QTreeWidget*>(QStringLiteral("treeLibrary"));
                    for (QTreeWidgetItem* row :
                         tree->findItems(QStringLiteral("Basic Texturing"), Qt::MatchExactly | Qt::MatchRecursive))
                        if (row->parent() && row->parent()->text(0) == QStringLiteral("Basic Effect"))
                            tree->setCurrentItem(row);
                    d->findChild<QLineEdit*>(QStringLiteral("txtFileWorking"))->setText(QStringLiteral("fx/lib"));
                    d->findChild<QComboBox*>(QStringLiteral("cmbMesh"))->setCurrentIndex(1);
                    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                }});
    m_window->Form().actionAdd_Material->trigger();
    stopModalWatchers();
    ASSERT_TRUE(keep.Seen().shown);
    EXPECT_TRUE(keep.Seen().text.contains(kept)) << keep.Seen().text.toStdString();
    ASSERT_EQ(c->GetScene()->NumberOfMaterials(), 1);
    EXPECT_EQ(c->GetScene()->GetMaterialEffectFileName(0), (home() + QStringLiteral("/scene/fx/lib.jex")).toStdString());
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), keptBytes) << "No keeps the user's file";

    // The teapot's pixels: cool where the kept normal map is drawn, warm where the base map is.
    // The editor came forward with the new effect file; the view's frame is drawn all the same.
    CScenePanel* view = c->GetMainScenePanel();
    const QString shot = home() + QStringLiteral("/shot.png");
    ASSERT_TRUE(view->SaveScreenshot(shot));
    const QImage image(shot);
    const MOXTVec3 bg = c->GetScene()->GetBackgroundColour();
    const QRgb background =
        qRgb(int(std::lround(bg.x * 255)), int(std::lround(bg.y * 255)), int(std::lround(bg.z * 255)));
    int cool = 0;
    int warm = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                    std::abs(qBlue(p) - qBlue(background)) <= 12)
                continue;
            cool += qBlue(p) > qRed(p) + 40 ? 1 : 0;
            warm += qRed(p) > qBlue(p) + 40 ? 1 : 0;
        }
    // (The view's red axis helper is warm too: a few dozen pixels.)
    EXPECT_GT(cool, 5000) << "the kept file drawn";
    EXPECT_LT(warm, 500) << "the built-in base map not drawn";
}

// After Save KIV As into another folder, a name typed without a folder in Add Material is made
// beside the open scene, not in the folder it was opened from.
TEST_F(WindowEffectNamesTest, ANameTypedAfterSaveAsLandsBesideTheSavedScene)
{
    const QString scene = home() + QStringLiteral("/work/teapot.kiv");
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/work/sub")));
    CScene("__teapot.kiv").SaveKiv(scene.toStdString());
    KalmirController* c = Controller();
    c->OnOpenFile(scene);
    ASSERT_NE(c->GetScene(), nullptr);
    ASSERT_TRUE(c->SaveKiv((home() + QStringLiteral("/work/sub/copy.kiv")).toStdString()));

    whenModals({[](QWidget* w)
                {
                    auto* d = qobject_cast<AddMaterialDialog*>(w);
                    ASSERT_NE(d, nullptr);
                    d->findChild<QRadioButton*>(QStringLiteral("rdoCreateEmpty"))->click();
                    d->findChild<QLineEdit*>(QStringLiteral("txtFileEmpty"))->setText(QStringLiteral("glow.jex"));
                    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                }});
    m_window->Form().actionAdd_Material->trigger();
    stopModalWatchers();
    ASSERT_EQ(c->GetScene()->NumberOfMaterials(), 1);
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/work/sub/glow.jex")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/work/glow.jex")));
    EXPECT_EQ(c->GetScene()->GetMaterialEffectFileName(0), (home() + QStringLiteral("/work/sub/glow.jex")).toStdString());
}
} // namespace
