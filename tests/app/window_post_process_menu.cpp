// The post-process menu of the scene explorer in the real main window under Xvfb, on a scene
// whose effect file offers a post-process: another choice reloads the effects once; the
// checked entry chosen again changes nothing (no reload, so no editor save, no update).

#include "WindowTestSupport.h"
#include "support/JexPieces.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// An effect for the material and one that draws into the target "Glow", the post-process.
std::string GlowEffectFile()
{
    using namespace jexpieces;
    return std::string(c_header) +
           "[TEXTURES]\n[/TEXTURES]\n[TARGET]\n\tNAME Glow\n\tRESOLUTION 32 32\n[/TARGET]\n" +
           c_objectVertexShader + c_quadVertexShader + ConstantFragmentShader("Object", "1.0") +
           ConstantFragmentShader("First", "0.2, 0.4, 0.6, 1.0") +
           "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Object\n[/EFFECT]\n"
           "[EFFECT]\n\tNAME DrawGlow\n\tATTRIBUTE inVertex POSITION\n\tATTRIBUTE inTexCoord UV0\n"
           "\tTARGET COLOR Glow\n\tVERTEXSHADER QuadVS\n\tFRAGMENTSHADER First\n[/EFFECT]\n";
}

class WindowPostProcessMenuTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        KalmirController::GetController()->CloseCurrentKiv();
        MainWindowFixture::TearDown();
    }

    // The built-in teapot whose material uses the glow file, saved, opened and drawn.
    void OpenGlowTeapot()
    {
        const QString jex =
            makeFile(QStringLiteral("scenes/glow.jex"), QByteArray::fromStdString(GlowEffectFile()));
        m_kivPath = home() + QStringLiteral("/scenes/glow.kiv");
        SaveTeapotWithEffect(m_kivPath, "Glaze", jex, "Material");
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
    }
    void DrawFrame() { DrawOneFrame(m_view); }
    // Opens the post-process menu, chooses the entry of that text and returns what the menu
    // offered: each entry's text, "*" after a checked one, submenu entries after "<menu> > ".
    QStringList Choose(const QString& entry)
    {
        QStringList offered;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout,
                         [&]()
                         {
                             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                             if (!menu)
                                 return;
                             poll.stop();
                             QAction* chosen = nullptr;
                             for (QAction* a : menu->actions())
                             {
                                 const QList<QAction*> inner =
                                     a->menu() ? a->menu()->actions() : QList<QAction*>{a};
                                 for (QAction* b : inner)
                                 {
                                     if (b->isSeparator())
                                         continue;
                                     offered << (a->menu() ? a->text() + QStringLiteral(" > ") : QString()) +
                                                    b->text() +
                                                    (b->isChecked() ? QStringLiteral("*") : QString());
                                     if (b->text() == entry)
                                         chosen = b;
                                 }
                             }
                             menu->close();
                             if (chosen)
                                 chosen->trigger();
                         });
        poll.start();
        KalmirController::GetController()->activePPContextMenu();
        return offered;
    }
    std::string ActiveTarget() const
    {
        const char* target = m_view->GetEffectManager()->GetActivePostProcess().targetName.c_str();
        return target ? target : "";
    }

    CScenePanel* m_view = nullptr;
    QString m_kivPath;
};

TEST_F(WindowPostProcessMenuTest, TheCheckedEntryChosenAgainReloadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenGlowTeapot());
    KalmirController* c = KalmirController::GetController();
    const QByteArray onDisk = Bytes(m_kivPath);
    // Every effect reload announces the materials anew and saves the editor's tabs first.
    QSignalSpy reloads(c, &KalmirController::SceneMaterialsModified);
    QSignalSpy status(c, &KalmirController::StatusChanged);
    const auto tabSaves = [&status]()
    {
        int saves = 0;
        for (const QList<QVariant>& s : status)
            saves += s.at(0).toString() == QStringLiteral("Saving Shaders ... ") ? 1 : 0;
        return saves;
    };

    const struct
    {
        const char* entry;
        QStringList offered;
        int reloads;
        std::string active;
    } steps[] = {
        {"Glow", {"None*", "glow.jex > Glow"}, 1, "Glow"},
        {"Glow", {"None", "glow.jex > Glow*"}, 1, "Glow"},
        {"None", {"None", "glow.jex > Glow*"}, 2, ""},
        {"None", {"None*", "glow.jex > Glow"}, 2, ""},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.offered.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(Choose(QString::fromLatin1(step.entry)), step.offered);
        EXPECT_EQ(reloads.count(), step.reloads);
        EXPECT_EQ(tabSaves(), step.reloads);
        EXPECT_EQ(ActiveTarget(), step.active);
        ASSERT_NE(c->GetScene(), nullptr);
        EXPECT_FALSE(c->GetScene()->GetModified());
        EXPECT_TRUE(Bytes(m_kivPath) == onDisk);
        DrawFrame();
    }
}
} // namespace
