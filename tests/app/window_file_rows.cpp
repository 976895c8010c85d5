// The Task List's rows in the real main window under Xvfb hold of the files they name. A
// library effect added to the teapot with its textures says nothing of mip levels its textures
// hold, while a texture of one level under a mipmapping filter is still warned of. "Failed to
// get effects for" said by Material Properties of a broken effect file goes at the next read of
// the mended file (Apply Shaders, or the dialog opened again), and stays, once, while the file
// is still broken. A material Add Material gives to the teapot is checked against the teapot.

#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/AddMaterialDialog.h"
#include "dialogs/MaterialPropertiesDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTreeWidget>
#include <QtEndian>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Effect "Plain": position only, a flat colour.
const char c_effect[] =
    "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION test\n\tCOPYRIGHT test\n[/HEADER]\n"
    "[TEXTURES]\n[/TEXTURES]\n"
    "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
    "\t\tuniform highp mat4 WVP;\n\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
    "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
    "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
    "\t\tvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[EFFECT]\n\tNAME Plain\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
    "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";

// Effect "Sampled": three textures, each under a mipmapping filter, all sampled.
const char c_sampled[] =
    "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION test\n\tCOPYRIGHT test\n[/HEADER]\n"
    "[TEXTURES]\n\tFILE one one.mox LINEAR-LINEAR-LINEAR\n\tFILE three three.mox LINEAR-LINEAR-LINEAR\n"
    "\tFILE flat flat.png LINEAR-LINEAR-NEAREST\n[/TEXTURES]\n"
    "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
    "\t\tuniform highp mat4 WVP;\n\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
    "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
    "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
    "\t\tuniform sampler2D a;\n\t\tuniform sampler2D b;\n\t\tuniform sampler2D c;\n"
    "\t\tvoid main() { gl_FragColor = texture2D(a, vec2(0.5)) + texture2D(b, vec2(0.5))"
    " + texture2D(c, vec2(0.5)); }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[EFFECT]\n\tNAME Sampled\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
    "\tTEXTURE 0 one\n\tTEXTURE 1 three\n\tTEXTURE 2 flat\n\tUNIFORM a TEXTURE0\n\tUNIFORM b TEXTURE1\n"
    "\tUNIFORM c TEXTURE2\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";

// A legacy MOX texture of 4 x 4 RGBA pixels with `below` levels under the top one, every level
// in the file.
QByteArray MoxTexture(uint32_t below)
{
    uint32_t pixels = 0;
    for (uint32_t level = 0, side = 4; level <= below; ++level, side = side > 1 ? side / 2 : 1)
        pixels += side * side;
    const uint32_t words[13] = {52,   4,      4,        below,       0x12,       pixels * 4, 32,
                                0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 0x21584F4D, 1};
    QByteArray bytes;
    for (uint32_t word : words)
    {
        const uint32_t little = qToLittleEndian(word);
        bytes.append(reinterpret_cast<const char*>(&little), 4);
    }
    bytes.append(QByteArray(int(pixels * 4), '\x7f'));
    return bytes;
}

std::string Lines(const QStringList& rows)
{
    return rows.join(QLatin1Char('\n')).toStdString();
}

// The rows that say a texture has no mip levels.
QStringList MipRows(const QStringList& rows)
{
    return rows.filter(QStringLiteral("contains no mip levels"));
}

class WindowFileRowsTest : public KivExplorerWindowFixture
{
protected:
    WindowFileRowsTest() : KivExplorerWindowFixture(QSize(1200, 900)) {}

    void TearDown() override
    {
        stopModalWatchers();
        CloseTabsAndSceneUnsaved();
        KivExplorerWindowFixture::TearDown();
    }

