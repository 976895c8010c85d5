// The preferences dialog behind a fake engine host, with the shader editor's controllers on a
// store in the test's HOME: what each showing loads, what OK writes and in which order, the
// compiler choice, the API type and the open scene's background; every way of cancelling, and
// an OK whose preferences file cannot be written.
#include "CancelWays.h"
#include "GuiFixture.h"
#include "support/scene_fixture.h"

#include "../support/CurrentFolderBack.h"
#include "../support/FileSizeLimit.h"
#include "../support/MessageBoxAnswer.h"
#include "../support/UnwritableStoreCases.h"

#include "dialogs/MaterialPropertiesDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "engine/CScene.h"
#include "gui_common/ColourSelectButton.h"
#include "prefs/MOXPreferences.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderHighlightController.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

namespace
{
const char c_store[] = "PreferencesDialogTest";

// The editor's controllers read their store once, when first used: it is named before that.
CShaderEditController* Editor()
{
    CShaderEditController::SetAppName(c_store);
    return CShaderEditController::GetController();
}

QString Quoted(const char* executable)
{
    return QLatin1Char('"') +
           QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                    QLatin1String(executable)) +
           QLatin1Char('"');
}
} // namespace

class PreferencesDialogTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        host = std::make_unique<scenefixture::FakeHost>();
        StoreCompiler(2, "");
        Settings::SEditor editor = Editor()->EditorSettings();
        editor.CloseTabsMiddleMouse = true;
        editor.ShowWhitespace = false;
        Editor()->SetEditorSettings(editor, 0x3FF);
        Editor()->m_compilerPath.clear();
        dialog = std::make_unique<CPreferencesDialog>();
    }
    void TearDown() override
    {
        dialog.reset();
        host->scene = nullptr;
        scene.reset();
        host.reset();
        GuiFixture::TearDown();
    }

    static void StoreCompiler(int selection, const QString& path)
    {
        Settings::SCompiler compiler;
        compiler.CompilerSelection = selection;
        compiler.GLSLES = path.toStdString();
        Editor()->SetCompilerSettings(compiler, 0x82);
    }
    void OpenScene()
    {
        scene = std::make_unique<CScene>("__teapot.kiv");
        scene->Load();
        host->scene = scene.get();
        host->updates.clear();
    }
    template <class T> T* W(const char* name) const
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Ok() { W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click(); }
    /** OK, the question a custom path that names no program asks answered with `button`; the
     *  question as it showed (`shown` false when none was asked). */
    SBox OkAnswering(QMessageBox::StandardButton button)
    {
        SBox seen;
        whenModal(Answer(seen, button));
        Ok();
        stopModalWatchers();
        return seen;
    }
    QString ConfigFolder() const { return home() + "/.moxconfig/Corvanta Technologies"; }
    QString StoreFile() const { return ConfigFolder() + "/com.talvora." + c_store + ".plist"; }
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    /** The editor colours page's rule made current. */
    void SelectRule(const char* mode, const char* rule) const
    {
        auto* tree = W<QTreeWidget>("elementsTree");
        const QList<QTreeWidgetItem*> modes = tree->findItems(QString::fromLatin1(mode), Qt::MatchExactly);
        ASSERT_EQ(modes.size(), 1) << mode;
        for (int i = 0; i < modes[0]->childCount(); ++i)
            if (modes[0]->child(i)->text(0) == QLatin1String(rule))
                tree->setCurrentItem(modes[0]->child(i));
        ASSERT_EQ(tree->currentItem()->text(0), QLatin1String(rule));
    }
    void Cancel() { W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click(); }

    std::unique_ptr<scenefixture::FakeHost> host;
    std::unique_ptr<CScene> scene;
    std::unique_ptr<CPreferencesDialog> dialog;
};

