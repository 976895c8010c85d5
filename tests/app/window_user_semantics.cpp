// A user semantic added to a material in the real main window under Xvfb, its value set in the
// value editor the KIV Explorer opens: every command that loads the effects again but keeps the
// scene keeps the semantic, with its row under the material, its value in the drawn pixels and
// no "unknown" row in the Task List. Reload KIV reads the scene from its file, where user
// semantics are not kept: they go.

#include "ViewPixels.h"
#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/AddSemanticDialog.h"
#include "dialogs/EditSemanticDialog.h"
#include "engine/CScene.h"
#include "gui_common/RecentFiles.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CTaskList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Effect "Glow" draws the object with its MYFLOAT value in red; "Plain" draws it green.
const char c_effects[] =
    "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION test\n\tCOPYRIGHT test\n[/HEADER]\n"
    "[TEXTURES]\n[/TEXTURES]\n"
    "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
    "\t\tuniform highp mat4 WVP;\n\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
    "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
    "[FRAGMENTSHADER]\n\tNAME Grey\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
    "\t\tuniform float Strength;\n"
    "\t\tvoid main() { gl_FragColor = vec4(Strength, 0.25, 0.5, 1.0); }\n"
    "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[FRAGMENTSHADER]\n\tNAME Green\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
    "\t\tvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[EFFECT]\n\tNAME Glow\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
    "\tUNIFORM Strength MYFLOAT\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER Grey\n[/EFFECT]\n"
    "[EFFECT]\n\tNAME Plain\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
    "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Green\n[/EFFECT]\n";

// The colour of 0.75, and that of a uniform left at zero.
const QRgb c_valued = qRgb(191, 64, 128);
const QRgb c_zero = qRgb(0, 64, 128);
const char c_unknown[] = "Semantic unknown to application: MYFLOAT";

class WindowUserSemanticsTest : public KivExplorerWindowFixture
{
protected:
    WindowUserSemanticsTest() : KivExplorerWindowFixture(QSize(1200, 900)) {}

    void TearDown() override
    {
        stopModalWatchers();
        CloseSceneUnsaved();
        QDir().rmdir(StoreFile());
        KivExplorerWindowFixture::TearDown();
    }

    // The teapot with two materials of one effect file: "Spare" (the first effect given, Plain
    // unless said otherwise) on nothing, then "Glowing" (Glow) on the teapot; saved, opened and drawn.
    void OpenTeapot(const char* spareEffect = "Plain")
    {
        const QString jex = makeFile(QStringLiteral("scenes/glow.jex"), QByteArray(c_effects));
        m_kivPath = home() + QStringLiteral("/scenes/glow.kiv");
        {
            CScene builtIn("__teapot.kiv");
            builtIn.Load();
            builtIn.AddMaterial("Spare");
            builtIn.AddMaterial("Glowing");
            builtIn.SetMaterialToUseEffectFile(0, jex.toStdString(), spareEffect);
            builtIn.SetMaterialToUseEffectFile(1, jex.toStdString(), "Glow");
            builtIn.SetObjectMaterial(0, 1);
            builtIn.SaveKiv(m_kivPath.toStdString());
        }
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
    }

    // The KIV Explorer's row of the material named name; null when there is none.
    QTreeWidgetItem* MaterialRow(const QString& name) const
    {
        for (QTreeWidgetItemIterator it(m_kiv); *it; ++it)
            if ((*it)->type() == TreePanel::eMaterial && (*it)->text(0) == name)
                return *it;
        return nullptr;
    }

