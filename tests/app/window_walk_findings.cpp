// What the window's random walk found, each as a fixed test with its steps.
//
// A post-process whose last step draws through a fragment shader of its own file (chain.jex's
// Final, through shaders/p.fsh): while that shader fails, the view draws the plain scene, and
// the Scene Explorer's row, the menu's check and the Dependency Chain say so; mended and F5, the
// choice kept is drawn again.

#include "ViewPixels.h"
#include "WindowTestSupport.h"
#include "WindowWalkTexts.h"

#include "panels/CContainerTreePanel.h"
#include "panels/CSceneTreePanel.h"

#include <QRegularExpression>

#include <string>

using namespace walktexts;

namespace
{
class WindowWalkFindingsTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        if (m_window)
            CloseSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    // The row, the menu's check, the Dependency Chain and whether the post-process covers the
    // view, as one line.
    std::string Shown()
    {
        KalmirController* c = KalmirController::GetController();
        auto* tree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
        auto* kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
        CScenePanel* view = c->GetMainScenePanel();
        if (!tree || !kiv || !view)
            return "no scene";
        QStringList chain;
        for (int i = 0; kiv->DependencyChainItem() && i < kiv->DependencyChainItem()->childCount(); ++i)
            chain << kiv->DependencyChainItem()->child(i)->text(0);
        DrawOneFrame(view);
        const QString file = home() + QStringLiteral("/frame.png");
        const QImage image = view->SaveScreenshot(file) ? QImage(file) : QImage();
        const bool covered = PixelsNear(image, PostColour()) > image.width() * image.height() / 2;
        const QStringList checked = ChoosePostProcess(QString()).filter(QRegularExpression(QStringLiteral("\\*$")));
        return tree->topLevelItem(1)->text(0).toStdString() + " | " + checked.join(QLatin1Char('|')).toStdString() +
               " | chain: " + chain.join(QLatin1Char('|')).toStdString() + " | " +
               (covered ? "covered" : "the scene");
    }
};

// Waits for the post-process choice's mend (the choice kept apart from what the view can draw):
// on the code before it, the row and the check name Final while the view draws the plain scene.
TEST_F(WindowWalkFindingsTest, DISABLED_APostProcessWhoseShaderFileFailsIsNotNamedAsDrawn)
{
    const std::string drawn = "Post Processing (Final) | chain.jex > Final* | chain: Scene | covered";
    const std::string notDrawn = "Post Processing (None) | None* | chain:  | the scene";
    const QString shader = makeFile(QStringLiteral("fx/shaders/p.fsh"), PostShader(false));
    const QString effect = makeFile(QStringLiteral("fx/chain.jex"), ChainEffect());
    const QString scene = home() + QStringLiteral("/fx/chain.kiv");
    SaveTeapotWithEffect(scene, "Chain", effect, "Material");
    const struct
    {
        const char* steps;
        bool brokenFirst;
    } cases[] = {
        // The walk's steps: Final chosen while drawn, p.fsh broken outside, F5.
        {"Final chosen, p.fsh broken, F5", false},
        // The walk's steps: p.fsh broken in its tab and saved, F5, then Final chosen.
        {"p.fsh broken, F5, Final chosen", true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.steps);
        makeFile(QStringLiteral("fx/shaders/p.fsh"), PostShader(k.brokenFirst));
        CScenePanel* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, view));
        EXPECT_EQ(Shown(), notDrawn);
        ChoosePostProcess(QStringLiteral("chain.jex > Final"));
        if (!k.brokenFirst)
        {
            EXPECT_EQ(Shown(), drawn);
            makeFile(QStringLiteral("fx/shaders/p.fsh"), PostShader(true));
            m_window->Form().actionApply_Shaders->trigger();
        }
        EXPECT_EQ(Shown(), notDrawn) << "the post-process's shader fails";
        // Mended and F5: the choice kept is drawn.
        makeFile(QStringLiteral("fx/shaders/p.fsh"), PostShader(false));
        m_window->Form().actionApply_Shaders->trigger();
        EXPECT_EQ(Shown(), drawn) << "mended, F5";
        CloseSceneUnsaved();
    }
    EXPECT_TRUE(QFileInfo::exists(shader));
}
} // namespace
