// A scene or an effect opened through a symbolic link to its file reads the names it holds from
// the folder where the file lies, on every road in the real window under Xvfb: the drawn picture,
// the Task List, the KIV Explorer's rows and KIV Info, as opened and after Reload KIV; a save
// through the link writes the file the link leads to, with names that lead from that file's
// folder, so the file opened by its own name draws the same picture; and Open Recent lists the
// link and the file once. Files of the same names beside the link (and where the link's folder
// would lead) are decoys that draw magenta; the effect's own draw lime.

#include "WindowTestSupport.h"
#include "ViewPixels.h"
#include "GlowEffectFiles.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "engine/CScene.h"
#include "gui_common/RecentFiles.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPushButton>

#include <deque>
#include <string>

namespace
{
constexpr int c_pathRole = Qt::UserRole + 1;

class WindowLinkNames : public KivExplorerWindowFixture
{
protected:
    void TearDown() override
    {
        stopModalWatchers();
        CloseTabsAndSceneUnsaved();
        KalmirController::GetController()->GetRecentFiles()->clear();
        KivExplorerWindowFixture::TearDown();
    }
    static KalmirController* C() { return KalmirController::GetController(); }

    // The effect Glow with its shaders and texture in folder (from home), drawing lime, or, as a
    // decoy, magenta.
    void WriteGlow(const QString& folder, bool decoy)
    {
        const QString base = home() + QLatin1Char('/') + folder;
        makeFile(folder + QStringLiteral("/glow.jex"), GlowEffect());
        makeFile(folder + QStringLiteral("/shaders/glow.vsh"), c_vertex);
        makeFile(folder + QStringLiteral("/shaders/glow.fsh"), decoy ? c_decoyFragment : c_sampling);
        WriteImage(base + QStringLiteral("/glow.png"), decoy ? c_magenta : c_lime);
    }

    // What the window shows against the effect's own files in folder (from home): the next
    // frame lime, nothing magenta; no fault in the Task List and the material's row naming the
    // effect; the KIV Explorer's shader and texture rows and KIV Info's list naming files there.
    void Check(const char* road, const QString& folder)
    {
        SCOPED_TRACE(road);
        const QString canon = QFileInfo(home() + QLatin1Char('/') + folder).canonicalFilePath();
        CScenePanel* view = C()->GetMainScenePanel();
        ASSERT_NE(view, nullptr);
        DrawOneFrame(view);
        const QImage image = ViewFrame();
        EXPECT_GT(PixelsNear(image, c_lime), 200) << "the effect's own shaders and texture";
        EXPECT_EQ(PixelsNear(image, c_magenta), 0) << "no decoy";
        QStringList faults;
        QStringList material;
        for (const QString& row : TaskListRows(m_window.get()))
        {
            if (row.contains("Error") || row.contains("failed") || row.contains("Cannot") || row.contains("Can't"))
                faults << row;
            if (row.contains("using effect file"))
                material << row;
        }
        EXPECT_EQ(faults.join('\n').toStdString(), "");
        EXPECT_EQ(material.size(), 1) << material.join('\n').toStdString();
        m_kiv->OnUpdate(TreePanel::eMaterial);
        for (int kind : {int(TreePanel::eVertexShaderFile), int(TreePanel::eFragmentShaderFile), int(TreePanel::eTexture)})
        {
            QTreeWidgetItem* row = FindRow(m_kiv->MaterialsItem(), kind);
            ASSERT_NE(row, nullptr) << kind;
            const QString path = row->data(0, c_pathRole).toString();
            EXPECT_TRUE(QFileInfo(path).canonicalFilePath().startsWith(canon + '/')) << kind << " " << path.toStdString();
        }
        const QStringList info = KivInfoResources();
        EXPECT_EQ(info.size(), 4) << info.join('\n').toStdString();
        for (const QString& file : info)
            EXPECT_TRUE(QFileInfo(file).canonicalFilePath().startsWith(canon + '/')) << file.toStdString();
    }

    // The name material 0 of the scene file at path holds for its effect file.
    static std::string EffectNameIn(const QString& path)
    {
        CMOXTModelKIV model;
        EXPECT_EQ(model.ReadFromFile(QFile::encodeName(path).constData()), 0);
        if (model.numMaterials == 0 || !model.materials[0].effectFile)
            return "<none>";
        return model.materials[0].effectFile;
    }