    // The user semantics' rows under the material's row: each row's text and the first line
    // of its tooltip, one row a line.
    std::string UniformRows(const QString& material) const
    {
        QStringList rows;
        QTreeWidgetItem* row = MaterialRow(material);
        if (!row)
            return "no row of " + material.toStdString();
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item)
        {
            for (int i = 0; i < item->childCount(); ++i)
            {
                QTreeWidgetItem* child = item->child(i);
                const QString tip = child->toolTip(0).section(QLatin1Char('\n'), 0, 0);
                if (child->type() == TreePanel::eUniformData &&
                    tip.startsWith(QStringLiteral("User Semantic")))
                    rows << child->text(0) + QStringLiteral(" | ") + tip + QLatin1Char('\n');
                walk(child);
            }
        };
        walk(row);
        return rows.join(QString()).toStdString();
    }

    // The Task List's rows that name MYFLOAT as unknown.
    int UnknownRows() const
    {
        const auto* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
        if (!list)
            return -1;
        int n = 0;
        for (const TaskListItem& item : list->Items())
            n += item.description.contains(QLatin1String(c_unknown)) ? 1 : 0;
        return n;
    }

    QStringList ShownRows() const { return TaskListRows(m_window.get()); }
    static std::string Lines(const QStringList& rows) { return rows.join(QLatin1Char('\n')).toStdString(); }

    // The settings' store, whose name a folder can take so that no save can replace it.
    QString StoreFile() const
    {
        return home() + QStringLiteral("/.moxconfig/Corvanta Technologies/com.talvora.MOXKalmir.plist");
    }

    // Has the Task List say two things no load of the effects says: the effect file of
    // Glowing double-clicked while it is away for a moment, and the recent files list that
    // cannot be saved. Returns the two rows as the list shows them.
    QStringList SayOtherRows()
    {
        const QString jex = home() + QStringLiteral("/scenes/glow.jex");
        QTreeWidgetItem* row = FindRow(MaterialRow(QStringLiteral("Glowing")), TreePanel::eJexFile);
        if (!row)
            return {QStringLiteral("no effect-file row")};
        QFile::rename(jex, jex + QStringLiteral(".away"));
        m_kiv->scrollToItem(row);
        m_kiv->setCurrentItem(row);
        QTest::mouseDClick(m_kiv->viewport(), Qt::LeftButton, Qt::NoModifier, m_kiv->visualItemRect(row).center());
        QFile::rename(jex + QStringLiteral(".away"), jex);

        // A save that succeeds first: a failure is said once until a save succeeds again.
        RecentFiles* recent = KalmirController::GetController()->GetRecentFiles();
        QDir().mkpath(QFileInfo(StoreFile()).path());
        recent->addFile(makeFile(QStringLiteral("scenes/one.kiv")));
        QFile::remove(StoreFile());
        QDir().mkdir(StoreFile());
        recent->addFile(makeFile(QStringLiteral("scenes/two.kiv")));
        return {QStringLiteral("Error: Can't open file: ") + jex + QStringLiteral("."),
                QStringLiteral("Warning: The recent files list could not be saved to \"") + StoreFile() +
                    QStringLiteral("\": Is a directory")};
    }

    // The row of the semantic ("Strength") under the material's row; null when there is none.
    QTreeWidgetItem* SemanticRow(const QString& material) const
    {
        QTreeWidgetItem* row = nullptr;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item)
        {
            for (int i = 0; item && i < item->childCount() && !row; ++i)
            {
                QTreeWidgetItem* child = item->child(i);
                if (child->type() == TreePanel::eUniformData && child->text(0) == QStringLiteral("Strength"))
                    row = child;
                walk(child);
            }
        };
        walk(MaterialRow(material));
        return row;
    }

    // The Delete key on the row of the semantic under the material.
    void DeleteSemantic(const QString& material)
    {
        QTreeWidgetItem* row = SemanticRow(material);
        ASSERT_NE(row, nullptr) << "no row of the semantic under " << material.toStdString();
        m_kiv->setCurrentItem(row);
        QTest::keyClick(m_kiv, Qt::Key_Delete);
    }

    // "Add User Semantic" on the material's effect file, as its right-click menu offers it:
    // a Float named MYFLOAT, or the name given.
    void AddSemantic(unsigned material, const char* name = "MYFLOAT")
    {
        AddUserSemantic(material, name, QStringLiteral("Float"));
    }

    // Double-clicks the semantic's row under the material and sets its value in the editor.
    void SetValue(const QString& material, double value)
    {
        QTreeWidgetItem* row = SemanticRow(material);
        ASSERT_NE(row, nullptr) << "no row of the semantic under " << material.toStdString();
        InDialogOfRow<EditSemanticDialog>(
            row,
            [&](EditSemanticDialog& dialog)
            {
                const auto editors = dialog.findChildren<QDoubleSpinBox*>();
                ASSERT_EQ(editors.size(), 1);
                editors[0]->setValue(value);
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                EXPECT_FALSE(dialog.isVisible()) << "OK closes the editor";
            });
    }

    // The view's next frame, as it is on screen.
    QImage Frame() { return ViewFrame(); }

    QString m_kivPath;
};

