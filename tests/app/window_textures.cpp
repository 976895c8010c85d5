// The texture viewers and the texture tool through the real controller, main window, KIV
// explorer and 3D view under Xvfb: one viewer per texture file, raised when asked again and
// gone with the scene; the texture tool (a stand-in script that writes down its arguments)
// started on exactly the texture's path, found, asked for or refused. The scene and its
// texture lie in a folder with non-Latin characters.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "dialogs/TextureViewer.h"
#include "dialogs/TextureViewerDialog.h"
#include "engine/CScene.h"
#include "engine/CTexture.h"
#include "engine/CTextureManager.h"
#include "engine/TreeItemKinds.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
// "Сцены 场景" and "кирпич": the scene's folder and its texture.
const char* const c_folder = "\xD0\xA1\xD1\x86\xD0\xB5\xD0\xBD\xD1\x8B \xE5\x9C\xBA\xE6\x99\xAF";
const char* const c_texture = "\xD0\xBA\xD0\xB8\xD1\x80\xD0\xBF\xD0\xB8\xD1\x87.png";
// A name a shell would take apart: spaces, quotes, substitutions, globbing, a separator.
const char* const c_hostile = "a b;$(touch pwned) `touch pwned2` 'q\"*?.png";

class WindowTexturesTest : public TextureToolWindowFixture
{
protected:
    // The teapot with its material drawing a 16 x 8 image that lies beside the scene file.
    void OpenTexturedTeapot()
    {
        m_folder = home() + QLatin1Char('/') + QString::fromUtf8(c_folder);
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_texturePath = m_folder + QLatin1Char('/') + QString::fromUtf8(c_texture);
        const QString kiv = m_folder + QStringLiteral("/teapot.kiv");
        ASSERT_NO_FATAL_FAILURE(SaveTexturedTeapot(kiv, m_texturePath));
        OpenAndFindTextureRow(kiv, QString::fromUtf8(c_texture));
    }

    // Opens the scene, waits for its first frame and takes its material's texture row.
    void OpenAndFindTextureRow(const QString& kiv, const QString& rowText)
    {
        TextureToolWindowFixture::OpenAndFindTextureRow(kiv, m_row);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_row->text(0), rowText);
    }

    // The arguments the tool received, once it has run; empty when it did not within 10 s.
    QStringList ToolArguments() { return RecordedToolArguments().value_or(QStringList()); }

    QTreeWidgetItem* m_row = nullptr;
    QString m_folder;
    QString m_texturePath;
};

