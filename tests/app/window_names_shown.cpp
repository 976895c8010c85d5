// What the window shows and opens for the names an effect holds, in the real main window under
// Xvfb: the KIV Explorer's shader and texture rows, their icons and double-clicks, and KIV Info's
// Resources lead from the effect file's folder, whatever folder is current and wherever the
// scene was saved; a file of the same name beside the scene (which the load may draw with) is
// never shown or opened in its place.

#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/KivInfoDialog.h"
#include "panels/CContainerTreePanel.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStringList>
#include <QTreeWidgetItem>

#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace
{
constexpr int c_pathRole = Qt::UserRole + 1;

// An effect whose vertex shader is a file named without a folder and whose fragment shader draws
// its one texture, named without a folder too.
QByteArray Effect(const char* texture)
{
    return QByteArray("[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n[TEXTURES]\n\tFILE tex ") + texture +
           " LINEAR-LINEAR-NONE\n[/TEXTURES]\n"
           "[VERTEXSHADER]\n\tNAME VS\n\tFILE shade.vert\n[/VERTEXSHADER]\n"
           "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
           "\t\tuniform sampler2D Source;\n"
           "\t\tvoid main() { gl_FragColor = texture2D(Source, vec2(0.5)); }\n"
           "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
           "[EFFECT]\n\tNAME Lit\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tUNIFORM Source TEXTURE0\n\tTEXTURE 0 tex\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}

QByteArray Vertex(const char* note)
{
    return QByteArray("// ") + note +
           "\nattribute highp vec3 inVertex;\nuniform highp mat4 WVP;\n"
           "void main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n";
}

// Texts as gtest prints them.
std::string S(const QString& text)
{
    return text.toStdString();
}

std::string S(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

const QColor c_lime(0, 255, 0);
const QColor c_magenta(255, 0, 255);

class WindowNamesShownTest : public TextureToolWindowFixture
{
protected:
    void SetUp() override
    {
        TextureToolWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        Data()->SetPathTexToolGUI(MakeRecordingTool(QStringLiteral("tools/tool")).toUtf8().toStdString());
    }

    void TearDown() override
    {
        if (m_window)
            CloseTabsAndSceneUnsaved();
        TextureToolWindowFixture::TearDown();
    }

    static void WriteImage(const QString& path, const QColor& colour)
    {
        QImage image(16, 8, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    // The scene scenes/teapot.kiv whose material uses the effect lit.jex in effectFolder (a path
    // from home), with its vertex shader and its lime texture beside it; beside the scene lie a
    // shader and a magenta texture of the same names, which the load may take.
    void WriteScene(const QString& effectFolder)
    {
        const QString effect = home() + QLatin1Char('/') + effectFolder;
        ASSERT_TRUE(QDir().mkpath(effect));
        ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/scenes")));
        m_jex = makeFile(effectFolder + QStringLiteral("/lit.jex"), Effect("brick.png"));
        m_vert = makeFile(effectFolder + QStringLiteral("/shade.vert"), Vertex("the effect's"));
        m_texture = effect + QStringLiteral("/brick.png");
        ASSERT_NO_FATAL_FAILURE(WriteImage(m_texture, c_lime));
        makeFile(QStringLiteral("scenes/shade.vert"), Vertex("the scene's"));
        ASSERT_NO_FATAL_FAILURE(WriteImage(home() + QStringLiteral("/scenes/brick.png"), c_magenta));
        m_kivPath = home() + QStringLiteral("/scenes/teapot.kiv");
        SaveTeapotWithEffect(m_kivPath, "Lit", m_jex, "Lit");
    }

    // The explorer's first row of that kind under the materials, as the tree shows it now.
    QTreeWidgetItem* Row(int kind)
    {
        m_kiv->OnUpdate(TreePanel::eMaterial);
        return FindRow(m_kiv->MaterialsItem(), kind);
    }

    // The file the editor shows after a double-click on the row of that kind.
    QString OpenedInEditor(int kind)
    {
        QTreeWidgetItem* row = Row(kind);
        if (!row)
            return QStringLiteral("(no row)");
        DoubleClickRow(m_kiv, row);
        const CShaderEditPanel* panel = m_window->ShaderEditor()->CurrentEditPanel();
        return panel ? panel->GetFileName() : QStringLiteral("(no tab)");
    }

    // The arguments the texture tool received after start, once it has run.
    QStringList ToolArgumentsAfter(const std::function<void()>& start)
    {
        start();
        return RecordedToolArguments().value_or(QStringList{QStringLiteral("(the tool did not run)")});
    }

    // The colour of the texture row's icon, as the tree draws it.
    QString IconColour()
    {
        QTreeWidgetItem* row = Row(TreePanel::eTexture);
        if (!row)
            return QStringLiteral("(no row)");
        const QImage icon = row->icon(0).pixmap(QSize(16, 16)).toImage();
        return icon.isNull() ? QStringLiteral("(no icon)") : icon.pixelColor(0, 0).name();
    }

    QString m_jex;
    QString m_vert;
    QString m_texture;
    QString m_kivPath;
};

// The effect in a folder below the scene's and in one beside it, the scene opened by its path and
// through a linked folder: every row, icon, double-click and KIV Info line leads to the effect's
// own files, with the program's current folder the scene's, "/", and after Save KIV As elsewhere.
TEST_F(WindowNamesShownTest, TheRowsAndKivInfoLeadFromTheEffectsFolder)
{
    const struct
    {
        const char* name;
        const char* effectFolder; ///< from home
        const char* opened;       ///< the scene's path from home, as the user gives it
    } cases[] = {
        {"the effect in fx/", "scenes/fx", "scenes/teapot.kiv"},
        {"the effect in ../common/", "common", "scenes/teapot.kiv"},
        {"the effect in fx/, the scene through a linked folder", "scenes/fx", "linked/teapot.kiv"},
    };
    ASSERT_EQ(::symlink("scenes", QFile::encodeName(home() + QStringLiteral("/linked")).constData()), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(WriteScene(QString::fromLatin1(c.effectFolder)));
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(home() + QLatin1Char('/') + QLatin1String(c.opened), m_view));
        const QStringList opened = TaskListRows(m_window.get());
        ASSERT_TRUE(opened.join(QString()).contains(QStringLiteral("Material 'Lit' using effect file")))
            << opened.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(opened.join(QString()).contains(QStringLiteral("failed")))
            << opened.join(QLatin1Char('\n')).toStdString();

        // The files as the scene reaches them: through the link where it was opened by one.
        const QString effectFolder = QFileInfo(KalmirController::GetController()->GetScene()
                                                   ->GetMaterialEffectFileName(0)
                                                   .c_str())
                                         .path();
        ASSERT_TRUE(QFileInfo(effectFolder).canonicalFilePath() == QFileInfo(m_jex).canonicalPath());
        const QString jex = effectFolder + QStringLiteral("/lit.jex");
        const QString vert = effectFolder + QStringLiteral("/shade.vert");
        const QString texture = effectFolder + QStringLiteral("/brick.png");

        const struct
        {
            const char* name;
            std::function<void()> step;
        } steps[] = {
            {"as opened", [] {}},
            {"with the current folder /", [] { QDir::setCurrent(QStringLiteral("/")); }},
            {"after Save KIV As into another folder",
             [this]
             {
                 ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/elsewhere/deeper")));
                 ASSERT_TRUE(KalmirController::GetController()->SaveKiv(
                     (home() + QStringLiteral("/elsewhere/deeper/copy.kiv")).toStdString()));
             }},
        };
        for (const auto& s : steps)
        {
            SCOPED_TRACE(s.name);
            ASSERT_NO_FATAL_FAILURE(s.step());
            QTreeWidgetItem* shader = Row(TreePanel::eVertexShaderFile);
            ASSERT_NE(shader, nullptr);
            EXPECT_EQ(S(shader->text(0)), "shade.vert");
            EXPECT_EQ(S(shader->data(0, c_pathRole).toString()), S(vert));
            QTreeWidgetItem* image = Row(TreePanel::eTexture);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(S(image->text(0)), "brick.png");
            EXPECT_EQ(S(image->data(0, c_pathRole).toString()), S(texture));
            EXPECT_EQ(S(IconColour()), S(c_lime.name()));

            EXPECT_EQ(S(OpenedInEditor(TreePanel::eVertexShaderFile)), S(vert));
            EXPECT_EQ(S(OpenedInEditor(TreePanel::eJexFile)), S(jex));
            // A double-click and the texture menu's "Open in Lumaforge" start the tool on one file.
            EXPECT_EQ(S(ToolArgumentsAfter([&] { DoubleClickRow(m_kiv, Row(TreePanel::eTexture)); })),
                      S(texture));
            EXPECT_EQ(S(ToolArgumentsAfter(
                          [&]
                          {
                              m_kiv->setCurrentItem(Row(TreePanel::eTexture));
                              QMetaObject::invokeMethod(KalmirController::GetController(), "OnOpenLumaforge");
                          })),
                      S(texture));
            const QStringList resources = KivInfoResources();
            EXPECT_EQ(S(resources), S(QStringList{QDir::toNativeSeparators(jex), QDir::toNativeSeparators(vert),
                                                  QDir::toNativeSeparators(texture)}));
            for (const QString& file : resources)
                EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        }
        m_window->ShaderEditor()->OnCloseAllTabs(false);
        CloseSceneUnsaved();
        QDir::setCurrent(m_startDir);
    }
}

// An effect in fx/ naming a texture the program has built in, with the file written beside the
// effect (as Add Material's library effects do): KIV Info lists that file, which holds the
// texture the teapot is drawn with, and no file in the scene's folder.
TEST_F(WindowNamesShownTest, KivInfoListsTheTextureFileBesideTheEffect)
{
    const char* const builtIn = "kalmir_basemap.mox";
    const void* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile(builtIn, &data, &size));
    const QByteArray bytes(static_cast<const char*>(data), int(size));
    const QString jex = makeFile(QStringLiteral("scenes/fx/bt.jex"), Effect(builtIn));
    const QString vert = makeFile(QStringLiteral("scenes/fx/shade.vert"), Vertex("the effect's"));
    const QString texture = makeFile(QStringLiteral("scenes/fx/kalmir_basemap.mox"), bytes);
    // The load before its mend reads the shader from the scene's folder.
    makeFile(QStringLiteral("scenes/shade.vert"), Vertex("the scene's"));
    const QString kiv = home() + QStringLiteral("/scenes/teapot.kiv");
    SaveTeapotWithEffect(kiv, "Lit", jex, "Lit");
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, m_view));
    ASSERT_FALSE(TaskListRows(m_window.get()).join(QString()).contains(QStringLiteral("failed")));

    const QStringList resources = KivInfoResources();
    EXPECT_EQ(S(resources), S(QStringList{QDir::toNativeSeparators(jex), QDir::toNativeSeparators(vert),
                                          QDir::toNativeSeparators(texture)}));
    for (const QString& file : resources)
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    EXPECT_EQ(Bytes(texture), bytes) << "the listed file holds the texture drawn";
}
} // namespace