TEST_F(WindowUserSemanticsTest, EveryReloadThatKeepsTheSceneKeepsTheSemanticAndItsValue)
{
    ASSERT_NO_FATAL_FAILURE(OpenTeapot());
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& ui = m_window->Form();
    CScene* scene = c->GetScene();
    const int teapot = PixelsNear(Frame(), c_zero);
    ASSERT_GT(teapot, 1000) << "without a value the uniform is zero";
    ASSERT_EQ(UnknownRows(), 1) << "the effect names a semantic nobody added yet";

    ASSERT_NO_FATAL_FAILURE(AddSemantic(1));
    const std::string rows = "Strength | User Semantic: MYFLOAT [float]\n";
    ASSERT_EQ(UniformRows(QStringLiteral("Glowing")), rows);
    ASSERT_NO_FATAL_FAILURE(SetValue(QStringLiteral("Glowing"), 0.75));
    ASSERT_GT(PixelsNear(Frame(), c_valued), teapot / 2) << "the value is drawn";
    EXPECT_FALSE(scene->GetModified()) << "a user semantic is no change to the scene";

    const struct
    {
        const char* name;
        std::function<void()> road;
    } roads[] = {
        {"Apply Shaders", [&] { ui.actionApply_Shaders->trigger(); }},
        {"Anti-Alias on", [&] { ui.actionAnti_Alias->trigger(); }},
        {"Anti-Alias off", [&] { ui.actionAnti_Alias->trigger(); }},
        {"Floating Scene", [&] { ui.actionFloating_Scene->trigger(); }},
        {"Tabbed", [&] { ui.actionTabbed->trigger(); }},
        {"Delete Material of the material before it",
         [&]
         {
             SelectMaterialRow(m_window.get(), 0);
             ui.actionDelete_Material->trigger();
         }},
        {"Apply Shaders after the material moved up", [&] { ui.actionApply_Shaders->trigger(); }},
    };
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.name);
        r.road();
        ASSERT_EQ(scene, c->GetScene());
        EXPECT_EQ(UniformRows(QStringLiteral("Glowing")), rows);
        EXPECT_EQ(UnknownRows(), 0);
        const QImage frame = Frame();
        EXPECT_GT(PixelsNear(frame, c_valued), teapot / 2) << "the value is drawn";
        EXPECT_LT(PixelsNear(frame, c_zero), teapot / 10) << "not the uniform at zero";
    }
    EXPECT_EQ(scene->NumberOfMaterials(), 1);
    ASSERT_NE(scene->GetClientData(0, 73), nullptr);
    EXPECT_FLOAT_EQ(scene->GetClientData(0, 73)->values[0].f, 0.75f);

    // The value edited again after the reloads reaches the picture as before.
    ASSERT_NO_FATAL_FAILURE(SetValue(QStringLiteral("Glowing"), 0.25));
    EXPECT_GT(PixelsNear(Frame(), qRgb(64, 64, 128)), teapot / 2);

    // Deleted with the Delete key on its row, it stays deleted through the next reload.
    ASSERT_NO_FATAL_FAILURE(DeleteSemantic(QStringLiteral("Glowing")));
    EXPECT_EQ(UniformRows(QStringLiteral("Glowing")), "");
    ui.actionApply_Shaders->trigger();
    EXPECT_EQ(UniformRows(QStringLiteral("Glowing")), "");
    EXPECT_EQ(UnknownRows(), 1);
    EXPECT_GT(PixelsNear(Frame(), c_zero), teapot / 2);
    EXPECT_EQ(scene->GetClientData(0, 73), nullptr);
}