// A listed entry shows the program beside this MOXKalmir, which its compiles run, whatever path
// was saved with it (by a MOXKalmir in another folder); OK without an edit keeps what was saved.
TEST_F(PreferencesDialogTest, ShowsTheStoredCompilerChoiceAndOkMakesItTheOneCompiledWith)
{
    struct Case
    {
        int stored;
        QString path; // saved with the choice, and kept by OK
        QString shown;
        QString shownPath;
        bool pathEditable;
        int kept; // the selection after OK, in the editor's settings and the application's
    };
    const QString elsewhere = QStringLiteral("\"/other/MOXKalmir/ESSLCompiler_Mk1\"");
    const Case cases[] = {
        {3, "/opt/esslc/bin/custom", "Custom Compiler", "/opt/esslc/bin/custom", true, 3},
        // A number that names no entry shows the default one and, untouched, stays as stored.
        {7, "", "Talvora Tarsk", Quoted("ESSLCompiler_Tarsk"), false, 7},
        {-1, "", "Talvora Tarsk", Quoted("ESSLCompiler_Tarsk"), false, -1},
        {0, Quoted("ESSLCompiler_Mk1"), "Talvora Mk1", Quoted("ESSLCompiler_Mk1"), false, 0},
        {1, Quoted("ESSLCompiler_Mk1b"), "Talvora Mk1b", Quoted("ESSLCompiler_Mk1b"), false, 1},
        {0, elsewhere, "Talvora Mk1", Quoted("ESSLCompiler_Mk1"), false, 0},
        {2, "/opt/esslc/bin/custom", "Talvora Tarsk", Quoted("ESSLCompiler_Tarsk"), false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        SCOPED_TRACE(c.path.toStdString());
        StoreCompiler(c.stored, c.path);
        host->settings->compilerIndex = 99;
        dialog->show();
        auto* combo = W<QComboBox>("compilerCombo");
        EXPECT_EQ(combo->count(), 4);
        EXPECT_EQ(combo->currentText(), c.shown);
        EXPECT_EQ(W<QLineEdit>("compilerPath")->text(), c.shownPath);
        EXPECT_EQ(W<QLineEdit>("compilerPath")->isEnabled(), c.pathEditable);
        EXPECT_EQ(W<QPushButton>("browseCompilerPathBtn")->isEnabled(), c.pathEditable);
        // The custom path saved and left as it was is not asked about again.
        EXPECT_FALSE(OkAnswering(QMessageBox::Save).shown);
        EXPECT_EQ(Editor()->CompilerSettings().CompilerSelection, c.kept);
        EXPECT_EQ(QString::fromStdString(Editor()->CompilerSettings().GLSLES), c.path);
        EXPECT_EQ(host->settings->compilerIndex, c.kept);
        EXPECT_EQ(Editor()->m_compilerPath, c.pathEditable ? c.path : c.shownPath);
    }

    // A listed entry saved and shown again, left as it is: OK writes nothing new.
    StoreCompiler(0, elsewhere);
    dialog->show();
    Ok();
    const QByteArray stored = Bytes(StoreFile());
    dialog->show();
    EXPECT_EQ(W<QLineEdit>("compilerPath")->text(), Quoted("ESSLCompiler_Mk1"));
    Ok();
    EXPECT_EQ(Bytes(StoreFile()), stored);
    EXPECT_EQ(QString::fromStdString(Editor()->CompilerSettings().GLSLES), elsewhere);
}

TEST_F(PreferencesDialogTest, AChosenCompilerTakesEffectWithOkAndEveryWayOfCancellingDropsIt)
{
    // The path the editor's compiles ran before the dialog was opened.
    const QString before = QStringLiteral("/in/use/esslc");
    for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
    {
        SCOPED_TRACE(way.what);
        Editor()->m_compilerPath = before;
        dialog->show();
        auto* combo = W<QComboBox>("compilerCombo");
        auto* path = W<QLineEdit>("compilerPath");
        combo->setCurrentIndex(0);
        EXPECT_EQ(path->text(), Quoted("ESSLCompiler_Mk1"));
        EXPECT_FALSE(path->isEnabled());
        combo->setCurrentIndex(3);
        EXPECT_EQ(path->text(), "");
        EXPECT_TRUE(path->isEnabled());
        EXPECT_TRUE(W<QPushButton>("browseCompilerPathBtn")->isEnabled());
        path->setText("/usr/local/bin/esslc");
        // Not chosen until OK.
        EXPECT_EQ(Editor()->m_compilerPath, before);

        way.cancel(*dialog);
        EXPECT_EQ(Editor()->m_compilerPath, before);
        EXPECT_EQ(Editor()->CompilerSettings().CompilerSelection, 2);
        EXPECT_EQ(Editor()->CompilerSettings().GLSLES, "");
        EXPECT_EQ(host->settings->compilerIndex, 2);
    }

    // OK: a listed entry runs its own program, "Custom Compiler" the path typed.
    const struct
    {
        int entry;
        const char* typed;
        QString runs;
    } choices[] = {{0, nullptr, Quoted("ESSLCompiler_Mk1")},
                   {3, "/opt/My Compilers/esslc", QStringLiteral("/opt/My Compilers/esslc")},
                   {3, "", QString()}};
    for (const auto& c : choices)
    {
        SCOPED_TRACE(c.entry);
        Editor()->m_compilerPath = before;
        dialog->show();
        W<QComboBox>("compilerCombo")->setCurrentIndex(c.entry);
        if (c.typed)
            W<QLineEdit>("compilerPath")->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(Editor()->m_compilerPath, before);
        EXPECT_EQ(OkAnswering(QMessageBox::Save).shown, !c.runs.isEmpty() && c.entry == 3);
        EXPECT_EQ(Editor()->m_compilerPath, c.runs);
        EXPECT_EQ(host->settings->compilerIndex, c.entry);
    }
}

TEST_F(PreferencesDialogTest, AnimationRateIsShownWithinOneTo100AndStoredOnlyWhenChanged)
{
    struct Case
    {
        unsigned stored;
        bool override;
        int shown;
    };
    const Case cases[] = {{0, false, 1}, {250, true, 100}, {10, true, 10}, {4000000000u, false, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        host->settings->animationInterval = c.stored;
        host->settings->overrideKivFps = c.override;
        dialog->show();
        EXPECT_EQ(W<QSpinBox>("animationFPSSpinbox")->value(), c.shown);
        EXPECT_EQ(W<QSlider>("animationFPSSlider")->value(), c.shown);
        EXPECT_EQ(W<QSpinBox>("animationFPSSpinbox")->isEnabled(), c.override);
        EXPECT_EQ(W<QSlider>("animationFPSSlider")->isEnabled(), c.override);
        EXPECT_EQ(W<QCheckBox>("overrideKIVCheckbox")->isChecked(), c.override);
        // Untouched, the rate stays as stored, also where the spin box cannot show it.
        Ok();
        EXPECT_EQ(host->settings->animationInterval, c.stored);
        EXPECT_EQ(host->settings->overrideKivFps, c.override);

        dialog->show();
        W<QSpinBox>("animationFPSSpinbox")->setValue(c.shown == 10 ? 11 : 10);
        Ok();
        EXPECT_EQ(host->settings->animationInterval, c.shown == 10 ? 11u : 10u);
        EXPECT_EQ(host->settings->overrideKivFps, c.override);
    }
}

TEST_F(PreferencesDialogTest, GridColoursChangedAreStoredOpaque)
{
    host->settings->gridColourA = 0x80102030u;
    host->settings->gridColourB = 0xFF808080u;
    dialog->show();
    auto* a = W<ColourSelectButton>("GridAColour");
    auto* b = W<ColourSelectButton>("GridBColour");
    EXPECT_EQ(a->GetColour(), QColor(0x10, 0x20, 0x30, 0x80));
    EXPECT_EQ(b->GetColour(), QColor(0x80, 0x80, 0x80));
    // Untouched, a colour stays as stored, its alpha too.
    Ok();
    EXPECT_EQ(host->settings->gridColourA, 0x80102030u);
    EXPECT_EQ(host->settings->gridColourB, 0xFF808080u);

    dialog->show();
    a->SetColour(QColor(10, 20, 30, 40));
    Ok();
    EXPECT_EQ(host->settings->gridColourA, 0xFF0A141Eu);
    EXPECT_EQ(host->helperUpdates, 2);
}

TEST_F(PreferencesDialogTest, ApiRadiosAndTheRestartBox)
{
    struct Case
    {
        EAPIType stored;
        const char* checked; // null: no button
        const char* click;   // null: none
        EAPIType kept;
    };
    const Case cases[] = {
        {OGLES2, "radiobtnOGLES2", nullptr, OGLES2},
        {OGLES3, "radiobtnOGLES3", nullptr, OGLES3},
        {OGL, "radiobtnOGL", nullptr, OGL},
        {OGLES1, nullptr, nullptr, OGLES1},
        {DX9, nullptr, nullptr, DX9},
        {DX10, nullptr, nullptr, DX10},
        {OGLES2, "radiobtnOGLES2", "radiobtnOGL", OGL},
        {DX9, nullptr, "radiobtnOGLES3", OGLES3},
        {OGL, "radiobtnOGL", "radiobtnOGL", OGL},
    };
    const char* const buttons[] = {"radiobtnOGL", "radiobtnOGLES2", "radiobtnOGLES3"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.stored) + (c.click ? std::string(" clicking ") + c.click : ""));
        host->settings->api = c.stored;
        dialog->show();
        for (const char* b : buttons)
            EXPECT_EQ(W<QRadioButton>(b)->isChecked(), c.checked && std::string(c.checked) == b) << b;
        if (c.click)
            W<QRadioButton>(c.click)->click();

        auto box = std::make_shared<QString>();
        whenModal(
            [box](QWidget* w)
            {
                auto* message = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(message, nullptr);
                *box = message->windowTitle() + "|" + message->text() + "|" + message->informativeText() +
                       "|" + QString::number(message->icon()) + "|" +
                       QString::number(message->buttons().size());
                message->button(QMessageBox::Ok)->click();
            });
        Ok();
        stopModalWatchers();
        const bool changed = c.kept != c.stored;
        EXPECT_EQ(*box,
                  changed
                      ? QString("Restart Required|Changing API type requires restarting MOXKalmir|In "
                                "order to change the API MOXKalmir needs to be restarted in order for the "
                                "change to take place.|%1|1")
                            .arg(int(QMessageBox::Warning))
                      : QString());
        EXPECT_EQ(host->settings->api, c.kept);
    }
}

