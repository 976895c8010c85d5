// Scene changes that reload the effects, in the real main window under Xvfb, while a shader
// tab holds changes: Delete Material, another effect or effect file or a texture instead of
// the effect in the material properties dialog, and Add Material. Each saves the tabs first:
// when that save is cancelled or fails the scene stays exactly as it was (read back equal,
// not modified, nothing reloaded), the view draws what it drew, the trees and the dialog show
// the material as it is, the status line says why, and the tab keeps its text. Saved, the
// change is made and the effects follow the materials, one to one.

#include "ViewPixels.h"
#include "WindowTestSupport.h"
#include "WholeScene.h"
#include "support/JexPieces.h"

#include "../support/FileSizeLimit.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/AddMaterialDialog.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>
#include <string>

namespace
{
const std::string c_green = "0.0, 1.0, 0.0, 1.0", c_blue = "0.0, 0.0, 1.0, 1.0", c_red = "1.0, 0.0, 0.0, 1.0",
                  c_yellow = "1.0, 1.0, 0.0, 1.0";

// An effect file whose effect "Material" draws the object in colour and "Other" in other.
std::string EffectFile(const std::string& colour, const std::string& other)
{
    using namespace jexpieces;
    const auto effect = [](const char* name, const char* shader)
    {
        return std::string("[EFFECT]\n\tNAME ") + name +
               "\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
               "\tVERTEXSHADER VS\n\tFRAGMENTSHADER " +
               shader + "\n[/EFFECT]\n";
    };
    return std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + c_objectVertexShader +
           ConstantFragmentShader("Colour", colour) + ConstantFragmentShader("OtherColour", other) +
           effect("Material", "Colour") + effect("Other", "OtherColour");
}

// Kind of a material row of the explorer trees.
constexpr int c_materialRow = 1002;

enum EChange
{
    eDeleteMaterial,
    eAnotherEffect,
    eAnotherEffectFile,
    eTextureInsteadOfEffect,
    eAddMaterial,
};

enum EFault
{
    eCancelled, // the tab's file was changed outside; its question is answered Cancel
    eDiskFull,  // no question; the save fails and its error box is answered OK
    eSaved,     // the tab's file was changed outside; its question is answered Save
};

class WindowSceneChangesTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        stopModalWatchers();
        if (m_window->ShaderEditor())
            m_window->ShaderEditor()->OnCloseAllTabs(false);
        KalmirController* c = KalmirController::GetController();
        if (c->GetScene() && c->GetScene()->GetModified())
            c->GetScene()->RestoreModified(false);
        c->CloseCurrentKiv();
        MainWindowFixture::TearDown();
    }

    // The built-in teapot with two materials: "Gone" drawing green from gone.jex, then
    // "Glaze" drawing blue from glaze.jex, which the teapot uses; saved, opened and drawn.
    void OpenTwoMaterialTeapot()
    {
        m_gone = makeFile(QStringLiteral("scenes/gone.jex"), QByteArray::fromStdString(EffectFile(c_green, c_green)));
        m_glaze = makeFile(QStringLiteral("scenes/glaze.jex"), QByteArray::fromStdString(EffectFile(c_blue, c_yellow)));
        m_texture = home() + QStringLiteral("/scenes/plain.png");
        QImage white(8, 8, QImage::Format_RGB32);
        white.fill(Qt::white);
        ASSERT_TRUE(white.save(m_texture));
        const QString kiv = home() + QStringLiteral("/scenes/two.kiv");
        {
            CScene builtIn("__teapot.kiv");
            builtIn.Load();
            builtIn.AddMaterial("Gone");
            builtIn.AddMaterial("Glaze");
            builtIn.SetMaterialToUseEffectFile(0, m_gone.toStdString(), "Material");
            builtIn.SetMaterialToUseEffectFile(1, m_glaze.toStdString(), "Material");
            builtIn.SetObjectMaterial(0, 1);
            builtIn.SaveKiv(kiv.toStdString());
        }
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, m_view));
    }

    // The rows the KIV explorer shows for materials.
    int MaterialRows() const
    {
        const QDockWidget* dock = m_window->findChild<QDockWidget*>(QStringLiteral("KIV ExplorerDockWidget"));
        const QTreeWidget* tree = dock ? dock->findChild<QTreeWidget*>() : nullptr;
        if (!tree)
            return -1;
        int rows = 0;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
            rows += (*it)->type() == c_materialRow ? 1 : 0;
        return rows;
    }

    // Runs the change; answer answers the tabs' save question or error box. What the dialog
    // showed after the save is recorded in shown.
    void Change(EChange change, const std::function<void(QWidget*)>& answer, QStringList& shown)
    {
        KalmirController* c = KalmirController::GetController();
        const auto inMaterialDialog = [&](const std::function<void(MaterialPropertiesDialog*)>& edit)
        {
            whenModal(
                [&, edit](QWidget* w)
                {
                    auto* d = qobject_cast<MaterialPropertiesDialog*>(w);
                    ASSERT_NE(d, nullptr);
                    edit(d);
                    auto* effects = d->findChild<QComboBox*>(QStringLiteral("cmbEffectName"));
                    shown << d->findChild<QLineEdit*>(QStringLiteral("txtEffectFilename"))->text()
                          << effects->currentText()
                          << d->findChild<QLineEdit*>(QStringLiteral("txtTexture"))->text();
                    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                });
            c->OpenMaterialPropertiesDialog(1, false);
        };
        const auto choose = [](const QString& path)
        { return [path](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), path); }; };
        switch (change)
        {
        case eDeleteMaterial:
            ASSERT_NO_FATAL_FAILURE(SelectMaterialRow(m_window.get(), 0));
            whenModal(answer);
            m_window->Form().actionDelete_Material->trigger();
            break;
        case eAnotherEffect:
            inMaterialDialog(
                [&](MaterialPropertiesDialog* d)
                {
                    whenModal(answer);
                    d->findChild<QComboBox*>(QStringLiteral("cmbEffectName"))->setCurrentText(QStringLiteral("Other"));
                });
            break;
        case eAnotherEffectFile:
            inMaterialDialog(
                [&](MaterialPropertiesDialog* d)
                {
                    whenModals({choose(m_gone), answer});
                    d->findChild<QPushButton*>(QStringLiteral("btnBrowseEffectFile"))->click();
                });
            break;
        case eTextureInsteadOfEffect:
            inMaterialDialog(
                [&](MaterialPropertiesDialog* d)
                {
                    d->findChild<QRadioButton*>(QStringLiteral("rdoNoEffectFile"))->click();
                    whenModals({choose(m_texture), answer});
                    d->findChild<QPushButton*>(QStringLiteral("btnBrowseTexture"))->click();
                });
            break;
        case eAddMaterial:
            whenModal(
                [&](QWidget* w)
                {
                    auto* d = qobject_cast<AddMaterialDialog*>(w);
                    ASSERT_NE(d, nullptr);
                    d->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("Added"));
                    d->findChild<QRadioButton*>(QStringLiteral("rdoUseExisting"))->click();
                    d->findChild<QLineEdit*>(QStringLiteral("txtFileExisting"))->setText(m_gone);
                    d->findChild<QComboBox*>(QStringLiteral("cmbMesh"))->setCurrentIndex(1);
                    whenModal(answer);
                    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                    // Not added: the dialog is still open with its entries.
                    shown << (d->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"))
                          << d->findChild<QLineEdit*>(QStringLiteral("txtName"))->text();
                    if (d->isVisible())
                        d->reject();
                });
            m_window->Form().actionAdd_Material->trigger();
            break;
        }
    }

    // The scene as a whole; saving it elsewhere for that leaves the open file the open one.
    static dialogtest::SWholeScene Whole(CScene& scene)
    {
        KalmirController* c = KalmirController::GetController();
        const std::string kiv = c->GetKalmirData()->GetKivFilename();
        const dialogtest::SWholeScene whole = dialogtest::WholeScene(scene);
        c->GetKalmirData()->SetKivFilename(kiv, std::string());
        return whole;
    }

    CScenePanel* m_view = nullptr;
    QString m_gone, m_glaze, m_texture;
};