TEST_F(WindowTexturesTest, ATextureRowOpensOneViewerPerFile)
{
    OpenTexturedTeapot();
    KalmirController* c = Controller();
    EXPECT_TRUE(c->CheckTexViewer(m_row));
    EXPECT_FALSE(c->CheckTexViewer(nullptr));

    // No current row: nothing opens.
    m_kiv->setCurrentItem(nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(c, "OnOpenTextureViewer"));
    EXPECT_TRUE(m_window->findChildren<TextureViewerDialog*>().isEmpty());

    m_kiv->setCurrentItem(m_row);
    ASSERT_TRUE(QMetaObject::invokeMethod(c, "OnOpenTextureViewer"));
    // The texture is the file the material draws with, so one viewer per file, named by it.
    const QString key = m_texturePath;
    QPointer<TextureViewerDialog> viewer = c->TextureViewer(key);
    ASSERT_FALSE(viewer.isNull());
    EXPECT_EQ(viewer->parentWidget(), m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Texture Viewer - ") + key + QStringLiteral(" (16x8)"));
    if (const char* dir = std::getenv("MOX_KEEP_GRAB_DIR"))
    {
        QTest::qWait(200);
        viewer->screen()
            ->grabWindow(viewer->winId())
            .save(QString::fromLocal8Bit(dir) + "/texture-viewer.png");
    }

    // Asked again, the same viewer comes to the front; the window's updates repaint it.
    viewer->lower();
    ASSERT_TRUE(QMetaObject::invokeMethod(c, "OnOpenTextureViewer"));
    EXPECT_EQ(c->TextureViewer(key), viewer.data());
    EXPECT_EQ(m_window->findChildren<TextureViewerDialog*>().size(), 1);
    c->HandleUpdate(8);

    // Closed, it leaves the table and goes; the next request makes a new one.
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(c->TextureViewer(key), nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(c, "OnOpenTextureViewer"));
    viewer = c->TextureViewer(key);
    ASSERT_FALSE(viewer.isNull());
    EXPECT_TRUE(viewer->isVisible());

    // A new image in the texture's file reaches the open viewer with the effects' reload.
    // What the viewer shows at its centre, as the X server has it, once it is the colour.
    auto shows = [&viewer](const QColor& colour)
    {
        CTextureViewer* drawn = viewer->Viewer();
        QDeadlineTimer deadline(5000);
        do
        {
            drawn->updateGL();
            const QImage image = drawn->screen()->grabWindow(drawn->winId()).toImage();
            const QColor p = image.pixelColor(image.width() / 2, image.height() / 2);
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                    std::abs(p.blue() - colour.blue()) <=
                6)
                return true;
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        return false;
    };
    EXPECT_TRUE(shows(QColor(200, 40, 30)));
    QImage blue(16, 8, QImage::Format_ARGB32);
    blue.fill(QColor(20, 60, 220));
    ASSERT_TRUE(blue.save(m_texturePath, "PNG"));
    QFile stamped(m_texturePath);
    ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        stamped.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    stamped.close();
    c->HandleUpdate(7);
    EXPECT_TRUE(shows(QColor(20, 60, 220)));

    // Closing the scene takes the viewers with it.
    EXPECT_TRUE(c->CloseCurrentKiv());
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(c->TextureViewer(key), nullptr);
}

TEST_F(WindowTexturesTest, RenderTargetsAndMissingTexturesAreOfferedWhatApplies)
{
    KalmirController* c = Controller();
    QTreeWidgetItem row(TreePanel::eTexture);
    row.setText(0, QString::fromUtf8(c_texture));
    row.setData(0, Qt::UserRole, QString::fromUtf8(c_texture));
    // No scene view: neither applies.
    EXPECT_FALSE(c->CheckTexViewer(&row));
    EXPECT_FALSE(c->CheckLumaforge(&row));

    OpenTexturedTeapot();
    // The tool is not installed: it cannot be offered. The row's menu says the same.
    auto offered = [c](QTreeWidgetItem* item)
    {
        QMenu menu;
        c->RightClickMenuTexture(menu, item);
        QStringList texts;
        for (const QAction* action : menu.actions())
            texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return texts;
    };
    EXPECT_FALSE(c->CheckLumaforge(m_row));
    EXPECT_EQ(offered(m_row), (QStringList{"Open in Texture Viewer", "Open in Lumaforge (off)"}));
    Data()->SetPathTexToolGUI(MakeRecordingTool(QStringLiteral("bin/tool")).toStdString());
    EXPECT_TRUE(c->CheckLumaforge(m_row));
    EXPECT_EQ(offered(m_row), (QStringList{"Open in Texture Viewer", "Open in Lumaforge"}));

    m_view->makeCurrent();
    const std::shared_ptr<CTextureManager> textures = c->GetTextureManager();
    ASSERT_NE(textures, nullptr);
    ASSERT_NE(textures->LoadTexture(CMOXTString("TARGET"), 1, 1, 3, true, 8, 8, 0, false), nullptr);
    QTreeWidgetItem target(TreePanel::eTexture);
    target.setText(0, QStringLiteral("TARGET"));
    target.setData(0, Qt::UserRole, QStringLiteral("TARGET"));
    EXPECT_TRUE(c->CheckTexViewer(&target));
    EXPECT_FALSE(c->CheckLumaforge(&target));
    EXPECT_EQ(offered(&target), (QStringList{"Open in Texture Viewer", "Open in Lumaforge (off)"}));

    QTreeWidgetItem unknown(TreePanel::eTexture);
    unknown.setText(0, QStringLiteral("nowhere.png"));
    unknown.setData(0, Qt::UserRole, QStringLiteral("nowhere.png"));
    EXPECT_FALSE(c->CheckTexViewer(&unknown));
    EXPECT_FALSE(c->CheckLumaforge(&unknown));
    m_kiv->addTopLevelItem(new QTreeWidgetItem(unknown));
    m_kiv->setCurrentItem(m_kiv->topLevelItem(m_kiv->topLevelItemCount() - 1));
    ASSERT_TRUE(QMetaObject::invokeMethod(c, "OnOpenTextureViewer"));
    EXPECT_TRUE(m_window->findChildren<TextureViewerDialog*>().isEmpty());
}

// The tool gets the texture's path as its one argument, exactly as it is: UTF-8 names, and
// names a shell would take apart, arrive unchanged.
TEST_F(WindowTexturesTest, TheTextureToolReceivesExactlyTheTexturePath)
{
    OpenTexturedTeapot();
    KalmirController* c = Controller();
    const QString tool = MakeRecordingTool(QString::fromUtf8("\xD0\xB8\xD0\xBD\xD1\x81\xD1\x82 tools/Lumaforge GUI"));
    Data()->SetPathTexToolGUI(tool.toUtf8().toStdString());

    m_kiv->setCurrentItem(m_row);
    ASSERT_TRUE(QMetaObject::invokeMethod(c, "OnOpenLumaforge"));
    EXPECT_EQ(ToolArguments(), QStringList{m_texturePath});

    // A relative path is taken in the KIV folder; an absolute one as it is.
    const QString hostile = QString::fromUtf8(c_hostile);
    c->OpenInLumaforge(hostile);
    EXPECT_EQ(ToolArguments(), QStringList{m_folder + QDir::separator() + hostile});
    const QString absolute = home() + QStringLiteral("/-r ") + hostile;
    c->OpenInLumaforge(absolute);
    EXPECT_EQ(ToolArguments(), QStringList{absolute});
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("pwned2")));

    // A double click on the row starts the tool the same way.
    ASSERT_NO_FATAL_FAILURE(DoubleClickRow(m_kiv, m_row));
    EXPECT_EQ(ToolArguments(), QStringList{m_texturePath});
}