TEST_F(PreferencesDialogTest, BackgroundFollowsTheSceneOpenWhenShown)
{
    // Built before any scene opened: OK must not write the button's empty colour into a scene
    // opened since.
    OpenScene();
    const MOXTVec3 kept = scene->GetBackgroundColour();
    auto same = [this, kept]()
    {
        const MOXTVec3 now = scene->GetBackgroundColour();
        return now.x == kept.x && now.y == kept.y && now.z == kept.z;
    };
    dialog->OnSave();
    EXPECT_FALSE(scene->GetModified());
    EXPECT_TRUE(same());

    // Shown with the scene: its colour, kept exactly by an OK that did not change it.
    dialog->show();
    auto* button = W<ColourSelectButton>("BackgroundColour");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->GetColour(), SwatchColour(kept));
    Ok();
    EXPECT_FALSE(scene->GetModified());
    EXPECT_TRUE(same());

    // A colour the user chose goes to the scene.
    dialog->show();
    button->SetColour(QColor(255, 0, 51));
    Ok();
    EXPECT_TRUE(scene->GetModified());
    EXPECT_FLOAT_EQ(scene->GetBackgroundColour().x, 1.0f);
    EXPECT_FLOAT_EQ(scene->GetBackgroundColour().z, 0.2f);

    // Without a scene the row is closed and nothing is written.
    host->scene = nullptr;
    dialog->show();
    EXPECT_FALSE(button->isEnabled());
    Ok();
    EXPECT_FLOAT_EQ(scene->GetBackgroundColour().x, 1.0f);
}

