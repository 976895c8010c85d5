// The names an effect holds, written as another tool writes them ('\' between folders, "..", ".")
// and in folders whose names hold accents, CJK letters, blanks and apostrophes, lead from the
// effect's own folder on every road in the real window under Xvfb: the drawn picture, the Task
// List, the KIV Explorer's rows and KIV Info, as opened, with "/" current, after Save KIV As into
// another such folder, Reload KIV and the copy opened after another scene. Files of the same
// names beside the scene and the copy are decoys that draw magenta; the effect's own draw lime.

#include "WindowTestSupport.h"
#include "ViewPixels.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/KivInfoDialog.h"
#include "engine/CScene.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>


namespace
{
constexpr int c_pathRole = Qt::UserRole + 1;
const QRgb c_lime = qRgb(0, 255, 0);
const QRgb c_magenta = qRgb(255, 0, 255);
const char c_vertex[] = "attribute highp vec3 inVertex;\nuniform highp mat4 WVP;\n"
                        "void main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n";
const char c_sampling[] = "precision mediump float;\nuniform sampler2D Source;\n"
                          "void main() { gl_FragColor = texture2D(Source, vec2(0.5)); }\n";
const char c_decoyFragment[] = "precision mediump float;\nuniform sampler2D Source;\n"
                               "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";
QByteArray Effect(const QByteArray& vs, const QByteArray& fs, const QByteArray& tex)
{
    return QByteArray("[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n[TEXTURES]\n\tFILE tex ") + tex +
           " NEAREST-NEAREST-NONE\n[/TEXTURES]\n[VERTEXSHADER]\n\tNAME VS\n\tFILE " + vs +
           "\n[/VERTEXSHADER]\n[FRAGMENTSHADER]\n\tNAME FS\n\tFILE " + fs +
           "\n[/FRAGMENTSHADER]\n[EFFECT]\n\tNAME Glow\n\tATTRIBUTE inVertex POSITION\n"
           "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tUNIFORM Source TEXTURE0\n\tTEXTURE 0 tex\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}
void WriteImage(const QString& path, QRgb colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(image.save(path, "PNG"));
}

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
    QStringList KivInfo()
    {
        QStringList shown;
        whenModal(
            [&shown](QWidget* w)
            {
                auto* dialog = qobject_cast<KivInfoDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listViewResources"));
                for (int i = 0; i < list->count(); ++i)
                    shown << list->item(i)->text();
                dialog->reject();
            });
        m_window->Form().actionKIV_Info->trigger();
        stopModalWatchers();
        return shown;
    }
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
        const QStringList info = KivInfo();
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
        { QFile f(effect); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(Effect(c.vs, c.fs, c.tex)); }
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