// A scene opened through a folder that is a link and "..", its effect beside it naming a texture
// in its own folder: the texture tool is started on the path of the file the effect drew with, the
// one the kernel opens, and not on the same path tidied as text, which leads to another file.
TEST_F(WindowTexturesTest, TheTextureToolReceivesTheFileTheEffectDrewWith)
{
    const QString real = home() + QStringLiteral("/real/scenes");
    const QString tidied = home() + QStringLiteral("/work/scenes");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QDir().mkpath(tidied));
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/real/inner")));
    ASSERT_EQ(
        ::symlink("../real/inner", QFile::encodeName(home() + QStringLiteral("/work/link")).constData()), 0);
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 30));
    ASSERT_TRUE(image.save(real + QStringLiteral("/brick.png"), "PNG"));
    image.fill(QColor(20, 60, 220));
    ASSERT_TRUE(image.save(tidied + QStringLiteral("/brick.png"), "PNG"));
    const QString effect = real + QStringLiteral("/textured.jex");
    {
        QFile file(effect);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n"
                   "[TEXTURES]\n\tFILE tex brick.png LINEAR-LINEAR-NONE\n[/TEXTURES]\n"
                   "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
                   "\t\tattribute highp vec3 inVertex;\n\t\tuniform highp mat4 WVP;\n"
                   "\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
                   "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
                   "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
                   "\t\tuniform sampler2D Source;\n"
                   "\t\tvoid main() { gl_FragColor = texture2D(Source, vec2(0.5)); }\n"
                   "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                   "[EFFECT]\n\tNAME Textured\n\tATTRIBUTE inVertex POSITION\n"
                   "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tUNIFORM Source TEXTURE0\n\tTEXTURE 0 tex\n"
                   "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n");
    }
    {
        CScene builtIn("__teapot.kiv");
        builtIn.Load();
        builtIn.AddMaterial("Brick");
        builtIn.SetObjectMaterial(0, 0);
        builtIn.SetMaterialToUseEffectFile(0, effect.toStdString(), "Textured");
        builtIn.SaveKiv((real + QStringLiteral("/teapot.kiv")).toStdString());
    }
    const QString named = home() + QStringLiteral("/work/link/../scenes/teapot.kiv");
    OpenAndFindTextureRow(named, QStringLiteral("brick.png"));
    if (HasFatalFailure())
        return;
    KalmirController* c = Controller();

    const QString tool = MakeRecordingTool(QStringLiteral("tools/Lumaforge GUI"));
    Data()->SetPathTexToolGUI(tool.toUtf8().toStdString());
    m_kiv->setCurrentItem(m_row);
    ASSERT_TRUE(QMetaObject::invokeMethod(c, "OnOpenLumaforge"));
    const QStringList arguments = ToolArguments();
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_EQ(arguments[0].toStdString(), (home() + QStringLiteral("/real/scenes/brick.png")).toStdString());
    EXPECT_EQ(QImage(arguments[0]).pixelColor(0, 0).name().toStdString(),
              QColor(200, 40, 30).name().toStdString())
        << "the file the effect drew with";
}