// With no scene open no background is held: the closed row's swatch is as empty as before the
// first scene, not the colour of the scene closed since, and OK writes no colour anywhere.
TEST_F(PreferencesDialogTest, WithoutASceneTheBackgroundSwatchShowsNoColour)
{
    auto* button = W<ColourSelectButton>("BackgroundColour");
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QImage beforeAnyScene = button->grab().toImage();
    Ok();

    OpenScene();
    scene->SetBackgroundColour(MOXTVec3(1.0f, 0.0f, 0.2f));
    scene->RestoreModified(false);
    dialog->show();
    const QImage withScene = button->grab().toImage();
    EXPECT_NE(withScene, beforeAnyScene);
    const QPoint middle(button->width() / 2, button->height() / 2);
    EXPECT_EQ(withScene.pixelColor(middle), QColor(255, 0, 51));
    Ok();

    host->scene = nullptr;
    host->updates.clear();
    dialog->show();
    EXPECT_FALSE(button->isEnabled());
    const QImage withoutScene = button->grab().toImage();
    EXPECT_EQ(withoutScene.pixelColor(middle), beforeAnyScene.pixelColor(middle));
    EXPECT_EQ(withoutScene, beforeAnyScene);
    Ok();
    EXPECT_FALSE(scene->GetModified());
    EXPECT_FLOAT_EQ(scene->GetBackgroundColour().z, 0.2f);
    EXPECT_EQ(host->updates, std::vector<unsigned>{});
}

