// The value editor of a user semantic in the real main window under Xvfb, opened from its row in
// the KIV Explorer, for every data type the add semantic dialog offers: the view draws each edit
// while the editor is open; every way of cancelling puts back the stored value's bytes, the
// row's text and tooltip and the drawn picture as they were; OK keeps the edit.

#include "ViewPixels.h"
#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "dialogs/AddSemanticDialog.h"
#include "dialogs/EditSemanticDialog.h"
#include "engine/CScene.h"
#include "engine/SGenericUniform.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"

#include "../dialogs/support/CancelWays.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstring>
#include <functional>
#include <string>

namespace
{
// A data type of the add semantic dialog, the uniform of that type, and the red it draws with:
// from the value's last component, so that the last editor of the grid shows in the picture.
struct SDataType
{
    const char* label;
    const char* glslType;
    const char* red;
    QRgb opened; // the colour of the value a new semantic starts with
};

const SDataType c_types[] = {
    {"2x2 Matrix (Float)", "mat2", "U[1][1]", qRgb(255, 64, 128)},
    {"3x3 Matrix (Float)", "mat3", "U[2][2]", qRgb(255, 64, 128)},
    {"4x4 Matrix (Float)", "mat4", "U[3][3]", qRgb(255, 64, 128)},
    {"Vec2 (Float)", "vec2", "U.y", qRgb(0, 64, 128)},
    {"Vec3 (Float)", "vec3", "U.z", qRgb(0, 64, 128)},
    {"Vec4 (Float)", "vec4", "U.w", qRgb(0, 64, 128)},
    {"Vec2 (Integer)", "ivec2", "float(U.y) * 0.5", qRgb(0, 64, 128)},
    {"Vec3 (Integer)", "ivec3", "float(U.z) * 0.5", qRgb(0, 64, 128)},
    {"Vec4 (Integer)", "ivec4", "float(U.w) * 0.5", qRgb(0, 64, 128)},
    {"Vec2 (Boolean)", "bvec2", "U.y ? 0.5 : 0.0", qRgb(0, 64, 128)},
    {"Vec3 (Boolean)", "bvec3", "U.z ? 0.5 : 0.0", qRgb(0, 64, 128)},
    {"Vec4 (Boolean)", "bvec4", "U.w ? 0.5 : 0.0", qRgb(0, 64, 128)},
    {"Float", "float", "U", qRgb(0, 64, 128)},
    {"Boolean", "bool", "U ? 0.5 : 0.0", qRgb(0, 64, 128)},
    {"Integer", "int", "float(U) * 0.5", qRgb(0, 64, 128)},
    {"RGB", "vec3", "U.b", qRgb(0, 64, 128)},
    {"RGBA", "vec4", "U.a", qRgb(0, 64, 128)},
};

// The colour of every editor set by EditEvery: floats 0.5, integers 1, booleans true.
const QRgb c_edited = qRgb(128, 64, 128);

// One effect "Valued" drawing the object with the type's uniform U, user semantic MYVALUE.
QByteArray Effects(const SDataType& type)
{
    return QByteArray("[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION test\n\tCOPYRIGHT test\n[/HEADER]\n"
                      "[TEXTURES]\n[/TEXTURES]\n"
                      "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
                      "\t\tuniform highp mat4 WVP;\n"
                      "\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
                      "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
                      "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
                      "\t\tuniform ") +
           type.glslType + " U;\n\t\tvoid main() { gl_FragColor = vec4(" + type.red +
           ", 0.25, 0.5, 1.0); }\n"
           "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
           "[EFFECT]\n\tNAME Valued\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tUNIFORM U MYVALUE\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}

// Sets every editor of the value editor: floats to 0.5, integers to 1, booleans to true.
void EditEvery(EditSemanticDialog& dialog)
{
    for (QDoubleSpinBox* box : dialog.findChildren<QDoubleSpinBox*>())
        box->setValue(0.5);
    for (QSpinBox* box : dialog.findChildren<QSpinBox*>())
        if (!qobject_cast<QDoubleSpinBox*>(box))
            box->setValue(1);
    for (QComboBox* box : dialog.findChildren<QComboBox*>())
        box->setCurrentIndex(1);
}

class WindowUserSemanticsCancelTest : public KivExplorerWindowFixture
{
protected:
    WindowUserSemanticsCancelTest() : KivExplorerWindowFixture(QSize(1000, 800)) {}

    void TearDown() override
    {
        stopModalWatchers();
        CloseSceneUnsaved();
        KivExplorerWindowFixture::TearDown();
    }

    // The teapot drawn with material 0 of the type's effect, saved, opened and drawn; then the
    // type's semantic added to it as its effect file's menu entry adds it.
    void OpenWithSemantic(const SDataType& type)
    {
        const QString jex = makeFile(QStringLiteral("scenes/valued.jex"), Effects(type));
        const QString kiv = home() + QStringLiteral("/scenes/valued.kiv");
        SaveTeapotWithEffect(kiv, "Valued", jex, "Valued");
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, m_view));
        ASSERT_NO_FATAL_FAILURE(AddUserSemantic(0, "MYVALUE", QString::fromLatin1(type.label)));
    }