TEST_F(WindowUserSemanticsTest, TheyAreNoChangeToTheSceneAndReloadKivReadsItWithoutThem)
{
    ASSERT_NO_FATAL_FAILURE(OpenTeapot());
    KalmirController* c = KalmirController::GetController();
    const int teapot = PixelsNear(Frame(), c_zero);
    ASSERT_GT(teapot, 1000);
    ASSERT_NO_FATAL_FAILURE(AddSemantic(1));
    ASSERT_NO_FATAL_FAILURE(SetValue(QStringLiteral("Glowing"), 0.75));
    ASSERT_GT(PixelsNear(Frame(), c_valued), teapot / 2);

    // No change to the scene: Save KIV leaves its file alone, and it reloads without a question.
    const QByteArray written = Bytes(m_kivPath);
    ASSERT_FALSE(written.isEmpty());
    m_window->Form().actionSave_KIV->trigger();
    EXPECT_EQ(Bytes(m_kivPath), written);
    {
        const CNextMessageBoxAnswer discard(QMessageBox::Discard);
        m_window->Form().actionReload_KIV->trigger();
        EXPECT_FALSE(discard.Seen().shown) << discard.Seen().text.toStdString();
    }
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_EQ(UniformRows(QStringLiteral("Glowing")), "");
    EXPECT_EQ(UnknownRows(), 1);
    EXPECT_GT(PixelsNear(Frame(), c_zero), teapot / 2);
    EXPECT_EQ(c->GetScene()->GetClientData(1, 73), nullptr);
}

// The Task List's "unknown" row of a material's effect goes as the semantic is added to that
// material, not at the next reload, and comes back when it is deleted; the other material's row,
// whose effect still does not know the name, stays throughout.
TEST_F(WindowUserSemanticsTest, AddingTheSemanticTakesAwayItsUnknownRowAndDeletingItBringsItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenTeapot("Glow"));
    ASSERT_EQ(UnknownRows(), 2) << "both materials' effects bind MYFLOAT";
    ASSERT_NO_FATAL_FAILURE(AddSemantic(1));
    EXPECT_EQ(UnknownRows(), 1) << "Glowing knows MYFLOAT now; Spare does not";
    ASSERT_NO_FATAL_FAILURE(AddSemantic(0));
    EXPECT_EQ(UnknownRows(), 0);

    // Deleted with the Delete key on Glowing's row: its effect binds the name, unknown again.
    ASSERT_NO_FATAL_FAILURE(DeleteSemantic(QStringLiteral("Glowing")));
    EXPECT_EQ(UniformRows(QStringLiteral("Glowing")), "");
    EXPECT_EQ(UnknownRows(), 1);
    // As Apply Shaders gives it.
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(UnknownRows(), 1);
}

// Adding or deleting a semantic changes only the "unknown" rows naming it of the material it is
// added to: what the user's other steps had the Task List say stays, in its place and order.
TEST_F(WindowUserSemanticsTest, AddingOrDeletingASemanticKeepsEveryOtherRowInItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(OpenTeapot("Glow"));
    const QStringList opened = ShownRows();
    const QStringList others = SayOtherRows();
    const QStringList all = opened + others;
    ASSERT_EQ(Lines(ShownRows()), Lines(all));
    // Spare's effect is listed first, then Glowing's.
    const QString unknown = QStringLiteral("Warning: ") + QLatin1String(c_unknown);
    const int spare = all.indexOf(unknown);
    const int glowing = all.indexOf(unknown, spare + 1);
    ASSERT_GE(spare, 0);
    ASSERT_GT(glowing, spare);
    const auto without = [&all](std::vector<int> gone)
    {
        QStringList rows;
        for (int i = 0; i < all.size(); ++i)
            if (std::find(gone.begin(), gone.end(), i) == gone.end())
                rows << all[i];
        return rows;
    };

    ASSERT_NO_FATAL_FAILURE(AddSemantic(1));
    EXPECT_EQ(Lines(ShownRows()), Lines(without({glowing})));
    ASSERT_NO_FATAL_FAILURE(AddSemantic(0));
    EXPECT_EQ(Lines(ShownRows()), Lines(without({spare, glowing})));
    ASSERT_NO_FATAL_FAILURE(DeleteSemantic(QStringLiteral("Glowing")));
    EXPECT_EQ(Lines(ShownRows()), Lines(without({spare})));
    ASSERT_NO_FATAL_FAILURE(DeleteSemantic(QStringLiteral("Spare")));
    EXPECT_EQ(Lines(ShownRows()), Lines(all));
}