TEST_F(PreferencesDialogTest, ASettingChangedBetweenShowingsIsShownAndKept)
{
    dialog->show();
    Ok();

    host->settings->animationInterval = 42;
    host->settings->overrideKivFps = true;
    host->settings->texToolPath = "/elsewhere/LumaforgeGUI";
    host->settings->drawLightsAndCameras = false;
    Editor()->OnToggledDisplayWhitespace(true);
    Settings::SEditor changed = Editor()->EditorSettings();
    changed.CloseTabsMiddleMouse = false;
    changed.TabSize = 8;
    Editor()->SetEditorSettings(changed, 0x40 | 0x80);
    StoreCompiler(3, "/opt/other");

    dialog->show();
    EXPECT_EQ(W<QSpinBox>("animationFPSSpinbox")->value(), 42);
    EXPECT_TRUE(W<QSpinBox>("animationFPSSpinbox")->isEnabled());
    EXPECT_EQ(W<QLineEdit>("pathToLumaforge")->text(), "/elsewhere/LumaforgeGUI");
    EXPECT_FALSE(W<QCheckBox>("drawLightsAndCamsCheckbox")->isChecked());
    EXPECT_FALSE(W<QCheckBox>("closeTabsWithMiddleMouse")->isChecked());
    EXPECT_EQ(W<QLineEdit>("TabSize")->text(), "8");
    EXPECT_EQ(W<QComboBox>("compilerCombo")->currentText(), "Custom Compiler");
    EXPECT_EQ(W<QLineEdit>("compilerPath")->text(), "/opt/other");
    Ok();

    EXPECT_EQ(host->settings->animationInterval, 42u);
    EXPECT_TRUE(host->settings->overrideKivFps);
    EXPECT_EQ(host->settings->texToolPath, "/elsewhere/LumaforgeGUI");
    EXPECT_FALSE(host->settings->drawLightsAndCameras);
    const Settings::SEditor& now = Editor()->EditorSettings();
    EXPECT_TRUE(now.ShowWhitespace);
    EXPECT_FALSE(now.CloseTabsMiddleMouse);
    EXPECT_EQ(now.TabSize, 8);
    EXPECT_EQ(Editor()->CompilerSettings().GLSLES, "/opt/other");
}

TEST_F(PreferencesDialogTest, OkSavesTheEditorPageThenTheDialogThenTheColoursPage)
{
    QStringList order;
    QObject probe;
    QObject::connect(Editor(), &CShaderEditController::TabSizeChanged, &probe,
                     [&order](int) { order << "editor page"; });
    QObject::connect(Editor(), &CShaderEditController::EditorSettingsChanged, &probe,
                     [&order](Settings::SEditor s)
                     { order << QString("editor settings, middle click %1").arg(s.CloseTabsMiddleMouse); });
    QObject::connect(CShaderHighlightController::GetController(), &CShaderHighlightController::FontChanged,
                     &probe, [&order](QFont) { order << "colours page"; });

    dialog->show();
    // A change on every page; the editor page leaves the flag it does not show alone.
    W<QLineEdit>("TabSize")->setText("9");
    W<QCheckBox>("closeTabsWithMiddleMouse")->setChecked(false);
    W<QComboBox>("fontSizeComboBox")->setCurrentText("17");
    Ok();
    EXPECT_EQ(order, QStringList({"editor page", "editor settings, middle click 1",
                                  "editor settings, middle click 0", "colours page"}));
    EXPECT_FALSE(Editor()->EditorSettings().CloseTabsMiddleMouse);
    MOXPreferences store(c_store, MOXPreferences::eUser);
    std::string error;
    ASSERT_TRUE(store.load(error, true)) << error;
    bool closeTabs = true;
    ASSERT_EQ(store.getValue("Editor/CloseTabsMiddleMouse", &closeTabs), MOXPreferences::eSuccess);
    EXPECT_FALSE(closeTabs);
}

