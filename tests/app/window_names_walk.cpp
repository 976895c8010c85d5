// The names an effect holds, written as another tool writes them ('\' between folders, "..", ".")
// and in folders whose names hold accents, CJK letters, blanks and apostrophes, lead from the
// effect's own folder on every road in the real window under Xvfb: the drawn picture, the Task
// List, the KIV Explorer's rows and KIV Info, as opened, with "/" current, after Save KIV As into
// another such folder, Reload KIV and the copy opened after another scene. Files of the same
// names beside the scene and the copy are decoys that draw magenta; the effect's own draw lime.

#include "WindowTestSupport.h"
#include "ViewPixels.h"
#include "GlowEffectFiles.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>


namespace
{
constexpr int c_pathRole = Qt::UserRole + 1;
class WindowNamesWalk : public KivExplorerWindowFixture
{
protected:
    void TearDown() override
    {
        stopModalWatchers();
        CloseTabsAndSceneUnsaved();
        KivExplorerWindowFixture::TearDown();
    }
    static KalmirController* C() { return KalmirController::GetController(); }
    void Check(const char* road)
    {
        SCOPED_TRACE(road);
        CScenePanel* view = C()->GetMainScenePanel();
        ASSERT_NE(view, nullptr);
        DrawOneFrame(view);
        const QString shot = home() + QStringLiteral("/shot.png");
        EXPECT_TRUE(view->SaveScreenshot(shot));
        const QImage image(shot);
        EXPECT_GT(PixelsNear(image, c_lime), 200);
        EXPECT_EQ(PixelsNear(image, c_magenta), 0);
        QStringList faults;
        for (const QString& row : TaskListRows(m_window.get()))
            if (row.contains("Error") || row.contains("failed") || row.contains("Cannot") || row.contains("Can't"))
                faults << row;
        EXPECT_EQ(faults.join('\n').toStdString(), "");
        m_kiv->OnUpdate(TreePanel::eMaterial);
        for (int kind : {int(TreePanel::eVertexShaderFile), int(TreePanel::eFragmentShaderFile), int(TreePanel::eTexture)})
        {
            QTreeWidgetItem* row = FindRow(m_kiv->MaterialsItem(), kind);
            ASSERT_NE(row, nullptr) << kind;
            const QString path = row->data(0, c_pathRole).toString();
            EXPECT_TRUE(QFileInfo(path).isFile()) << kind << " " << path.toStdString();
            EXPECT_TRUE(QFileInfo(path).canonicalFilePath().startsWith(m_effectCanon)) << path.toStdString();
        }
        const QStringList info = KivInfoResources();
        EXPECT_EQ(info.size(), 4) << info.join('\n').toStdString();
        for (const QString& f : info)
            EXPECT_TRUE(QFileInfo(f).isFile() && QFileInfo(f).canonicalFilePath().startsWith(m_effectCanon))
                << f.toStdString();
    }
    QString m_effectCanon;
};

TEST_F(WindowNamesWalk, NamesWrittenElsewhereLeadFromTheEffectsFolderOnEveryRoad)
{
    const struct
    {
        const char* name;
        const char* scene;  ///< folder from home
        const char* effect; ///< the effect as the scene names it, from the scene's folder
        const char* vs;
        const char* fs;
        const char* tex;
        const char* saveAs; ///< folder from home the copy is saved into
    } cases[] = {
        {"fx backslashes", "w1", "fx\\glow.jex", "shaders\\glow.vsh", "shaders\\glow.fsh", "tex\\glow.png", "w1/sub"},
        {"common dotdot backslash", "w2/scene", "..\\common\\glow.jex", "..\\common\\shaders\\glow.vsh",
         "shaders/glow.fsh", ".\\glow.png", "w2/other"},
        {"unicode folders", "é 日本's dir", "fx/glow.jex", "shaders/glow.vsh", "shaders/glow.fsh", "glow.png",
         "an other é's 日本"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString sceneDir = home() + "/" + QString::fromUtf8(c.scene);
        const QString effect = QDir::cleanPath(sceneDir + "/" + QString::fromUtf8(c.effect).replace('\\', '/'));
        const QString effectDir = QFileInfo(effect).path();
        const auto fromEffect = [&](const char* n) { return QDir::cleanPath(effectDir + "/" + QString::fromUtf8(n).replace('\\', '/')); };
        ASSERT_TRUE(QDir().mkpath(sceneDir));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(fromEffect(c.vs)).path()));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(fromEffect(c.fs)).path()));
        { QFile f(effect); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(GlowEffect(c.vs, c.fs, c.tex)); }
        { QFile f(fromEffect(c.vs)); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(c_vertex); }
        { QFile f(fromEffect(c.fs)); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(c_sampling); }
        WriteImage(fromEffect(c.tex), c_lime);
        // The decoys beside the scene and where its copy goes.
        for (const QString& d : {sceneDir, home() + "/" + QString::fromUtf8(c.saveAs)})
        {
            ASSERT_TRUE(QDir().mkpath(d + "/shaders"));
            ASSERT_TRUE(QDir().mkpath(d + "/tex"));
            QFile v(d + "/shaders/glow.vsh"); ASSERT_TRUE(v.open(QIODevice::WriteOnly)); v.write(c_vertex);
            QFile fr(d + "/shaders/glow.fsh"); ASSERT_TRUE(fr.open(QIODevice::WriteOnly)); fr.write(c_decoyFragment);
            WriteImage(d + "/glow.png", c_magenta);
            WriteImage(d + "/tex/glow.png", c_magenta);
        }
        m_effectCanon = QFileInfo(effectDir).canonicalFilePath();
        const QString kiv = sceneDir + "/scene.kiv";
        ASSERT_NO_FATAL_FAILURE(SaveTeapotWithEffect(kiv, "Glow", effect, "Glow"));
        ASSERT_NO_FATAL_FAILURE(NameEffectFile(kiv, c.effect));
        C()->OnOpenFile(kiv);
        ASSERT_NE(C()->GetScene(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(C()->GetMainScenePanel()));
        Check("opened");
        QDir::setCurrent("/");
        C()->OnApplyShaders();
        Check("apply with / current");
        const QString copy = home() + "/" + QString::fromUtf8(c.saveAs) + "/copy.kiv";
        ASSERT_TRUE(C()->SaveKiv(copy.toStdString()));
        C()->OnApplyShaders();
        Check("apply after save as");
        QDir::setCurrent("/");
        C()->ReloadKivFile();
        Check("reload of copy");
        CloseSceneUnsaved();
        QDir::setCurrent("/");
        C()->OnOpenFile(kiv);
        C()->OnOpenFile(copy);
        ASSERT_NE(C()->GetScene(), nullptr);
        Check("copy after another");
        CloseTabsAndSceneUnsaved();
        QDir::setCurrent(m_startDir);
    }
}
} // namespace
