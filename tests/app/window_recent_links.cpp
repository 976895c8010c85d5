// Open Recent KIV in the real window under Xvfb: a scene opened by its own name and then by a
// link to it is one entry, the link's; once the link is removed the entry lists the scene by its
// own name, which still leads to it, and opens it. With the scene renamed instead and the link
// left leading nowhere, no name of the entry leads to a file and the menu holds none.

#include "WindowTestSupport.h"

#include "../support/MenuShownText.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/CKalmirData.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "gui_common/RecentFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

namespace
{
class WindowRecentLinks : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        CloseDiscarding();
        KalmirController::GetController()->GetRecentFiles()->clear();
        MainWindowFixture::TearDown();
    }

    // Closes the scene; one whose file went counts as changed, and its question is answered
    // Discard.
    void CloseDiscarding()
    {
        whenModal(
            [](QWidget* w)
            {
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    if (QAbstractButton* discard = box->button(QMessageBox::Discard))
                    {
                        discard->click();
                        return;
                    }
                w->close();
            });
        CloseSceneUnsaved();
        stopModalWatchers();
    }

    // The lines Open Recent KIV paints when it opens.
    QStringList RecentMenu()
    {
        QMenu* menu = m_window->Form().menuOpen_Recent_KIV;
        emit menu->aboutToShow();
        return MenuPaintedLines(*menu);
    }

    // The entry of the menu that opens path, null when none does.
    QAction* EntryOpening(const QString& path)
    {
        for (QAction* action : m_window->Form().menuOpen_Recent_KIV->actions())
            if (action->property(g_recentFileProperty).toString() == path)
                return action;
        return nullptr;
    }
};

TEST_F(WindowRecentLinks, ASceneStaysListedByItsOwnNameOnceTheLinkItWasOpenedByIsRemoved)
{
    KalmirController* c = KalmirController::GetController();
    const struct
    {
        const char* what;
        bool removeLink; // else the scene is renamed and the link left
    } cases[] = {
        {"the link removed", true},
        {"the scene renamed, the link left", false},
    };
    int n = 0;
    for (const auto& step : cases)
    {
        SCOPED_TRACE(step.what);
        c->GetRecentFiles()->clear();
        const QString root = home() + QStringLiteral("/case%1/w").arg(++n);
        const QString file = root + QStringLiteral("/C/scene/bt.kiv");
        const QString link = root + QStringLiteral("/X/lk.kiv");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()) && QDir().mkpath(QFileInfo(link).path()));
        CScene("__teapot.kiv").SaveKiv(file.toStdString());
        ASSERT_TRUE(QFile::link(QStringLiteral("../C/scene/bt.kiv"), link));

        c->OnOpenFile(file);
        ASSERT_NE(c->GetScene(), nullptr);
        c->OnOpenFile(link);
        ASSERT_NE(c->GetScene(), nullptr);
        EXPECT_EQ(RecentMenu(), (QStringList{"1 " + trimPath(link), "Clear recent files"}));

        if (step.removeLink)
            ASSERT_TRUE(QFile::remove(link));
        else
            ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".old")));
        if (!step.removeLink)
        {
            EXPECT_EQ(RecentMenu(), QStringList{"Clear recent files"});
            CloseDiscarding();
            continue;
        }
        EXPECT_EQ(RecentMenu(), (QStringList{"1 " + trimPath(file), "Clear recent files"}));

        // The entry opens the scene by that name.
        CloseDiscarding();
        ASSERT_EQ(c->GetScene(), nullptr);
        QAction* entry = EntryOpening(file);
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        ASSERT_NE(c->GetScene(), nullptr);
        EXPECT_EQ(QString::fromStdString(c->GetKalmirData()->GetKivFilename()), file);
        EXPECT_EQ(RecentMenu(), (QStringList{"1 " + trimPath(file), "Clear recent files"}));
        CloseDiscarding();
    }
}
} // namespace