TEST_F(PreferencesDialogTest, BrowsingFillsAPathAndACancelledChoiceKeepsIt)
{
    struct Case
    {
        const char* field;
        const char* button;
        const char* title;
    };
    const Case cases[] = {{"pathToLumaforge", "browseLumaforge", "Path to Lumaforge"},
                          {"compilerPath", "browseCompilerPathBtn", "Select Shader Compiler Executable"}};
    const QString chosen = makeFile("tools/chosen");
    dialog->show();
    W<QComboBox>("compilerCombo")->setCurrentIndex(3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        auto* field = W<QLineEdit>(c.field);
        field->setText("/kept/path");
        QString title;
        whenModal(
            [&title](QWidget* w)
            {
                title = w->windowTitle();
                qobject_cast<QDialog*>(w)->reject();
            });
        W<QPushButton>(c.button)->click();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(field->text(), "/kept/path");

        whenModal([chosen](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), chosen); });
        W<QPushButton>(c.button)->click();
        EXPECT_EQ(field->text(), QDir::toNativeSeparators(chosen));
    }
    // A path browsed for is chosen only with OK.
    EXPECT_EQ(Editor()->m_compilerPath, "");
    Cancel();
    EXPECT_EQ(Editor()->m_compilerPath, "");
}

TEST_F(PreferencesDialogTest, EveryWayOfCancellingDropsEveryPagesEdits)
{
    // First every key the dialog writes goes into the file, so that an OK without an edit has
    // nothing to add.
    dialog->show();
    Ok();
    const bool bold = CShaderHighlightController::GetController()
                          ->getSyntaxRulesTable()
                          .value(ESyntaxMode::GLSL)
                          .value("Keywords")
                          .format.fontWeight() == 75;
    for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
    {
        SCOPED_TRACE(way.what);
        const QByteArray stored = Bytes(StoreFile());
        dialog->show();
        SelectRule("GLSL", "Keywords");
        W<QCheckBox>("boldCheckbox")->click();
        W<QLineEdit>("TabSize")->setText("7");
        W<QCheckBox>("closeTabsWithMiddleMouse")->click();
        W<QLineEdit>("pathToLumaforge")->setText("/cancelled/LumaforgeGUI");
        way.cancel(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Bytes(StoreFile()), stored);

        dialog->show();
        EXPECT_EQ(W<QCheckBox>("boldCheckbox")->isChecked(), bold);
        Ok();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Bytes(StoreFile()), stored);
        EXPECT_EQ(CShaderHighlightController::GetController()
                          ->getSyntaxRulesTable()
                          .value(ESyntaxMode::GLSL)
                          .value("Keywords")
                          .format.fontWeight() == 75,
                  bold);
        EXPECT_NE(host->settings->texToolPath, "/cancelled/LumaforgeGUI");
    }
}

TEST_F(PreferencesDialogTest, OkThatCannotStoreThePreferencesSaysWhyAndStaysOpenWithTheEdits)
{
    const QString folder = ConfigFolder();
    const QString file = StoreFile();
    for (const moxtest::UnwritableStoreCase& c : moxtest::UnwritableStoreCases(folder, file))
    {
        SCOPED_TRACE(c.what);
        dialog->show();
        Ok();
        ASSERT_FALSE(dialog->isVisible());
        c.spoil();
        const QFileInfo before(file);
        const QByteArray stored = before.isFile() ? Bytes(file) : QByteArray();

        dialog->show();
        const bool closeTabs = W<QCheckBox>("closeTabsWithMiddleMouse")->isChecked();
        W<QCheckBox>("closeTabsWithMiddleMouse")->click();
        auto box = std::make_shared<QString>();
        whenModal(
            [box](QWidget* w)
            {
                auto* message = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(message, nullptr);
                *box = message->windowTitle() + "|" + message->text() + "|" + message->informativeText();
                message->button(QMessageBox::Ok)->click();
            });
        std::unique_ptr<moxtest::FileSizeLimit> limit;
        if (c.limitSize)
        {
            ASSERT_GT(stored.size(), 1024);
            limit = std::make_unique<moxtest::FileSizeLimit>(1024);
            ASSERT_TRUE(limit->Held());
        }
        Ok();
        limit.reset();
        stopModalWatchers();

        EXPECT_TRUE(
            box->startsWith("Preferences Not Saved|The preferences could not be saved to \"" + file + "\".|"))
            << box->toStdString();
        EXPECT_TRUE(box->contains(c.reason)) << box->toStdString();
        EXPECT_TRUE(box->contains("press OK again")) << box->toStdString();
        // Nothing of the store changed on disk, and the dialog still holds the edit.
        EXPECT_EQ(QFileInfo(file).isFile(), before.isFile());
        EXPECT_EQ(QFileInfo(file).isDir(), before.isDir());
        if (before.isFile())
        {
            EXPECT_EQ(Bytes(file), stored);
        }
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(W<QCheckBox>("closeTabsWithMiddleMouse")->isChecked(), closeTabs);

        // With the cause gone, OK again stores the edit and closes.
        c.mend();
        Ok();
        EXPECT_FALSE(dialog->isVisible());
        MOXPreferences reread(c_store, MOXPreferences::eUser);
        std::string error;
        ASSERT_TRUE(reread.load(error, false)) << error;
        bool storedCloseTabs = closeTabs;
        ASSERT_EQ(reread.getValue("Editor/CloseTabsMiddleMouse", &storedCloseTabs), MOXPreferences::eSuccess);
        EXPECT_NE(storedCloseTabs, closeTabs);
    }
}

