// File > Save of a changed scene whose file its owner made read-only (chmod a-w, or a checkout
// that keeps files read-only until they are opened for edit), and of one opened through symbolic
// links: the read-only file is refused with the reason, kept byte for byte, and the scene stays
// changed in the window; a writable one is written where the links lead. Real main window under
// Xvfb; the save runs without the power that lets root write any file.

#include "WindowTestSupport.h"

#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <string>

namespace
{
class WindowSceneReadOnlyTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        CloseScene();
        MainWindowFixture::TearDown();
    }

    static KalmirController* Controller() { return KalmirController::GetController(); }

    void CloseScene()
    {
        KalmirController* c = Controller();
        if (!c->GetScene())
            return;
        SBox discarded;
        whenModal(Answer(discarded, QMessageBox::Discard));
        c->CloseCurrentKiv();
        stopModalWatchers();
    }
};

TEST_F(WindowSceneReadOnlyTest, SaveRefusesAReadOnlySceneAndWritesWhereTheLinksLead)
{
    KalmirController* c = Controller();
    const std::string source = (home() + QStringLiteral("/source.kiv")).toStdString();
    CScene("__sphere.kiv").SaveKiv(source);
    const QByteArray sceneBytes = Bytes(QString::fromStdString(source));
    ASSERT_FALSE(sceneBytes.isEmpty());
    int n = 0;
    for (const moxtest::SaveRuleCase& rule : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(rule.what);
        const std::string root = (home() + QStringLiteral("/case%1").arg(++n)).toStdString();
        const std::string named = root + "/project/sphere.kiv";
        const std::string file = root + "/shared/sphere.kiv";
        moxtest::LaySaveRuleCase(rule, named, file, sceneBytes.toStdString());
        const QString path = QString::fromStdString(named);
        c->OnOpenFile(path);
        ASSERT_NE(c->GetScene(), nullptr);
        c->GetScene()->AddMaterial("Edited");
        ASSERT_TRUE(c->GetScene()->GetModified());
        const QString title = m_window->windowTitle();
        const auto before = moxtest::SaveRuleTree(root);

        SBox failed;
        {
            moxtest::SaveRuleSaver scope(rule);
            ASSERT_TRUE(scope.Held());
            whenModal(Answer(failed, QMessageBox::Ok));
            m_window->Form().actionSave_KIV->trigger();
            stopModalWatchers();
        }
        const std::string written = moxtest::SaveRuleFile(rule, named, file);
        moxtest::ExpectSaveRules(rule, root, before, written, !failed.shown,
                                 failed.informative.toStdString());
        EXPECT_EQ(m_window->windowTitle().toStdString(), title.toStdString());
        EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), named);
        if (rule.readOnly)
        {
            EXPECT_EQ(failed.title.toStdString(), "Error");
            EXPECT_EQ(failed.text.toStdString(), named);
            EXPECT_EQ(failed.informative.toStdString(), "Cannot save file. Permission denied.\n");
            ASSERT_NE(c->GetScene(), nullptr);
            EXPECT_TRUE(c->GetScene()->GetModified());
            // The change is still the scene's: closing asks before it goes.
            SBox question;
            whenModal(Answer(question, QMessageBox::Cancel));
            EXPECT_FALSE(c->CloseCurrentKiv());
            stopModalWatchers();
            EXPECT_TRUE(question.shown);
            EXPECT_EQ(question.text.toStdString(), "File has been modified.");
            ASSERT_NE(c->GetScene(), nullptr);
            EXPECT_TRUE(c->GetScene()->GetModified());
        }
        else
        {
            EXPECT_FALSE(failed.shown) << failed.informative.toStdString();
            ASSERT_NE(c->GetScene(), nullptr);
            EXPECT_FALSE(c->GetScene()->GetModified());
            const int materials = c->GetScene()->NumberOfMaterials();
            CScene saved(written);
            saved.Load();
            EXPECT_EQ(saved.NumberOfMaterials(), materials);
        }
        CloseScene();
    }
}
} // namespace