    // The user semantic's row: its text and its whole tooltip, the value's text among it.
    std::string Row() const
    {
        for (QTreeWidgetItemIterator it(m_kiv); *it; ++it)
            if ((*it)->type() == TreePanel::eUniformData && (*it)->text(0) == QStringLiteral("U"))
                return ((*it)->text(0) + QStringLiteral(" | ") + (*it)->toolTip(0)).toStdString();
        return "no row";
    }

    // The stored value's bytes, or "none".
    std::string Stored() const
    {
        const SGenericUniform* value = KalmirController::GetController()->GetScene()->GetClientData(0, 73);
        return value ? std::string(reinterpret_cast<const char*>(value), sizeof *value) : "none";
    }

    // Double-clicks the semantic's row; in the value editor it opens, run is run.
    void InEditor(const std::function<void(EditSemanticDialog&)>& run)
    {
        QTreeWidgetItem* row = nullptr;
        for (QTreeWidgetItemIterator it(m_kiv); *it && !row; ++it)
            if ((*it)->type() == TreePanel::eUniformData && (*it)->text(0) == QStringLiteral("U"))
                row = *it;
        InDialogOfRow(row, run);
    }

    // The view's next frame, as it is on screen.
    QImage Frame() { return ViewFrame().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(WindowUserSemanticsCancelTest, EveryWayOfCancellingPutsBackTheValueTheRowAndThePicture)
{
    for (const SDataType& type : c_types)
    {
        SCOPED_TRACE(type.label);
        ASSERT_NO_FATAL_FAILURE(OpenWithSemantic(type));
        CScene* scene = KalmirController::GetController()->GetScene();
        const std::string row = Row();
        const std::string stored = Stored();
        ASSERT_NE(stored, "none");
        // OK without an edit writes nothing either. The first double-click on the row also
        // settles the explorer's width, and so the view's size, for the pictures compared below.
        InEditor([](EditSemanticDialog& d) { d.accept(); });
        ASSERT_EQ(Stored(), stored);
        ASSERT_EQ(Row(), row);
        const QImage opened = Frame();
        const int teapot = PixelsNear(opened, type.opened);
        ASSERT_GT(teapot, 1000) << "the starting value is drawn";

        for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        {
            SCOPED_TRACE(way.what);
            for (const bool edit : {true, false})
            {
                SCOPED_TRACE(edit ? "edited" : "not edited");
                int live = -1;
                InEditor(
                    [&](EditSemanticDialog& d)
                    {
                        if (edit)
                        {
                            EditEvery(d);
                            live = PixelsNear(Frame(), c_edited);
                        }
                        way.cancel(d);
                        EXPECT_EQ(d.result(), int(QDialog::Rejected));
                    });
                if (edit)
                {
                    EXPECT_GT(live, teapot / 2) << "the edit is drawn while the editor is open";
                }
                EXPECT_EQ(Stored(), stored);
                EXPECT_EQ(Row(), row);
                EXPECT_FALSE(scene->GetModified());
                const QImage frame = Frame();
                EXPECT_EQ(PixelsNear(frame, type.opened), teapot);
                EXPECT_TRUE(frame == opened) << "the picture as it was";
            }
        }

        // OK keeps the edit: in the scene, the row's value text and the picture.
        InEditor(
            [&](EditSemanticDialog& d)
            {
                EditEvery(d);
                d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                EXPECT_EQ(d.result(), int(QDialog::Accepted));
            });
        EXPECT_NE(Stored(), stored);
        EXPECT_NE(Row(), row);
        EXPECT_FALSE(scene->GetModified()) << "a user semantic is no change to the scene";
        EXPECT_GT(PixelsNear(Frame(), c_edited), teapot / 2);
        KalmirController::GetController()->CloseCurrentKiv();
    }
}
} // namespace