    // The teapot with material "Lit" of the effect file written at scenes/<name>, opened and
    // drawn.
    void OpenScene(const char* name, const QByteArray& effect, const char* effectName)
    {
        m_jex = makeFile(QStringLiteral("scenes/") + QLatin1String(name), effect);
        const QString kiv = home() + QStringLiteral("/scenes/teapot.kiv");
        SaveTeapotWithEffect(kiv, "Lit", m_jex, effectName);
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, m_view));
    }

    // The rows once the window has run what a step left it and drawn again, the scene in front.
    QStringList RowsDrawn()
    {
        m_window->Tabs()->setCurrentIndex(0);
        DrawOneFrame(KalmirController::GetController()->GetMainScenePanel());
        return TaskListRows(m_window.get());
    }

    // The library's entries as the Add Material dialog lists them: category > label.
    QStringList LibraryEntries()
    {
        QStringList entries;
        whenModal(
            [&](QWidget* w)
            {
                auto* d = qobject_cast<AddMaterialDialog*>(w);
                ASSERT_NE(d, nullptr);
                QTreeWidget* tree = d->findChild<QTreeWidget*>(QStringLiteral("treeLibrary"));
                for (QTreeWidgetItemIterator it(tree); *it; ++it)
                    if ((*it)->data(0, Qt::UserRole).isValid())
                        entries << Entry(*it);
                d->reject();
            });
        m_window->Form().actionAdd_Material->trigger();
        stopModalWatchers();
        return entries;
    }

    static QString Entry(const QTreeWidgetItem* row)
    {
        return row->parent() ? row->parent()->text(0) + QStringLiteral(" > ") + row->text(0) : row->text(0);
    }

    // Add Material: the library's entry, with its textures, into file, given to the teapot.
    void AddLibraryMaterial(const QString& name, const QString& entry, const QString& file)
    {
        bool added = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* d = qobject_cast<AddMaterialDialog*>(w);
                ASSERT_NE(d, nullptr);
                d->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(name);
                d->findChild<QRadioButton*>(QStringLiteral("rdoFromLibrary"))->click();
                QTreeWidget* tree = d->findChild<QTreeWidget*>(QStringLiteral("treeLibrary"));
                for (QTreeWidgetItemIterator it(tree); *it; ++it)
                    if ((*it)->data(0, Qt::UserRole).isValid() && Entry(*it) == entry)
                        tree->setCurrentItem(*it);
                d->findChild<QLineEdit*>(QStringLiteral("txtFileWorking"))->setText(file);
                EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("chkCreateTextures"))->isChecked());
                d->findChild<QComboBox*>(QStringLiteral("cmbMesh"))->setCurrentIndex(1);
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                added = !d->isVisible();
                if (d->isVisible())
                    d->reject();
            });
        m_window->Form().actionAdd_Material->trigger();
        stopModalWatchers();
        ASSERT_TRUE(added);
    }

    // Material Properties of the first material opened by a double-click on its row in the KIV
    // Explorer; the rows shown while it is open go to shown, then it is cancelled.
    void OpenMaterialDialog(QStringList& shown)
    {
        m_kiv->OnUpdate(TreePanel::eMaterial);
        QTreeWidgetItem* row = FindRow(m_kiv->MaterialsItem(), TreePanel::eMaterial);
        ASSERT_NO_FATAL_FAILURE(InDialogOfRow<MaterialPropertiesDialog>(
            row, [&](MaterialPropertiesDialog&) { shown = TaskListRows(m_window.get()); }));
    }

    QString m_jex;
};

// Every library effect, each with its textures in a folder of its own, drawn on the teapot: the
// library's textures hold their levels, so no row says they have none.
TEST_F(WindowFileRowsTest, LibraryTexturesAreNotSaidToLackMipLevels)
{
    ASSERT_NO_FATAL_FAILURE(OpenScene("plain.jex", QByteArray(c_effect), "Plain"));
    const QStringList entries = LibraryEntries();
    for (const char* textured :
         {"Basic Effect > Basic Texturing", "Texture Effect > Bumpmap", "Texture Effect > Fresnel Reflection",
          "Misc Effect > Refraction", "Texture Effect > Iridescence"})
        ASSERT_TRUE(entries.contains(QLatin1String(textured))) << Lines(entries);

    int n = 0;
    for (const QString& entry : entries)
    {
        SCOPED_TRACE(entry.toStdString());
        const QString material = QStringLiteral("Library%1").arg(++n);
        const QString file = home() + QStringLiteral("/library%1/effect.jex").arg(n);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_NO_FATAL_FAILURE(AddLibraryMaterial(material, entry, file));
        const QString said = QStringLiteral("Material '") + material + QStringLiteral("' using effect file");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TaskListRows(m_window.get()).filter(said).isEmpty(); }));
        const QStringList rows = RowsDrawn();
        EXPECT_EQ(Lines(MipRows(rows)), "") << Lines(rows);
    }
}

