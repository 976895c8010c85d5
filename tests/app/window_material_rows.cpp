// The Task List's rows about a material in the real main window under Xvfb: a material renamed in
// Material Properties is named by its new name in the same rows, in their places, with nothing
// loaded again; a rename cancelled names it as before.

#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "engine/COutputController.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <cstring>

namespace
{
// Effect "Lit" asks for normals, which the written scene's meshes lack.
const char c_effect[] =
    "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION test\n\tCOPYRIGHT test\n[/HEADER]\n"
    "[TEXTURES]\n[/TEXTURES]\n"
    "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
    "\t\tattribute highp vec3 inNormal;\n\t\tuniform highp mat4 WVP;\n\t\tvarying mediump vec3 n;\n"
    "\t\tvoid main() { n = inNormal; gl_Position = WVP * vec4(inVertex, 1.0); }\n"
    "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
    "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n\t\tvarying mediump vec3 n;\n"
    "\t\tvoid main() { gl_FragColor = vec4(n, 1.0); }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[EFFECT]\n\tNAME Lit\n\tATTRIBUTE inVertex POSITION\n\tATTRIBUTE inNormal NORMAL\n"
    "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";

const char c_otherRow[] = "A row no load of the effects says";

void Rename(char*& text, const char* to)
{
    std::free(text);
    text = strdup(to);
}

class WindowMaterialRowsTest : public MainWindowFixture
{
protected:
    WindowMaterialRowsTest() : MainWindowFixture(QSize(1200, 900)) {}

    void TearDown() override
    {
        stopModalWatchers();
        CloseSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    // Two mesh nodes: the first drawn with "Plain" (effect Lit), the second with "Other" (no
    // effect file); written, opened and drawn, and a row of another step said below the effects'.
    void OpenScene()
    {
        m_jex = makeFile(QStringLiteral("scenes/lit.jex"), QByteArray(c_effect));
        scenefixture::SceneRecord record(2, 2, 0, 1, 1);
        SKIVScene& scene = record.scene;
        Rename(scene.materials[0].name, "Plain");
        Rename(scene.materials[0].effectFile, "lit.jex");
        Rename(scene.materials[0].effectName, "Lit");
        Rename(scene.materials[1].name, "Other");
        scene.nodes[0].materialIndex = 0;
        scene.nodes[1].materialIndex = 1;
        const QString kiv = home() + QStringLiteral("/scenes/two.kiv");
        ASSERT_TRUE(record.Write(kiv.toStdString()));
        CScenePanel* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, view));
        KalmirController::GetController()->GetOutputController()->TaskListAddItem(CMOXTString(c_otherRow),
                                                                                  TaskListType::eWarning);
    }

    // Material Properties of "Plain" with name typed in its name field, the edit finished as the
    // field loses the focus; then closed with button. The rows shown before the dialog closes go
    // to typed.
    void RenameInDialog(const QString& name, QDialogButtonBox::StandardButton button, QStringList& typed)
    {
        bool ran = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<MaterialPropertiesDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("txtName"));
                ASSERT_NE(field, nullptr);
                ASSERT_NO_FATAL_FAILURE(FocusIn(field));
                field->selectAll();
                QTest::keyClicks(field, name);
                QTest::keyClick(field, Qt::Key_Tab);
                typed = TaskListRows(m_window.get());
                ran = true;
                dialog->findChild<QDialogButtonBox*>()->button(button)->click();
            });
        KalmirController::GetController()->OpenMaterialPropertiesDialog(0, false);
        stopModalWatchers();
        ASSERT_TRUE(ran);
    }

    QString m_jex;
};

// The rows as they were, but each that named the material `from` naming it `to`.
QStringList Named(QStringList rows, const QString& from, const QString& to)
{
    for (QString& row : rows)
        row.replace(QLatin1Char('\'') + from + QLatin1Char('\''), QLatin1Char('\'') + to + QLatin1Char('\''));
    return rows;
}

std::string Lines(const QStringList& rows)
{
    return rows.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowMaterialRowsTest, ARenamedMaterialIsNamedByItsNewNameInItsRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenScene());
    const QStringList opened = TaskListRows(m_window.get());
    ASSERT_TRUE(opened.contains(QStringLiteral("Material 'Plain' using effect file '") + m_jex +
                                QStringLiteral("' ... failed.")))
        << Lines(opened);
    ASSERT_TRUE(opened.contains(
        QStringLiteral("Error: Mesh 'Object0' does not contain Normals, material 'Plain' requires them.")))
        << Lines(opened);
    ASSERT_EQ(opened.last(), QStringLiteral("Warning: ") + QLatin1String(c_otherRow));
    // A load after this would find the effect asking no more for normals and say so: the
    // rename loads nothing.
    makeFile(QStringLiteral("scenes/lit.jex"),
             QByteArray(c_effect).replace("\tATTRIBUTE inNormal NORMAL\n", ""));

    const struct
    {
        const char* name;
        QDialogButtonBox::StandardButton button;
        const char* after; // the material's name once the dialog closed
    } cases[] = {
        {"Plain2", QDialogButtonBox::Ok, "Plain2"},
        {"Plain3", QDialogButtonBox::Cancel, "Plain2"},
        {"Plain", QDialogButtonBox::Ok, "Plain"},
    };
    QString name = QStringLiteral("Plain");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QStringList typed;
        ASSERT_NO_FATAL_FAILURE(RenameInDialog(QString::fromLatin1(c.name), c.button, typed));
        EXPECT_EQ(Lines(typed), Lines(Named(opened, QStringLiteral("Plain"), QString::fromLatin1(c.name))));
        name = QString::fromLatin1(c.after);
        EXPECT_EQ(KalmirController::GetController()->GetScene()->GetMaterialName(0), c.after);
        EXPECT_EQ(Lines(TaskListRows(m_window.get())), Lines(Named(opened, QStringLiteral("Plain"), name)));
    }
}
} // namespace