    // The paths Open Recent KIV lists, as its menu shows them.
    QStringList RecentEntries()
    {
        QMenu* menu = m_window->Form().menuOpen_Recent_KIV;
        emit menu->aboutToShow();
        QStringList entries;
        for (QAction* action : menu->actions())
            if (action->text().contains(QStringLiteral(".kiv")))
                entries << action->text();
        return entries;
    }
};

// w/X/lk.kiv -> ../C/scene/bt.kiv, which names ../../common/glow.jex (w/common, lime). From the
// link's folder that name leads to common/ beside w/, where a whole decoy effect lies, and the
// link's folder holds decoy shaders and texture of the effect's names.
TEST_F(WindowLinkNames, ASceneOpenedThroughALinkReadsAndSavesItsNamesFromWhereItsFileLies)
{
    WriteGlow(QStringLiteral("w/common"), false);
    WriteGlow(QStringLiteral("w/shared"), false);
    WriteGlow(QStringLiteral("common"), true);
    WriteGlow(QStringLiteral("shared"), true);
    WriteGlow(QStringLiteral("w/X"), true);
    const QString file = home() + QStringLiteral("/w/C/scene/bt.kiv");
    const QString link = home() + QStringLiteral("/w/X/lk.kiv");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_NO_FATAL_FAILURE(
        SaveTeapotWithEffect(file, "Glow", home() + QStringLiteral("/w/common/glow.jex"), "Glow"));
    ASSERT_NO_FATAL_FAILURE(NameEffectFile(file, "../../common/glow.jex"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../C/scene/bt.kiv"), link));

    C()->OnOpenFile(link);
    ASSERT_NE(C()->GetScene(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(C()->GetMainScenePanel()));
    Check("opened through the link", QStringLiteral("w/common"));
    C()->ReloadKivFile();
    Check("Reload KIV", QStringLiteral("w/common"));
    QDir::setCurrent(QStringLiteral("/"));
    C()->ReloadKivFile();
    Check("Reload KIV with / current", QStringLiteral("w/common"));

    // Material Properties gives the material the effect in w/shared, and Ctrl+S saves through
    // the link: the file it leads to names the effect from its own folder.
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<MaterialPropertiesDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            const QString chosen = home() + QStringLiteral("/w/shared/glow.jex");
            whenModal([chosen](QWidget* box) { chooseFile(qobject_cast<QFileDialog*>(box), chosen); });
            dialog->findChild<QPushButton*>(QStringLiteral("btnBrowseEffectFile"))->click();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    C()->OpenMaterialPropertiesDialog(0, false);
    stopModalWatchers();
    ASSERT_TRUE(C()->GetScene()->GetModified());
    CScenePanel* view = C()->GetMainScenePanel();
    ASSERT_NO_FATAL_FAILURE(FocusIn(view));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(C()->GetScene()->GetModified());
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
    EXPECT_EQ(EffectNameIn(file), "../../shared/glow.jex");
    Check("saved through the link", QStringLiteral("w/shared"));

    // The file by its own name draws the same picture, and Open Recent lists it once.
    CloseSceneUnsaved();
    C()->OnOpenFile(file);
    ASSERT_NE(C()->GetScene(), nullptr);
    Check("the file opened by its own name", QStringLiteral("w/shared"));
    const QStringList recent = RecentEntries();
    EXPECT_EQ(recent.size(), 1) << recent.join('\n').toStdString();
}

// The scene names glow.jex beside itself, a link to ../common/glow.jex; the scene's folder holds
// decoy shaders and texture of the effect's names. The effect's own files are read, as opened,
// after Reload KIV and after a Save KIV As of the scene into another folder.
TEST_F(WindowLinkNames, AnEffectFileThatIsALinkReadsItsFilesFromWhereItsFileLies)
{
    WriteGlow(QStringLiteral("w/common"), false);
    WriteGlow(QStringLiteral("w/E"), true);
    WriteGlow(QStringLiteral("w/copy"), true);
    ASSERT_TRUE(QFile::remove(home() + QStringLiteral("/w/E/glow.jex")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../common/glow.jex"), home() + QStringLiteral("/w/E/glow.jex")));
    const QString scene = home() + QStringLiteral("/w/E/scene.kiv");
    ASSERT_NO_FATAL_FAILURE(
        SaveTeapotWithEffect(scene, "Glow", home() + QStringLiteral("/w/E/glow.jex"), "Glow"));
    ASSERT_NO_FATAL_FAILURE(NameEffectFile(scene, "glow.jex"));

    C()->OnOpenFile(scene);
    ASSERT_NE(C()->GetScene(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(C()->GetMainScenePanel()));
    Check("opened", QStringLiteral("w/common"));
    C()->ReloadKivFile();
    Check("Reload KIV", QStringLiteral("w/common"));
    ASSERT_TRUE(C()->SaveKiv((home() + QStringLiteral("/w/copy/scene.kiv")).toStdString()));
    C()->OnApplyShaders();
    Check("Apply Shaders after Save KIV As", QStringLiteral("w/common"));
}
} // namespace

// A scene opened through a link, the link removed while the scene is open: Ctrl+S writes the
// file the scene was read from, where the link led, and makes no new file where the link was;
// the window then names that file.
TEST_F(WindowLinkNames, ASaveAfterTheLinkWentWritesTheFileTheSceneWasReadFrom)
{
    const QString file = home() + QStringLiteral("/gone/C/bt.kiv");
    const QString link = home() + QStringLiteral("/gone/X/lk.kiv");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_NO_FATAL_FAILURE(SaveTexturedTeapot(file, home() + QStringLiteral("/gone/C/brick.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../C/bt.kiv"), link));

    C()->OnOpenFile(link);
    ASSERT_NE(C()->GetScene(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(C()->GetMainScenePanel()));
    ASSERT_TRUE(QFile::remove(link));
    C()->GetScene()->SetBackgroundColour(MOXTVec3(0.25f, 0.5f, 0.75f));
    ASSERT_TRUE(C()->GetScene()->GetModified());
    CScenePanel* view = C()->GetMainScenePanel();
    ASSERT_NO_FATAL_FAILURE(FocusIn(view));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);

    EXPECT_FALSE(C()->GetScene()->GetModified());
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink()) << "nothing where the link was";
    CMOXTModelKIV saved;
    ASSERT_EQ(saved.ReadFromFile(QFile::encodeName(file).constData()), 0);
    EXPECT_EQ(saved.backgroundColour[0], 0.25f);
    EXPECT_EQ(saved.backgroundColour[2], 0.75f);
    EXPECT_EQ(C()->GetKalmirData()->GetKivFilename(), file.toStdString());
    EXPECT_TRUE(m_window->windowTitle().contains(QStringLiteral(" - bt.kiv - ")))
        << m_window->windowTitle().toStdString();
}

// Whatever becomes of the names on the way to a scene's file while it is open, Ctrl+S writes
// the file the scene was read from and nothing else, and Ctrl+R reads that file again: no
// error, no question of changes where there are none (the file is still there), no file where
// the link was, no other scene written over; the window then names that file.
TEST_F(WindowLinkNames, SaveAndReloadTakeTheFileTheSceneWasReadFromWhateverTheLinksBecame)
{
    const struct
    {
        const char* what;
        bool folderLink; // opened through a linked folder, not a link to the file
        bool reload;     // Ctrl+R after the change on disk, else Ctrl+S after an edit
    } roads[] = {
        {"the link removed, then Reload", false, true},
        {"the linked folder turned to another folder holding a scene of that name, then Save", true, false},
        {"the linked folder turned to another folder holding a scene of that name, then Reload", true, true},
    };
    int n = 0;
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.what);
        const QString base = home() + QStringLiteral("/turn%1").arg(++n);
        const QString file = base + QStringLiteral("/C/bt.kiv");
        const QString other = base + QStringLiteral("/D/bt.kiv");
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/C")));
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/D")));
        ASSERT_NO_FATAL_FAILURE(SaveTexturedTeapot(file, base + QStringLiteral("/C/brick.png")));
        ASSERT_NO_FATAL_FAILURE(SaveTexturedTeapot(other, base + QStringLiteral("/D/brick.png")));
        const QByteArray otherBytes = Bytes(other);
        QByteArray changedBytes;
        {
            const QString changedFile = base + QStringLiteral("/C/changed.kiv");
            CScene changed(file.toStdString());
            changed.Load();
            changed.SetBackgroundColour(MOXTVec3(0.25f, 0.5f, 0.75f));
            changed.SaveKiv(changedFile.toStdString());
            changedBytes = Bytes(changedFile);
            ASSERT_FALSE(changedBytes.isEmpty());
        }
        const QString link = road.folderLink ? base + QStringLiteral("/L") : base + QStringLiteral("/lk.kiv");
        ASSERT_TRUE(QFile::link(road.folderLink ? QStringLiteral("C") : QStringLiteral("C/bt.kiv"), link));

        C()->OnOpenFile(road.folderLink ? link + QStringLiteral("/bt.kiv") : link);
        ASSERT_NE(C()->GetScene(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(C()->GetMainScenePanel()));
        ASSERT_TRUE(QFile::remove(link));
        if (road.folderLink)
        {
            ASSERT_TRUE(QFile::link(QStringLiteral("D"), link));
        }

        const MOXTVec3 colour(0.25f, 0.5f, 0.75f);
        if (road.reload)
        {
            // Another program writes the file: its bytes made beforehand, as a save of the
            // program would name the saved file to the open window.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(changedBytes), changedBytes.size());
        }
        else
        {
            C()->GetScene()->SetBackgroundColour(colour);
        }
        CNextMessageBoxAnswer answer(QMessageBox::Ok);
        CScenePanel* view = C()->GetMainScenePanel();
        ASSERT_NO_FATAL_FAILURE(FocusIn(view));
        QTest::keyClick(view, road.reload ? Qt::Key_R : Qt::Key_S, Qt::ControlModifier);

        EXPECT_TRUE(answer.Seen().title.isEmpty()) << answer.Seen().text.toStdString();
        ASSERT_NE(C()->GetScene(), nullptr);
        EXPECT_FALSE(C()->GetScene()->GetModified());
        EXPECT_EQ(C()->GetScene()->GetBackgroundColour().z, 0.75f) << "the scene is the file's";
        CMOXTModelKIV saved;
        ASSERT_EQ(saved.ReadFromFile(QFile::encodeName(file).constData()), 0);
        EXPECT_EQ(saved.backgroundColour[2], 0.75f);
        EXPECT_EQ(Bytes(other), otherBytes) << "the other scene is untouched";
        EXPECT_EQ(QFileInfo(link).isSymLink(), road.folderLink);
        EXPECT_EQ(C()->GetKalmirData()->GetKivFilename(), file.toStdString());
    }
}