// Add Material's load checks the material against the mesh it is given, and the material the
// mesh had before against none: each material's rows say what holds of it after the add.
TEST_F(WindowFileRowsTest, AnAddedMaterialIsCheckedAgainstTheMeshItIsGiven)
{
    ASSERT_NO_FATAL_FAILURE(OpenScene("plain.jex", QByteArray(c_effect), "Plain"));
    const auto lacks = [](const char* data, const char* material)
    {
        return QStringLiteral("Error: Mesh 'Teapot' does not contain ") + QLatin1String(data) +
               QStringLiteral(", material '") + QLatin1String(material) + QStringLiteral("' requires them.");
    };
    // The rows of the material's load: its checks' errors and how it ended.
    const auto said = [](const QStringList& rows, const char* material)
    {
        QStringList of;
        for (const QString& row : rows)
            if (row.contains(QLatin1Char('\'') + QLatin1String(material) + QLatin1Char('\'')) &&
                !row.startsWith(QStringLiteral("Warning")))
                of << (row.startsWith(QStringLiteral("Material"))
                           ? row.mid(row.lastIndexOf(QStringLiteral("... ")))
                           : row);
        return of;
    };
    const struct
    {
        const char* material;
        const char* entry;
        QStringList skinned; // what the rows say of "Skinned" then
        QStringList added;   // and of the material added
    } steps[] = {
        {"Skinned",
         "Skinned Effect > Basic Lighting",
         {lacks("Bone Indices", "Skinned"), lacks("Bone Weights", "Skinned"), QStringLiteral("... failed.")},
         {lacks("Bone Indices", "Skinned"), lacks("Bone Weights", "Skinned"), QStringLiteral("... failed.")}},
        {"Lighting",
         "Basic Effect > Basic Lighting",
         {QStringLiteral("... passed.")},
         {QStringLiteral("... passed.")}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.material);
        const QString file =
            home() + QLatin1Char('/') + QLatin1String(step.material) + QStringLiteral("/effect.jex");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_NO_FATAL_FAILURE(
            AddLibraryMaterial(QLatin1String(step.material), QLatin1String(step.entry), file));
        const QStringList rows = RowsDrawn();
        EXPECT_EQ(Lines(said(rows, "Skinned")), Lines(step.skinned)) << Lines(rows);
        EXPECT_EQ(Lines(said(rows, step.material)), Lines(step.added)) << Lines(rows);
    }
}

// A texture of one level, a legacy file with levels, and an image (which is one level), each
// under a mipmapping filter: only the two of one level are warned of.
TEST_F(WindowFileRowsTest, ATextureOfOneLevelUnderAMipmappingFilterIsWarnedOf)
{
    makeFile(QStringLiteral("scenes/one.mox"), MoxTexture(0));
    makeFile(QStringLiteral("scenes/three.mox"), MoxTexture(2));
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/scenes")));
    ASSERT_TRUE(image.save(home() + QStringLiteral("/scenes/flat.png"), "PNG"));
    ASSERT_NO_FATAL_FAILURE(OpenScene("sampled.jex", QByteArray(c_sampled), "Sampled"));
    const QStringList rows = RowsDrawn();
    ASSERT_FALSE(rows.filter(QStringLiteral("Material 'Lit' using effect file")).isEmpty()) << Lines(rows);
    const auto warning = [](const char* texture)
    {
        return QStringLiteral("Warning: Mipmapping is enabled for texture \"") + QLatin1String(texture) +
               QStringLiteral("\" but texture contains no mip levels!");
    };
    EXPECT_EQ(Lines(MipRows(rows)), Lines({warning("one.mox"), warning("flat.png")})) << Lines(rows);
}

