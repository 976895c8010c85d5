// The preferences dialog of the main window under Xvfb: built once with the window and
// opened again by the Preferences action, its four tabs grabbed; shown with a scene open,
// its background row follows that scene and OK makes the chosen compiler the one the
// settings compile with.
#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "engine/CScene.h"
#include "gui_common/ColourSelectButton.h"
#include "shader_editor/ShaderEditController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
// Grabs are written only when MOX_GRAB_DIR is set and not empty, so an ordinary run leaves no
// files behind. The result of the save is not checked, so a failed write does not fail a test.
void Save(const QImage& picture, const QString& name)
{
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
        picture.save(grabs + QLatin1Char('/') + name);
}
} // namespace

class WindowPreferencesTest : public MainWindowFixture
{
protected:
    // The scene is closed here because the controller is reached through a static accessor and is
    // not owned by the fixture, so an open scene could carry over into the next test. The base
    // teardown comes last.
    void TearDown() override
    {
        KalmirController::GetController()->CloseCurrentKiv();
        stopModalWatchers();
        MainWindowFixture::TearDown();
    }
    // Triggers the Preferences action; the dialog it shows goes to `use`, then gets `button`.
    CPreferencesDialog* Run(const std::function<void(CPreferencesDialog*)>& use,
                            QDialogButtonBox::StandardButton button)
    {
        // Stays null when no modal widget appears or when it is of another type, so callers
        // compare the result with the dialog they expect. An ASSERT inside the handler leaves only
        // the handler, and Run still returns.
        CPreferencesDialog* shown = nullptr;
        whenModal(
            [&](QWidget* w)
            {
                shown = qobject_cast<CPreferencesDialog*>(w);
                ASSERT_NE(shown, nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
                use(shown);
                shown->findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
            });
        m_window->Form().actionPreferences->trigger();
        return shown;
    }
};

TEST_F(WindowPreferencesTest, OneDialogOpensFromTheActionAndOkChoosesTheCompiler)
{
    // Looked up before the action is first triggered, which shows that the dialog already exists
    // once the window is built.
    const QList<CPreferencesDialog*> built = m_window->findChildren<CPreferencesDialog*>();
    ASSERT_EQ(built.size(), 1);
    EXPECT_EQ(built[0]->parentWidget(), m_window.get());

    QStringList tabs;
    CPreferencesDialog* first = Run(
        [&tabs](CPreferencesDialog* d)
        {
            EXPECT_EQ(d->windowTitle(), "Preferences");
            auto* pages = d->findChild<QTabWidget*>("tabWidget");
            EXPECT_EQ(pages->currentIndex(), 0);
            // No scene is open yet, so there is no background to edit.
            EXPECT_FALSE(d->findChild<ColourSelectButton*>("BackgroundColour")->isEnabled());
            for (int i = 0; i < pages->count(); ++i)
            {
                // A tab widget shows only its current page, so each page must be selected before
                // the grab. Index 0 gives preferences_0.png with General, index 3 gives
                // preferences_3.png with Editor Colours.
                pages->setCurrentIndex(i);
                tabs << pages->tabText(i);
                Save(d->grab().toImage(), QStringLiteral("preferences_%1.png").arg(i));
            }
            pages->setCurrentIndex(0);
        },
        QDialogButtonBox::Cancel);
    EXPECT_EQ(first, built[0]);
    EXPECT_EQ(tabs, QStringList({"General", "Viewport", "Editor Settings", "Editor Colours"}));

    KalmirController* controller = KalmirController::GetController();
    // The scene is opened between the two runs, so the same dialog object has to pick it up when
    // it is shown again.
    controller->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    ASSERT_NE(controller->GetScene(), nullptr);
    const MOXTVec3 background = controller->GetScene()->GetBackgroundColour();
    CPreferencesDialog* second = Run(
        [&background](CPreferencesDialog* d)
        {
            auto* button = d->findChild<ColourSelectButton*>("BackgroundColour");
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(button->GetColour(), SwatchColour(background));
            d->findChild<QComboBox*>("compilerCombo")->setCurrentIndex(0);
        },
        QDialogButtonBox::Ok);
    EXPECT_EQ(second, built[0]);
    EXPECT_EQ(controller->GetKalmirData()->GetSelectedCompilerIndex(), 0);
    EXPECT_EQ(CShaderEditController::GetController()->CompilerSettings().CompilerSelection, 0);
    // The closing quote pins the end of the file name: a longer name such as ESSLCompiler_Mk10
    // would not match.
    EXPECT_TRUE(CShaderEditController::GetController()->m_compilerPath.contains("ESSLCompiler_Mk1\""));
    // Choosing a compiler is a preference and must not mark the scene as changed.
    EXPECT_FALSE(controller->GetScene()->GetModified());
}