// A relative compiler path names the program in the folder current when the user gives it, so a
// scene opened later in another folder changes nothing; a path as saved and left untouched keeps
// its bytes, relative or not.
TEST_F(PreferencesDialogTest, ARelativeCompilerPathIsTheProgramItNamedWhenGiven)
{
    const QString folder = home() + QStringLiteral("/work area");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/tools")));
    QFile program(folder + QStringLiteral("/tools/esslc"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    ASSERT_TRUE(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));

    // "~" is the home folder only as a shell takes it: unquoted, at the start.
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/bin")));
    ASSERT_TRUE(QFile::copy(program.fileName(), home() + QStringLiteral("/bin/esslc")));
    const struct
    {
        const char* what;
        QString stored;
        const char* typed; // nullptr: the field left as shown
        QString saved;
        bool asks; // whether OK says that the path names no program
    } cases[] = {
        // Kept as a command that reads back as that one program: "work area" holds a blank.
        {"typed relative", "", "tools/esslc", '"' + folder + QStringLiteral("/tools/esslc\""), false},
        {"typed with ..", "", "tools/../tools/esslc", '"' + folder + QStringLiteral("/tools/esslc\""), false},
        {"typed single quoted, absolute", "", "'/opt/My Compilers/esslc' -O2",
         "'/opt/My Compilers/esslc' -O2", true},
        {"typed relative with an argument", "", "tools/esslc -O2",
         '"' + folder + QStringLiteral("/tools/esslc\" -O2"), false},
        {"typed in the home folder", "", "~/bin/esslc", home() + QStringLiteral("/bin/esslc"), false},
        {"typed in the home folder with arguments", "", "~/bin/esslc -O2 -x",
         home() + QStringLiteral("/bin/esslc -O2 -x"), false},
        {"a bare name", "", "esslc", "esslc", true},
        {"stored relative, untouched", "tools/esslc", nullptr, "tools/esslc", false},
        {"stored absolute, untouched", "/opt/esslc", nullptr, "/opt/esslc", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreCompiler(3, c.stored);
        dialog->show();
        if (c.typed)
            W<QLineEdit>("compilerPath")->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(OkAnswering(QMessageBox::Save).shown, c.asks);
        EXPECT_EQ(QString::fromStdString(Editor()->CompilerSettings().GLSLES), c.saved);
        EXPECT_EQ(Editor()->m_compilerPath, c.saved);
        EXPECT_EQ(host->settings->compilerIndex, 3);
    }
    ASSERT_TRUE(QDir::setCurrent(before));
}

// A custom path that names no executable file is said at OK, with the path as the compiles would
// run it and why, before anything is saved: Cancel (and Escape) on the question go back to the
// dialog with the path typed and nothing saved; Save keeps the path all the same.
TEST_F(PreferencesDialogTest, ACustomPathThatNamesNoProgramIsSaidAtOKNamingIt)
{
    const QString folder = home() + QStringLiteral("/work area");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/a folder")));
    ASSERT_FALSE(makeFile(QStringLiteral("work area/not executable"), "#!/bin/sh\n").isEmpty());
    const moxtest::CurrentFolderBack back;
    ASSERT_TRUE(QDir::setCurrent(folder));
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/tools/folder")));
    ASSERT_FALSE(makeFile(QStringLiteral("tools/compiler"), "#!/bin/sh\n").isEmpty());
    const struct
    {
        const char* what;
        const char* typed;
        QString named; // the program the box names
        const char* why;
        QString saved;
    } cases[] = {
        {"missing", "/opt/no/such/esslc", QStringLiteral("/opt/no/such/esslc"), "there is no such file",
         QStringLiteral("/opt/no/such/esslc")},
        {"missing in the home folder", "~/bin/esslc", home() + QStringLiteral("/bin/esslc"),
         "there is no such file", home() + QStringLiteral("/bin/esslc")},
        {"missing, relative", "tools/esslc", folder + QStringLiteral("/tools/esslc"), "there is no such file",
         '"' + folder + QStringLiteral("/tools/esslc\"")},
        {"a folder", "./a folder", folder + QStringLiteral("/a folder"), "it is a folder",
         '"' + folder + QStringLiteral("/a folder\"")},
        {"not executable", "./not executable", folder + QStringLiteral("/not executable"),
         "it is not executable", '"' + folder + QStringLiteral("/not executable\"")},
        // The program of a command with an argument, not the whole text.
        {"not executable, with an argument", "~/tools/compiler -O2",
         home() + QStringLiteral("/tools/compiler"), "it is not executable",
         home() + QStringLiteral("/tools/compiler -O2")},
        {"a folder, with an argument", "~/tools/folder -O2", home() + QStringLiteral("/tools/folder"),
         "it is a folder", home() + QStringLiteral("/tools/folder -O2")},
        {"single quoted, missing", "'/opt/My Compilers/esslc'", QStringLiteral("/opt/My Compilers/esslc"),
         "there is no such file", QStringLiteral("'/opt/My Compilers/esslc'")},
        // A quoted empty word is a program of no name, which no shell can run: the compiles do
        // not fall back on the listed compiler as they do for an empty path.
        {"an empty program, with an argument", "'' -O2", QString(), "there is no such file",
         QStringLiteral("'' -O2")},
        {"an empty program", "\"\"", QString(), "there is no such file", QStringLiteral("\"\"")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreCompiler(2, "");
        host->settings->compilerIndex = 2;
        Editor()->m_compilerPath.clear();
        dialog->show();
        W<QComboBox>("compilerCombo")->setCurrentIndex(3);
        W<QLineEdit>("compilerPath")->setText(QString::fromUtf8(c.typed));
        const std::function<void(QWidget*, SBox&)> backs[] = {
            [](QWidget* box, SBox& seen) { Answer(seen, QMessageBox::Cancel)(box); },
            [](QWidget* box, SBox& seen)
            {
                seen.shown = true;
                QTest::keyClick(box, Qt::Key_Escape);
            },
        };
        for (const auto& back : backs)
        {
            SBox seen;
            whenModal([&](QWidget* box) { back(box, seen); });
            Ok();
            stopModalWatchers();
            ASSERT_TRUE(seen.shown);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(W<QLineEdit>("compilerPath")->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(Editor()->CompilerSettings().CompilerSelection, 2);
            EXPECT_EQ(Editor()->CompilerSettings().GLSLES, "");
            EXPECT_EQ(Editor()->m_compilerPath, "");
            EXPECT_EQ(host->settings->compilerIndex, 2);
        }
        const SBox seen = OkAnswering(QMessageBox::Save);
        EXPECT_EQ(seen.title, QStringLiteral("Compiler Cannot Start"));
        EXPECT_EQ(
            seen.text,
            QStringLiteral("No compiler can start from \"%1\": %2.").arg(c.named, QLatin1String(c.why)));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(QString::fromStdString(Editor()->CompilerSettings().GLSLES), c.saved);
        EXPECT_EQ(Editor()->m_compilerPath, c.saved);
        EXPECT_EQ(Editor()->CompilerSettings().CompilerSelection, 3);
        EXPECT_EQ(host->settings->compilerIndex, 3);
    }
}