// An effect file broken on disk, its material's dialog opened (which cannot read its effects),
// then mended: the next read takes the row away, and while it stays broken it is said once.
TEST_F(WindowFileRowsTest, AFailedReadOfAnEffectFileIsSaidUntilTheFileIsReadAgain)
{
    const QByteArray good(c_effect);
    // The last line gone, as a slip of the editor leaves it.
    const QByteArray broken = good.left(good.lastIndexOf("[/EFFECT]"));
    ASSERT_NO_FATAL_FAILURE(OpenScene("lit.jex", good, "Plain"));
    QAction* apply = m_window->Form().actionApply_Shaders;
    apply->trigger();
    const QStringList clean = RowsDrawn();
    ASSERT_FALSE(clean.filter(QStringLiteral("' ... passed.")).isEmpty()) << Lines(clean);
    const QString failed = QStringLiteral("Error: Failed to get effects for lit.jex");

    const struct
    {
        const char* name;
        std::function<void()> mend; // after the file is broken and the dialog opened
        QStringList rows;           // the rows then, beside those of the dialog's read
    } cases[] = {
        {"mended, Apply Shaders",
         [&]
         {
             makeFile(QStringLiteral("scenes/lit.jex"), good);
             apply->trigger();
         },
         clean},
        {"mended, the dialog opened again",
         [&]
         {
             makeFile(QStringLiteral("scenes/lit.jex"), good);
             QStringList shown;
             ASSERT_NO_FATAL_FAILURE(OpenMaterialDialog(shown));
             EXPECT_EQ(Lines(shown), Lines(clean)) << "the dialog's read took the row away";
         },
         clean},
        {"still broken, the dialog opened again",
         [&]
         {
             QStringList shown;
             ASSERT_NO_FATAL_FAILURE(OpenMaterialDialog(shown));
         },
         clean + QStringList{failed}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        makeFile(QStringLiteral("scenes/lit.jex"), broken);
        QStringList shown;
        ASSERT_NO_FATAL_FAILURE(OpenMaterialDialog(shown));
        EXPECT_EQ(Lines(shown), Lines(clean + QStringList{failed}));
        ASSERT_NO_FATAL_FAILURE(c.mend());
        EXPECT_EQ(Lines(RowsDrawn()), Lines(c.rows));
        // The next case starts from a mended file, read.
        makeFile(QStringLiteral("scenes/lit.jex"), good);
        apply->trigger();
        ASSERT_EQ(Lines(RowsDrawn()), Lines(clean));
    }
}

// The material's effect file broken on disk, its dialog opened (which cannot read its effects):
// once the dialog gives the material the effects of another file, browsed, and closes, the row
// about the file the material left goes, saved or not; a file browsed that cannot be read is
// no row once the dialog is closed either. The row stays while the material uses the file.
TEST_F(WindowFileRowsTest, AFailedReadOfAFileTheMaterialNoLongerUsesGoesWithTheDialog)
{
    const QByteArray good(c_effect);
    const QByteArray broken = good.left(good.lastIndexOf("[/EFFECT]"));
    ASSERT_NO_FATAL_FAILURE(OpenScene("main.jex", good, "Plain"));
    QAction* apply = m_window->Form().actionApply_Shaders;
    apply->trigger();
    const QStringList clean = RowsDrawn();
    const QString other = makeFile(QStringLiteral("scenes/other.jex"), good);
    const QString bad = makeFile(QStringLiteral("scenes/bad.jex"), broken);
    const QString mainFailed = QStringLiteral("Error: Failed to get effects for main.jex");
    const QString badFailed = QStringLiteral("Error: Failed to get effects for bad.jex");

    const struct
    {
        const char* name;
        QStringList browsed; // in the dialog, in order
        bool ok;             // OK, else Cancel
        bool save;           // the scene saved after
        bool mainRowStays;   // the material still uses main.jex
    } cases[] = {
        {"another file, OK, saved", {other}, true, true, false},
        {"another file, OK", {other}, true, false, false},
        {"an unreadable file, then another, OK", {bad, other}, true, false, false},
        {"an unreadable file, Cancel", {bad}, false, false, true},
        {"another file, Cancel", {other}, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_jex = makeFile(QStringLiteral("scenes/main.jex"), broken);
        CScene* scene = KalmirController::GetController()->GetScene();
        ASSERT_NE(scene, nullptr);
        scene->SetMaterialToUseEffectFile(0, m_jex.toStdString(), "Plain");
        m_kiv->OnUpdate(TreePanel::eMaterial);
        QTreeWidgetItem* row = FindRow(m_kiv->MaterialsItem(), TreePanel::eMaterial);
        QStringList inDialog;
        ASSERT_NO_FATAL_FAILURE(InDialogOfRow<MaterialPropertiesDialog>(
            row,
            [&](MaterialPropertiesDialog& dialog)
            {
                inDialog = TaskListRows(m_window.get());
                for (const QString& file : c.browsed)
                {
                    // The file dialog gets the file; the box an unreadable file brings, OK.
                    QTimer answer;
                    answer.setInterval(10);
                    QObject::connect(&answer, &QTimer::timeout,
                                     [&]()
                                     {
                                         QWidget* w = QApplication::activeModalWidget();
                                         if (!w || !w->isVisible())
                                             return;
                                         if (auto* chooser = qobject_cast<QFileDialog*>(w))
                                             chooseFile(chooser, file);
                                         else if (auto* box = qobject_cast<QMessageBox*>(w))
                                             box->accept();
                                     });
                    answer.start();
                    dialog.findChild<QPushButton*>(QStringLiteral("btnBrowseEffectFile"))->click();
                    answer.stop();
                }
                if (c.ok)
                    dialog.accept();
                else
                    dialog.reject();
            }));
        EXPECT_TRUE(inDialog.contains(mainFailed)) << Lines(inDialog);
        if (c.save)
            m_window->Form().actionSave_KIV->trigger();
        const QStringList rows = RowsDrawn();
        EXPECT_EQ(rows.contains(mainFailed), c.mainRowStays) << Lines(rows);
        EXPECT_FALSE(rows.contains(badFailed)) << Lines(rows);
        // The next case starts from the scene's material on main.jex, mended.
        makeFile(QStringLiteral("scenes/main.jex"), good);
        KalmirController::GetController()->GetScene()->SetMaterialToUseEffectFile(0, m_jex.toStdString(), "Plain");
        apply->trigger();
        ASSERT_FALSE(RowsDrawn().contains(mainFailed));
    }
}
} // namespace

namespace
{
// Two materials: Lit on main.jex, broken, whose dialog said so; Other on other.jex. Other's
// dialog browses main.jex (it cannot be read) and is then left, by Cancel or by OK with
// other.jex browsed after: Lit still uses the broken file, so its row stays.
TEST_F(WindowFileRowsTest, AFailedReadOfAFileAnotherMaterialUsesStaysWhenADialogLeavesIt)
{
    const QByteArray good(c_effect);
    const QByteArray broken = good.left(good.lastIndexOf("[/EFFECT]"));
    ASSERT_NO_FATAL_FAILURE(OpenScene("main.jex", good, "Plain"));
    const QString other = makeFile(QStringLiteral("scenes/other.jex"), good);
    const QString mainFailed = QStringLiteral("Error: Failed to get effects for main.jex");
    CScene* scene = KalmirController::GetController()->GetScene();
    ASSERT_NE(scene, nullptr);
    scene->AddMaterial("Other");
    ASSERT_EQ(scene->NumberOfMaterials(), 2);
    scene->SetMaterialToUseEffectFile(1, other.toStdString(), "Plain");
    m_jex = makeFile(QStringLiteral("scenes/main.jex"), broken);

    // Runs the dialog of material with each of browsed chosen in turn, then OK or Cancel.
    const auto inDialog = [&](int material, const QStringList& browsed, bool ok)
    {
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<MaterialPropertiesDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                for (const QString& file : browsed)
                {
                    QTimer answer;
                    answer.setInterval(10);
                    QObject::connect(&answer, &QTimer::timeout,
                                     [&]()
                                     {
                                         QWidget* modal = QApplication::activeModalWidget();
                                         if (!modal || !modal->isVisible())
                                             return;
                                         if (auto* chooser = qobject_cast<QFileDialog*>(modal))
                                             chooseFile(chooser, file);
                                         else if (auto* box = qobject_cast<QMessageBox*>(modal))
                                             box->accept();
                                     });
                    answer.start();
                    dialog->findChild<QPushButton*>(QStringLiteral("btnBrowseEffectFile"))->click();
                    answer.stop();
                }
                if (ok)
                    dialog->accept();
                else
                    dialog->reject();
            });
        KalmirController::GetController()->OpenMaterialPropertiesDialog(material, false);
        stopModalWatchers();
    };

    const struct
    {
        const char* name;
        QStringList browsed;
        bool ok;
    } cases[] = {
        {"browsed, Cancel", {m_jex}, false},
        {"browsed, then another file, OK", {m_jex, other}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(inDialog(0, {}, false));
        ASSERT_TRUE(RowsDrawn().contains(mainFailed)) << Lines(RowsDrawn());
        ASSERT_NO_FATAL_FAILURE(inDialog(1, c.browsed, c.ok));
        const QStringList rows = RowsDrawn();
        EXPECT_TRUE(rows.contains(mainFailed)) << "Lit still uses the broken file\n" << Lines(rows);
        EXPECT_EQ(scene->GetMaterialEffectFileName(1), other.toStdString());
    }
}
} // namespace
