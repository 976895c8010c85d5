// The Task List's "Can't open file" rows in the real main window under Xvfb: a double-click in
// the KIV Explorer on a file that is missing says so once, however often it is clicked, in its
// place among the other rows; the row goes when the program next reads the file (Apply Shaders
// loading the effect, or a double-click that opens it in the editor) and stays while the file
// is still missing.

#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "panels/CContainerTreePanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QStringList>
#include <QTreeWidgetItem>

#include <functional>
#include <string>

namespace
{
// One effect whose vertex shader is a file of its own beside it, named relatively.
const char c_effects[] =
    "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION test\n\tCOPYRIGHT test\n[/HEADER]\n"
    "[TEXTURES]\n[/TEXTURES]\n"
    "[VERTEXSHADER]\n\tNAME VS\n\tFILE shade.vert\n[/VERTEXSHADER]\n"
    "[FRAGMENTSHADER]\n\tNAME Green\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
    "\t\tvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[EFFECT]\n\tNAME Plain\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
    "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Green\n[/EFFECT]\n";
const char c_vertex[] = "attribute highp vec3 inVertex;\nuniform highp mat4 WVP;\n"
                        "void main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n";

class WindowOpenRowsTest : public KivExplorerWindowFixture
{
protected:
    WindowOpenRowsTest() : KivExplorerWindowFixture(QSize(1200, 900)) {}

    void TearDown() override
    {
        CloseTabsAndSceneUnsaved();
        KivExplorerWindowFixture::TearDown();
    }

    // The teapot with material "Lit" of the effect, opened and drawn.
    void OpenScene()
    {
        m_jex = makeFile(QStringLiteral("scenes/shade.jex"), QByteArray(c_effects));
        m_vert = makeFile(QStringLiteral("scenes/shade.vert"), QByteArray(c_vertex));
        const QString kiv = home() + QStringLiteral("/scenes/shade.kiv");
        SaveTeapotWithEffect(kiv, "Lit", m_jex, "Plain");
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, m_view));
        // Each by the path the explorer tried: the effect file's, and the shader file's from the
        // effect's folder.
        m_cantJex = QStringLiteral("Error: Can't open file: ") + m_jex + QStringLiteral(".");
        m_cantVert = QStringLiteral("Error: Can't open file: ") + m_vert + QStringLiteral(".");
    }

    // The explorer's row of that kind under the material, as the tree shows it now.
    QTreeWidgetItem* Row(int kind)
    {
        m_kiv->OnUpdate(TreePanel::eMaterial);
        return FindRow(m_kiv->MaterialsItem(), kind);
    }

    void DoubleClick(int kind)
    {
        QTreeWidgetItem* row = Row(kind);
        ASSERT_NE(row, nullptr) << "no row of kind " << kind;
        ASSERT_NO_FATAL_FAILURE(DoubleClickRow(m_kiv, row));
    }

    // Moves the file away, or back from away.
    static void Away(const QString& file)
    {
        ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    }
    static void Back(const QString& file)
    {
        ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
    }

    // The file moved away, or back, then the row of that kind double-clicked.
    void AwayThenClick(const QString& file, int kind)
    {
        ASSERT_NO_FATAL_FAILURE(Away(file));
        DoubleClick(kind);
    }
    void BackThenClick(const QString& file, int kind)
    {
        ASSERT_NO_FATAL_FAILURE(Back(file));
        DoubleClick(kind);
    }

    static std::string Lines(const QStringList& rows) { return rows.join(QLatin1Char('\n')).toStdString(); }

    QString m_jex;
    QString m_vert;
    QString m_cantJex;  ///< the row of the effect file that cannot be opened
    QString m_cantVert; ///< the row of the shader file that cannot be opened
};

TEST_F(WindowOpenRowsTest, AFileThatCannotBeOpenedIsSaidOnceUntilItIsReadAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenScene());
    const QString& jex = m_jex;
    const QString& vert = m_vert;
    const QString& cantJex = m_cantJex;
    const QString& cantVert = m_cantVert;
    const QStringList opened = TaskListRows(m_window.get());
    ASSERT_TRUE(opened.join(QString()).contains(QStringLiteral("Material 'Lit' using effect file")))
        << Lines(opened);
    ASSERT_FALSE(opened.join(QString()).contains(QStringLiteral("failed"))) << Lines(opened);
    ASSERT_NE(Row(TreePanel::eVertexShaderFile), nullptr);

    QAction* apply = m_window->Form().actionApply_Shaders;
    CShaderEditor* editor = m_window->ShaderEditor();
    ASSERT_NE(editor, nullptr);

    const int jexRow = TreePanel::eJexFile;
    const int vertRow = TreePanel::eVertexShaderFile;
    const struct
    {
        const char* name;
        std::function<void()> step;
        QStringList rows;
    } steps[] = {
        {"the shader file gone, double-clicked twice",
         [&]
         {
             AwayThenClick(vert, vertRow);
             DoubleClick(vertRow);
         },
         opened + QStringList{cantVert}},
        {"the effect file gone too, double-clicked twice",
         [&]
         {
             AwayThenClick(jex, jexRow);
             DoubleClick(jexRow);
         },
         opened + QStringList{cantVert, cantJex}},
        {"the shader file again: said in its own place", [&] { DoubleClick(vertRow); },
         opened + QStringList{cantVert, cantJex}},
        {"both back, Apply Shaders reads them",
         [&]
         {
             Back(vert);
             Back(jex);
             apply->trigger();
         },
         opened},
        {"the effect file gone, double-clicked", [&] { AwayThenClick(jex, jexRow); },
         opened + QStringList{cantJex}},
        {"back, a double-click opens it in the editor", [&] { BackThenClick(jex, jexRow); }, opened},
        {"gone while its tab is open, double-clicked", [&] { AwayThenClick(jex, jexRow); },
         opened + QStringList{cantJex}},
        {"back, a double-click shows its tab", [&] { BackThenClick(jex, jexRow); }, opened},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        ASSERT_NO_FATAL_FAILURE(s.step());
        EXPECT_EQ(Lines(TaskListRows(m_window.get())), Lines(s.rows));
    }
    EXPECT_EQ(editor->TabCount(), 1) << "one tab of the effect file";
}

// Apply Shaders while the files are still missing reads neither: their rows stay, once each,
// below what the failed load says.
TEST_F(WindowOpenRowsTest, TheRowStaysWhileTheFileIsStillMissing)
{
    ASSERT_NO_FATAL_FAILURE(OpenScene());
    ASSERT_NO_FATAL_FAILURE(AwayThenClick(m_vert, TreePanel::eVertexShaderFile));
    ASSERT_NO_FATAL_FAILURE(AwayThenClick(m_jex, TreePanel::eJexFile));
    for (int reload = 0; reload < 2; ++reload)
    {
        m_window->Form().actionApply_Shaders->trigger();
        const QStringList rows = TaskListRows(m_window.get());
        EXPECT_EQ(Lines(rows.mid(rows.size() - 2)), Lines({m_cantVert, m_cantJex})) << Lines(rows);
        EXPECT_EQ(rows.count(m_cantVert) + rows.count(m_cantJex), 2) << Lines(rows);
        EXPECT_TRUE(rows.join(QString()).contains(QStringLiteral("failed"))) << Lines(rows);
    }
    ASSERT_NO_FATAL_FAILURE(Back(m_vert));
    ASSERT_NO_FATAL_FAILURE(Back(m_jex));
}
} // namespace
