// The shader tab that Add Material opens for an effect file typed as a bare name, in the real main
// window under Xvfb, when another folder becomes current while it is open: on a built-in scene a
// material given an effect in another folder makes that folder current. The tab holds the file it
// read; its check before a save finds nothing changed outside, and Save writes that file, never
// the file of the same name in the folder current then. The material keeps the same file.

#include "WindowTestSupport.h"

#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/AddMaterialDialog.h"
#include "engine/CScene.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include "../support/FolderContents.h"
#include "../support/QtTextPrinting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace
{
enum ESource
{
    eNewEffect,
    eLibraryEffect,
};

class WindowTabPathsTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        stopModalWatchers();
        CloseSceneAndTabs();
        MainWindowFixture::TearDown();
    }

    void CloseSceneAndTabs()
    {
        KalmirController* c = KalmirController::GetController();
        if (m_window->ShaderEditor())
            m_window->ShaderEditor()->OnCloseAllTabs(false);
        if (c->GetScene() && c->GetScene()->GetModified())
            c->GetScene()->RestoreModified(false);
        c->CloseCurrentKiv();
    }

    // Add Material through the menu and its dialog: an effect of source into the file typed.
    void AddMaterial(const QString& name, ESource source, const QString& typed)
    {
        whenModal(
            [&](QWidget* w)
            {
                auto* d = qobject_cast<AddMaterialDialog*>(w);
                ASSERT_NE(d, nullptr);
                d->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(name);
                if (source == eNewEffect)
                {
                    d->findChild<QRadioButton*>(QStringLiteral("rdoCreateEmpty"))->click();
                    d->findChild<QLineEdit*>(QStringLiteral("txtFileEmpty"))->setText(typed);
                }
                else
                {
                    d->findChild<QRadioButton*>(QStringLiteral("rdoFromLibrary"))->click();
                    QTreeWidget* tree = d->findChild<QTreeWidget*>(QStringLiteral("treeLibrary"));
                    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
                    d->findChild<QLineEdit*>(QStringLiteral("txtFileWorking"))->setText(typed);
                }
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                EXPECT_FALSE(d->isVisible()) << "the material was added";
                if (d->isVisible())
                    d->reject();
            });
        m_window->Form().actionAdd_Material->trigger();
        stopModalWatchers();
    }

    // Records every box that shows, up to a few, and answers it Cancel: here none should show.
    void RecordBoxes(QStringList& boxes)
    {
        std::vector<std::function<void(QWidget*)>> recorders(
            4,
            [&boxes](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                boxes << (box ? box->text() + QStringLiteral(" | ") + box->informativeText()
                              : QString::fromLatin1(w->metaObject()->className()));
                if (box)
                    box->done(QMessageBox::Cancel);
                else
                    w->close();
            });
        whenModals(recorders);
    }
};

TEST_F(WindowTabPathsTest, AnAddedMaterialsTabSavesItsOwnFileAfterAnotherFolderBecomesCurrent)
{
    const struct
    {
        const char* what;
        ESource source;
        bool otherHasWater; // the folder made current holds a water.jex of its own
    } cases[] = {
        {"a new effect, the other folder with a water.jex", eNewEffect, true},
        {"a new effect, the other folder without one", eNewEffect, false},
        {"a library effect, the other folder with a water.jex", eLibraryEffect, true},
    };
    KalmirController* c = KalmirController::GetController();
    int n = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        const QString first = home() + QStringLiteral("/case%1/first").arg(++n);
        const QString other = home() + QStringLiteral("/case%1/other").arg(n);
        ASSERT_TRUE(QDir().mkpath(first));
        ASSERT_TRUE(QDir().mkpath(other));
        if (k.otherHasWater)
            makeFile(QStringLiteral("case%1/other/water.jex").arg(n), "the other folder's own water\n");

        ASSERT_TRUE(QDir::setCurrent(first));
        c->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
        // The case before left the editor in front of the view.
        m_window->Tabs()->setCurrentIndex(0);
        CScenePanel* view = c->GetMainScenePanel();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        ASSERT_NO_FATAL_FAILURE(DrawOneFrame(view));

        // The effect typed as a bare name: written in the current folder, opened in a tab.
        ASSERT_NO_FATAL_FAILURE(AddMaterial(QStringLiteral("Water"), k.source, QStringLiteral("water.jex")));
        const QString water = first + QStringLiteral("/water.jex");
        const QByteArray written = Bytes(water);
        ASSERT_FALSE(written.isEmpty());
        CShaderEditor* editor = m_window->ShaderEditor();
        ASSERT_EQ(editor->TabCount(), 1);
        CShaderEditPanel* tab = editor->CurrentEditPanel();
        EXPECT_EQ(tab->GetFileName(), water);
        QTabWidget* tabs = editor->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabToolTip(0), water);

        // A second material's effect in the other folder, which the built-in scene makes current.
        const auto otherBefore = moxtest::Tree(other);
        ASSERT_NO_FATAL_FAILURE(AddMaterial(QStringLiteral("Elsewhere"), eNewEffect, other + QStringLiteral("/elsewhere")));
        ASSERT_EQ(QDir::currentPath(), other) << "the road under test makes the other folder current";
        ASSERT_EQ(editor->TabCount(), 2);
        const auto firstBefore = moxtest::Tree(first);

        QStringList boxes;
        RecordBoxes(boxes);
        tabs->setCurrentIndex(0);
        ASSERT_EQ(editor->CurrentEditPanel(), tab);
        QTextCursor(tab->document()).insertText(QStringLiteral("// mine\n"));
        m_window->Form().actionSave_Shader->trigger();
        stopModalWatchers();

        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral("; ")).toStdString();
        EXPECT_FALSE(tab->HasChanges());
        auto firstExpected = firstBefore;
        // The new line takes the file's own line end (the library's are CR LF).
        const std::string lineEnd = written.contains("\r\n") ? "\r\n" : "\n";
        firstExpected["water.jex"] = "// mine" + lineEnd + written.toStdString();
        EXPECT_EQ(moxtest::Tree(first), firstExpected);
        auto otherExpected = otherBefore;
        otherExpected["elsewhere.jex"] = Bytes(other + QStringLiteral("/elsewhere.jex")).toStdString();
        EXPECT_EQ(moxtest::Tree(other), otherExpected);
        // The material keeps the file the tab holds.
        ASSERT_NE(c->GetScene(), nullptr);
        EXPECT_EQ(c->GetScene()->GetMaterialEffectFileName(0), water.toStdString());

        CloseSceneAndTabs();
    }
}
} // namespace