// A step that loads the effects again says anew what loading says, as Apply Shaders then gives
// it too, and keeps what no load says, once, below it.
TEST_F(WindowUserSemanticsTest, ReloadingTheEffectsKeepsTheRowsNoLoadSays)
{
    ASSERT_NO_FATAL_FAILURE(OpenTeapot("Glow"));
    const QStringList others = SayOtherRows();
    const QStringList before = ShownRows();
    ASSERT_EQ(Lines(before.mid(before.size() - 2)), Lines(others));
    const Ui_MainWindow& ui = m_window->Form();
    const struct
    {
        const char* name;
        std::function<void()> road;
        bool same; // the effects' rows as they were
    } roads[] = {
        {"Apply Shaders", [&] { ui.actionApply_Shaders->trigger(); }, true},
        {"Anti-Alias", [&] { ui.actionAnti_Alias->trigger(); }, true},
        {"Delete Material",
         [&]
         {
             SelectMaterialRow(m_window.get(), 0);
             ui.actionDelete_Material->trigger();
         },
         false},
    };
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.name);
        r.road();
        const QStringList rows = ShownRows();
        EXPECT_EQ(Lines(rows.mid(rows.size() - 2)), Lines(others));
        EXPECT_EQ(rows.count(others[0]) + rows.count(others[1]), 2);
        if (r.same)
        {
            EXPECT_EQ(Lines(rows), Lines(before));
        }
        else
        {
            EXPECT_LT(rows.size(), before.size());
        }
        ui.actionApply_Shaders->trigger();
        EXPECT_EQ(Lines(ShownRows()), Lines(rows));
    }
}

// Delete Material when the material after the deleted one has the same effect: the reload keeps
// one of the two loaded effects for the material that moved up, and what it shows and draws must
// be that material's semantics, not those of the one deleted.
TEST_F(WindowUserSemanticsTest, DeletingAMaterialTakesItsSemanticsWithItWhenTheNextSharesItsEffect)
{
    const struct
    {
        const char* name;
        bool spareAdds;                       // Spare, deleted, adds MYFLOAT at 0.75
        std::vector<const char*> glowingAdds; // the semantics Glowing adds, in order; MYFLOAT at 0.25
        std::string rows;                     // Glowing's rows after the deletion
        QRgb drawn;                           // the teapot's colour after it
    } cases[] = {
        {"only the material moving up holds one", false, {"MYFLOAT"},
         "Strength | User Semantic: MYFLOAT [float]\n", qRgb(64, 64, 128)},
        {"only the deleted material holds one", true, {}, "", c_zero},
        {"both hold MYFLOAT, under other ids", true, {"SPARE", "MYFLOAT"},
         "Strength | User Semantic: MYFLOAT [float]\n", qRgb(64, 64, 128)},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(OpenTeapot("Glow"));
        KalmirController* c = KalmirController::GetController();
        const int teapot = PixelsNear(Frame(), c_zero);
        ASSERT_GT(teapot, 1000);
        if (k.spareAdds)
        {
            ASSERT_NO_FATAL_FAILURE(AddSemantic(0));
            ASSERT_NO_FATAL_FAILURE(SetValue(QStringLiteral("Spare"), 0.75));
        }
        for (const char* name : k.glowingAdds)
            ASSERT_NO_FATAL_FAILURE(AddSemantic(1, name));
        if (!k.glowingAdds.empty())
        {
            ASSERT_NO_FATAL_FAILURE(SetValue(QStringLiteral("Glowing"), 0.25));
        }

        SelectMaterialRow(m_window.get(), 0);
        m_window->Form().actionDelete_Material->trigger();
        ASSERT_EQ(c->GetScene()->NumberOfMaterials(), 1);
        for (const char* step : {"Delete Material", "Apply Shaders"})
        {
            SCOPED_TRACE(step);
            EXPECT_EQ(UniformRows(QStringLiteral("Glowing")), k.rows);
            EXPECT_GT(PixelsNear(Frame(), k.drawn), teapot / 2);
            m_window->Form().actionApply_Shaders->trigger();
        }
        c->GetScene()->RestoreModified(false);
        c->CloseCurrentKiv();
    }
}
} // namespace