// Not installed: the tool is looked for beside the program, then the user is asked; Cancel
// starts nothing, a chosen tool is kept for the next time.
TEST_F(WindowTexturesTest, AMissingTextureToolIsAskedFor)
{
    OpenTexturedTeapot();
    KalmirController* c = Controller();
    const QString tool = MakeRecordingTool(QStringLiteral("apps/LumaforgeGUI"));

    QString title, text;
    auto box = [&title, &text](QMessageBox::StandardButton button)
    {
        return [&title, &text, button](QWidget* w)
        {
            auto* b = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(b, nullptr);
            title = b->windowTitle();
            text = b->text();
            EXPECT_EQ(b->icon(), QMessageBox::Critical);
            EXPECT_EQ(b->parentWidget(), nullptr);
            b->button(button)->click();
        };
    };
    whenModal(box(QMessageBox::Cancel));
    c->OpenInLumaforge(m_texturePath);
    stopModalWatchers();
    EXPECT_EQ(title, QStringLiteral("Image viewer not found!"));
    EXPECT_EQ(text,
              QStringLiteral("Cannot find image viewer to display the texture.\n\nPlease select the location "
                             "of your image viewer, e.g. Lumaforge."));
    EXPECT_TRUE(Data()->GetPathTexToolGUI().empty());
    EXPECT_FALSE(QFileInfo::exists(ToolRecord()));

    // OK, then a file dialog that is cancelled: nothing either, and the folder is kept.
    const QString folder = QDir::currentPath();
    QString caption;
    whenModals({box(QMessageBox::Ok), [&caption](QWidget* w)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    ASSERT_NE(dialog, nullptr);
                    caption = dialog->windowTitle();
                    dialog->reject();
                }});
    c->OpenInLumaforge(m_texturePath);
    stopModalWatchers();
    EXPECT_EQ(caption, QStringLiteral("Select location of Lumaforge"));
    EXPECT_TRUE(Data()->GetPathTexToolGUI().empty());
    EXPECT_EQ(QDir::currentPath(), folder);

    whenModals(
        {box(QMessageBox::Ok), [&tool](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), tool); }});
    c->OpenInLumaforge(m_texturePath);
    stopModalWatchers();
    EXPECT_EQ(QString::fromStdString(Data()->GetPathTexToolGUI()), tool);
    EXPECT_EQ(ToolArguments(), QStringList{m_texturePath});
    EXPECT_EQ(QDir::currentPath(), folder);

    // The next start asks nothing.
    c->OpenInLumaforge(m_texturePath);
    EXPECT_EQ(ToolArguments(), QStringList{m_texturePath});

    // A stored tool that cannot start starts nothing; it is said (window_texture_tool.cpp
    // reads what), and the box goes with its OK.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner);
    c->OpenInLumaforge(m_texturePath);
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                                c_waitBoundMs));
    auto* said = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    EXPECT_EQ(said->windowTitle(), QStringLiteral("Texture Tool Not Started"));
    said->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(QFileInfo::exists(ToolRecord()));
}
} // namespace