TEST_F(WindowSceneChangesTest, ATabNotSavedStopsTheChangeAndSavedTheEffectsFollowTheMaterials)
{
    // The tab's text draws as the file does, padded beyond the full disk's limit.
    const QByteArray tabText =
        QByteArray::fromStdString(EffectFile(c_blue, c_yellow)) + "\n// " + QByteArray(64 * 1024, 'n') + "\n";
    KalmirController* c = KalmirController::GetController();

    const struct
    {
        const char* name;
        EChange change;
        EFault fault;
        QRgb drawn;             // the teapot's colour after the change
        int materials;          // the scene's materials after it
        QStringList shown;      // what the dialog showed after the save
    } cases[] = {
        {"Delete Material, cancelled", eDeleteMaterial, eCancelled, qRgb(0, 0, 255), 2, {}},
        {"Delete Material, failed", eDeleteMaterial, eDiskFull, qRgb(0, 0, 255), 2, {}},
        {"Delete Material, saved", eDeleteMaterial, eSaved, qRgb(0, 0, 255), 1, {}},
        {"another effect, cancelled", eAnotherEffect, eCancelled, qRgb(0, 0, 255), 2,
         {"glaze.jex", "Material", ""}},
        {"another effect, failed", eAnotherEffect, eDiskFull, qRgb(0, 0, 255), 2, {"glaze.jex", "Material", ""}},
        {"another effect, saved", eAnotherEffect, eSaved, qRgb(255, 255, 0), 2, {"glaze.jex", "Other", ""}},
        {"another effect file, cancelled", eAnotherEffectFile, eCancelled, qRgb(0, 0, 255), 2,
         {"glaze.jex", "Material", ""}},
        {"another effect file, failed", eAnotherEffectFile, eDiskFull, qRgb(0, 0, 255), 2,
         {"glaze.jex", "Material", ""}},
        {"another effect file, saved", eAnotherEffectFile, eSaved, qRgb(0, 255, 0), 2, {"gone.jex", "Material", ""}},
        {"a texture instead of the effect, cancelled", eTextureInsteadOfEffect, eCancelled, qRgb(0, 0, 255), 2,
         {"glaze.jex", "Material", ""}},
        {"a texture instead of the effect, failed", eTextureInsteadOfEffect, eDiskFull, qRgb(0, 0, 255), 2,
         {"glaze.jex", "Material", ""}},
        {"a texture instead of the effect, saved", eTextureInsteadOfEffect, eSaved, 0, 2,
         {"glaze.jex", "Material", "plain.png"}},
        {"Add Material, cancelled", eAddMaterial, eCancelled, qRgb(0, 0, 255), 2, {"open", "Added"}},
        {"Add Material, failed", eAddMaterial, eDiskFull, qRgb(0, 0, 255), 2, {"open", "Added"}},
        {"Add Material, saved", eAddMaterial, eSaved, qRgb(0, 255, 0), 3, {"closed", "Added"}},
    };
    // A change that was not made leaves the scene as it was written: the next case runs on it.
    bool asWritten = false;
    int teapot = 0;
    const QString frame = home() + QStringLiteral("/frame.png");
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        if (!asWritten)
        {
            if (c->GetScene())
            {
                c->GetScene()->RestoreModified(false);
                ASSERT_TRUE(c->CloseCurrentKiv());
            }
            ASSERT_NO_FATAL_FAILURE(OpenTwoMaterialTeapot());
            // The teapot is drawn in a colour when half as many pixels have it as it covers
            // now; the axis helper's few lines have pure colours too.
            teapot = ColourPixels(m_view, frame, qRgb(0, 0, 255));
            ASSERT_GT(teapot, 1000);
        }
        else
        {
            // The file as the view draws it, whatever the case before wrote outside.
            QFile file(m_glaze);
            const QByteArray original = QByteArray::fromStdString(EffectFile(c_blue, c_yellow));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(original), original.size());
        }
        asWritten = k.fault != eSaved;
        CScene* scene = c->GetScene();
        ASSERT_NE(scene, nullptr);
        QImage drawn;
        const auto drawnIn = [&](QRgb colour) { return PixelsNear(drawn, colour) > teapot / 2; };
        ASSERT_EQ(m_view->GetEffectManager()->GetMaterialEffects().size(), 2u);
        ASSERT_EQ(MaterialRows(), 2);

        ASSERT_TRUE(c->OpenInEditor(m_glaze));
        CShaderEditPanel* tab = m_window->ShaderEditor()->CurrentEditPanel();
        ASSERT_NE(tab, nullptr);
        tab->ReplaceContent(tabText.constData());
        m_window->Tabs()->setCurrentIndex(0);
        QByteArray onDisk = Bytes(m_glaze);
        if (k.fault != eDiskFull)
        {
            // Written outside in red, so the save asks first: a reload that read it would show.
            onDisk = QByteArray::fromStdString(EffectFile(c_red, c_red));
            QFile file(m_glaze);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(onDisk), onDisk.size());
        }
        const dialogtest::SWholeScene before = Whole(*scene);
        ASSERT_FALSE(scene->GetModified());

        SBox box;
        std::unique_ptr<moxtest::FileSizeLimit> limit;
        const QMessageBox::StandardButton button =
            k.fault == eCancelled ? QMessageBox::Cancel : k.fault == eDiskFull ? QMessageBox::Ok : QMessageBox::Save;
        const auto answer = [&](QWidget* w)
        {
            // Lifted before anything else is written: the box comes after the save.
            if (limit)
                limit->Lift();
            Answer(box, button)(w);
        };
        if (k.fault == eDiskFull)
        {
            limit = std::make_unique<moxtest::FileSizeLimit>(4096);
            ASSERT_TRUE(limit->Held());
        }
        QSignalSpy status(c, &KalmirController::StatusChanged);
        QSignalSpy reloads(c, &KalmirController::SceneMaterialsModified);
        QStringList shown;
        Change(k.change, answer, shown);
        limit.reset();
        // A material added with an effect file brings the editor forward: the view is looked at.
        m_window->Tabs()->setCurrentIndex(0);
        stopModalWatchers();
        ASSERT_TRUE(box.shown);
        if (k.fault == eDiskFull)
            EXPECT_EQ(box.text.toStdString(), "Error saving file: " + m_glaze.toStdString());
        else
            EXPECT_TRUE(box.informative.contains(QStringLiteral("modified outside")))
                << box.informative.toStdString();
        EXPECT_EQ(shown, k.shown);

        m_view = c->GetMainScenePanel();
        ASSERT_NE(m_view, nullptr);
        DrawOneFrame(m_view);
        ASSERT_EQ(scene, c->GetScene());
        // The effects follow the materials one to one, and so do the explorer's rows.
        EXPECT_EQ(m_view->GetEffectManager()->GetMaterialEffects().size(), size_t(scene->NumberOfMaterials()));
        EXPECT_EQ(scene->NumberOfMaterials(), k.materials);
        EXPECT_EQ(MaterialRows(), k.materials);
        // The view's next frame, as it is on screen.
        ASSERT_TRUE(m_view->SaveScreenshot(frame));
        drawn = QImage(frame);
        if (k.drawn)
        {
            EXPECT_TRUE(drawnIn(k.drawn));
        }
        for (QRgb wrong : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)})
        {
            if (wrong == k.drawn)
                continue;
            EXPECT_FALSE(drawnIn(wrong)) << std::hex << wrong;
        }

        QStringList said;
        for (const QList<QVariant>& s : status)
            said << s.at(0).toString();
        const std::string seen = said.join(QStringLiteral(" | ")).toStdString();
        if (k.fault == eSaved)
        {
            EXPECT_EQ(Bytes(m_glaze), tabText);
            EXPECT_TRUE(scene->GetModified());
            EXPECT_GE(reloads.count(), 1);
            EXPECT_FALSE(tab->HasChanges());
        }
        else
        {
            // Nothing changed: the scene reads back the same and is not modified, nothing was
            // reloaded, the status line says why, and the tab keeps its text.
            dialogtest::ExpectSameScene(before, Whole(*scene));
            EXPECT_FALSE(scene->GetModified());
            EXPECT_EQ(reloads.count(), 0);
            EXPECT_EQ(Bytes(m_glaze), onDisk);
            ASSERT_FALSE(said.isEmpty());
            EXPECT_EQ(said.last().toStdString(), "Effects not reloaded: saving the shaders was cancelled or failed.")
                << seen;
            EXPECT_EQ(tab->toPlainText().toUtf8(), tabText);
            EXPECT_TRUE(tab->HasChanges());
        }

        m_window->ShaderEditor()->OnCloseAllTabs(false);
    }
}
} // namespace
