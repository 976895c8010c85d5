// The editor settings page and the editor colours page of the preferences: what they show of
// the editor's controllers, and what saving and discarding leave in the controllers and in
// the store (the program's HOME is a fresh temporary folder).
#include "WidgetEnvironment.h"

#include "../support/QtDecimalCommaLocale.h"

#include "gui_common/ColourSelectButton.h"
#include "prefs/MOXPreferences.h"
#include "shader_editor/EditorColoursPreferencesWidget.h"
#include "shader_editor/EditorPreferencesWidget.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderHighlightController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

namespace
{
// The controllers and SStore share this one name, so what a page saves through a controller can be
// read back here from the same store.
const char c_store[] = "SettingsPagesTest";

// Registered while the statics are initialised, so the environment is known before googletest runs
// a test. Googletest owns the object from then on, and nothing here deletes it.
testing::Environment* const c_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_settings_pages"));

// Sets the store name before each fetch of the controller, so it does not matter which test or
// helper asks for it first.
CShaderEditController* Editor()
{
    CShaderEditController::SetAppName(c_store);
    return CShaderEditController::GetController();
}

// The name goes in through the edit controller's static setter here too, so both controllers work
// on the same store.
CShaderHighlightController* Highlight()
{
    CShaderEditController::SetAppName(c_store);
    return CShaderHighlightController::GetController();
}

// Returns a copy of the rule's format as the controller holds it now, not what a page has pending.
// A misspelt rule name gives an empty default format rather than an error.
QTextCharFormat Rule(ESyntaxMode::Type mode, const char* rule)
{
    return Highlight()->getSyntaxRulesTable().value(mode).value(QString::fromLatin1(rule)).format;
}

// Reads the saved preferences afresh on construction, apart from the controllers' state in memory.
// It has to be created after the save under test, because a later save does not reach an instance
// already loaded.
struct SStore
{
    MOXPreferences prefs{c_store, MOXPreferences::eUser};
    SStore()
    {
        std::string error;
        EXPECT_TRUE(prefs.load(error, true)) << error;
    }
    // A failed read is recorded and gives 0 or false from the value-initialised variable. EXPECT
    // is used because ASSERT needs a function that returns void.
    template <class T> T Get(const std::string& key)
    {
        T value{};
        EXPECT_EQ(prefs.getValue(key, &value), MOXPreferences::eSuccess) << key;
        return value;
    }
};

// Searches the page and its descendants for a child of type T with this object name. A missing one
// is recorded with its name and null is returned, so the names must match those the page gives its
// widgets.
template <class T> T* W(QWidget* page, const char* name)
{
    T* w = page->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The settings of a store that holds nothing, and the default colours and font.
class SettingsPagesTest : public testing::Test
{
protected:
    // The controllers outlive a single test, so each test starts by putting back the settings,
    // rules and font. Tests that loop over cases call this again themselves, so that one case does
    // not inherit what another saved.
    void SetUp() override
    {
        // Fields not set here keep their defaults. The tests below count on some of them, such as
        // a tab size of 4 and both highlight boxes being on.
        Settings::SEditor editor;
        editor.CursorMatchColour = QColor(196, 255, 255);
        editor.FindResultColour = QColor(255, 255, 128);
        // The mask chooses which fields are taken over. 0x3FF has the ten low bits set, among them
        // the 0x200 and 0x40 that a later test passes on their own.
        Editor()->SetEditorSettings(editor, 0x3FF);
        SyntaxRulesTable defaults;
        Highlight()->getDefaultRulesTable(&defaults);
        // setRuleFormat takes one rule at a time, so the whole default table is walked, mode by
        // mode and rule by rule.
        for (auto mode = defaults.cbegin(); mode != defaults.cend(); ++mode)
            for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule)
                Highlight()->setRuleFormat(mode.key(), rule.key(), rule.value().format);
        Highlight()->OnSetFont(Highlight()->DefaultFont());
        // Writes the defaults out as well. Without this the store would still hold the colours and
        // font that an earlier test saved.
        Highlight()->savePreferences();
    }
};

class EditorSettingsPage : public SettingsPagesTest
{
};

class EditorColoursPage : public SettingsPagesTest
{
protected:
    // Makes a rule's row current, or the mode's own row when rule is null. It returns void so that
    // ASSERT can be used, which ends this helper but not the calling test.
    static void Select(QWidget* page, const char* mode, const char* rule)
    {
        auto* tree = W<QTreeWidget>(page, "elementsTree");
        const QList<QTreeWidgetItem*> modes = tree->findItems(QString::fromLatin1(mode), Qt::MatchExactly);
        // Without a recursive flag findItems looks at the top level alone, where the modes are.
        // The check also guards the modes[0] used below.
        ASSERT_EQ(modes.size(), 1) << mode;
        if (!rule)
        {
            tree->setCurrentItem(modes[0]);
            return;
        }
        for (int i = 0; i < modes[0]->childCount(); ++i)
            if (modes[0]->child(i)->text(0) == QLatin1String(rule))
                tree->setCurrentItem(modes[0]->child(i));
        // If no child has that name the loop leaves the earlier row current, and this check
        // catches it.
        ASSERT_EQ(tree->currentItem()->text(0), QLatin1String(rule));
    }
    // The foreground and background colour buttons: unnamed, in the grid beside their labels.
    static std::pair<ColourSelectButton*, ColourSelectButton*> Buttons(QWidget* page)
    {
        auto* grid = page->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        EXPECT_NE(grid, nullptr);
        // Column 1 holds the buttons: row 0 the foreground, row 1 the background. The casts give
        // null if the layout changes and another kind of widget sits there.
        return {qobject_cast<ColourSelectButton*>(grid->itemAtPosition(0, 1)->widget()),
                qobject_cast<ColourSelectButton*>(grid->itemAtPosition(1, 1)->widget())};
    }
    static QColor Foreground(QWidget* page) { return Buttons(page).first->GetColour(); }
    // The format of the sample's first character.
    static QTextCharFormat Sample(QWidget* page)
    {
        QTextCursor cursor(W<QTextEdit>(page, "SampleText")->document());
        // A cursor reports the format of the character before it, so position 1 reads the first
        // character.
        cursor.setPosition(1);
        return cursor.charFormat();
    }
};
} // namespace

TEST_F(EditorSettingsPage, ShowsTheSettingsAndTheBoxesGovernTheirColours)
{
    Settings::SEditor stored = Editor()->EditorSettings();
    stored.TabSize = 6;
    stored.TreatTabAsSpace = true;
    stored.HighlightFindResults = false;
    // The settings have to be in the controller before the page is built, since the page takes its
    // values from there at that point.
    Editor()->SetEditorSettings(stored, 0x3FF);

    CEditorPreferencesWidget page;
    EXPECT_EQ(W<QLineEdit>(&page, "TabSize")->text(), "6");
    EXPECT_TRUE(W<QCheckBox>(&page, "TabAsSpaceCheckbox")->isChecked());
    EXPECT_TRUE(W<QCheckBox>(&page, "CursorMatchCheckbox")->isChecked());
    EXPECT_FALSE(W<QCheckBox>(&page, "FindResultCheckbox")->isChecked());
    EXPECT_EQ(W<ColourSelectButton>(&page, "CursorMatchColButton")->GetColour(), QColor(196, 255, 255));
    // The colour is shown although its box is off, so switching the highlight off does not lose
    // the chosen colour.
    EXPECT_EQ(W<ColourSelectButton>(&page, "FindResultColButton")->GetColour(), QColor(255, 255, 128));

    struct Case
    {
        const char* box;
        const char* label;
        const char* button;
    };
    const Case cases[] = {{"CursorMatchCheckbox", "CursorMatchBGColourLabel", "CursorMatchColButton"},
                          {"FindResultCheckbox", "FindResultBGColourLabel", "FindResultColButton"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box);
        // Starts with false so that both directions are tried. For the find results box, already
        // off, the first step changes nothing and so checks the state the page itself set when it
        // was built.
        for (bool on : {false, true, false})
        {
            W<QCheckBox>(&page, c.box)->setChecked(on);
            EXPECT_EQ(W<QLabel>(&page, c.label)->isEnabled(), on);
            EXPECT_EQ(W<ColourSelectButton>(&page, c.button)->isEnabled(), on);
        }
    }
}

TEST_F(EditorSettingsPage, SaveWritesTheControlsAndAnEmptyTabSizeKeepsTheOldOne)
{
    struct Case
    {
        QString tabSize;
        int stored;
    };
    // An empty field keeps the 4 from SetUp, while "0" is a value like any other and is stored as
    // 0.
    const Case cases[] = {{"", 4}, {"12", 12}, {"0", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tabSize.toStdString());
        // Puts the tab size back to 4. Otherwise the third case would start from the 12 saved by
        // the second, and the expected counts would not hold.
        SetUp();
        CEditorPreferencesWidget page;
        W<QLineEdit>(&page, "TabSize")->setText(c.tabSize);
        W<QCheckBox>(&page, "TabAsSpaceCheckbox")->setChecked(true);
        W<QCheckBox>(&page, "FindResultCheckbox")->setChecked(false);
        W<ColourSelectButton>(&page, "CursorMatchColButton")->SetColour(QColor(200, 10, 20));

        // The spies are made after SetUp and the edits, so they count only what OnSave announces.
        QSignalSpy tabSize(Editor(), &CShaderEditController::TabSizeChanged);
        QSignalSpy wordWrap(Editor(), &CShaderEditController::enableOutputWordWrapStateChanged);
        QSignalSpy settings(Editor(), &CShaderEditController::EditorSettingsChanged);
        page.OnSave();
        // Only a tab size changed from the 4 shown is announced; the word wrap, not on the
        // page, never is.
        EXPECT_EQ(tabSize.count(), c.stored != 4 ? 1 : 0);
        EXPECT_EQ(wordWrap.count(), 0);
        // One announcement covers all the changed fields. It comes in the empty tab size case too,
        // because the two boxes and the colour differ there as well.
        EXPECT_EQ(settings.count(), 1);

        const Settings::SEditor& now = Editor()->EditorSettings();
        EXPECT_EQ(now.TabSize, c.stored);
        EXPECT_TRUE(now.TreatTabAsSpace);
        EXPECT_FALSE(now.HighlightFindResults);
        EXPECT_TRUE(now.PerformCursorMatch);
        EXPECT_EQ(now.CursorMatchColour, QColor(200, 10, 20));
        SStore store;
        EXPECT_EQ(store.Get<int>("Editor/TabSize"), c.stored);
        EXPECT_TRUE(store.Get<bool>("Editor/TreatTabAsSpace"));
        EXPECT_FALSE(store.Get<bool>("Editor/HighlightFindResults"));
    }
}

TEST_F(EditorSettingsPage, FieldsThePageDoesNotShowAreNeverWritten)
{
    CEditorPreferencesWidget page;
    // Changed by other commands while the page is up, and not loaded again.
    Editor()->OnToggledDisplayWhitespace(true);
    // The copy is taken after whitespace was switched on, and the mask below limits the call to
    // the two fields changed in it.
    Settings::SEditor other = Editor()->EditorSettings();
    other.EnableOutputWordWrap = true;
    other.CloseTabsMiddleMouse = false;
    Editor()->SetEditorSettings(other, 0x200 | 0x40);

    // Gives OnSave a real change to write. If it wrote back the whole set of settings read when
    // the page was built, the three fields changed above would return to their old values.
    W<QLineEdit>(&page, "TabSize")->setText("5");
    page.OnSave();
    const Settings::SEditor& now = Editor()->EditorSettings();
    EXPECT_EQ(now.TabSize, 5);
    EXPECT_TRUE(now.ShowWhitespace);
    EXPECT_TRUE(now.EnableOutputWordWrap);
    EXPECT_FALSE(now.CloseTabsMiddleMouse);
    SStore store;
    EXPECT_TRUE(store.Get<bool>("Editor/ShowWhitespace"));
    EXPECT_TRUE(store.Get<bool>("Editor/EnableOutputWordWrap"));
    EXPECT_FALSE(store.Get<bool>("Editor/CloseTabsMiddleMouse"));
}

namespace
{
// The page on a decimal-comma desktop, German or French.
class EditorSettingsPageUnderDecimalComma : public SettingsPagesTest
{
protected:
    // Tries both locales once for the suite and remembers whether each could be had. Use stands to
    // the left of &&, so the second language is still tried after the first has failed.
    static void SetUpTestSuite()
    {
        s_made = true;
        for (const char* language : {"de_DE", "fr_FR"})
            s_made = moxtest::QtDecimalCommaLocale::Use(language) && s_made;
    }
    // Puts the process back after the last test of this suite, so that tests of other suites do
    // not run with a decimal comma.
    static void TearDownTestSuite() { moxtest::QtDecimalCommaLocale::Drop(); }
    void SetUp() override
    {
        SettingsPagesTest::SetUp();
        // A fatal failure in the fixture's SetUp makes googletest skip the test body, so a machine
        // without the locales reports this message and not misleading tab sizes.
        ASSERT_TRUE(s_made) << "the decimal-comma locales cannot be had (package locales)";
    }
    static inline bool s_made = false;
};
} // namespace

// A point typed into the tab size is refused as any other character that is not a digit, and
// never makes the size 0.
TEST_F(EditorSettingsPageUnderDecimalComma, APointOrACommaTypedIntoTheTabSizeIsRefused)
{
    struct Case
    {
        const char* typed;
        int stored;
    };
    // Each key is judged alone: for "1.5" the 1 is taken, the point is dropped and the 5 is added,
    // which gives 15. The comma, the decimal sign of both locales, is dropped in the same way.
    const Case cases[] = {{"4.", 4}, {"1.5", 15}, {"1,5", 15}, {"8", 8}};
    for (const char* language : {"de_DE", "fr_FR"})
    {
        // The language is switched before the page is built, so the page's controls are created
        // under that locale.
        ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use(language));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(language) + " \"" + c.typed + "\"");
            SetUp();
            CEditorPreferencesWidget page;
            auto* field = W<QLineEdit>(&page, "TabSize");
            // With the shown 4 selected, the first accepted key replaces it. Without this, typing
            // "8" would add to the 4 instead.
            field->selectAll();
            // Real key events go through the field's check of typed input, which setText would
            // bypass.
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            page.OnSave();
            EXPECT_EQ(Editor()->EditorSettings().TabSize, c.stored) << field->text().toStdString();
        }
    }
}

// Saving pages the user did not change announces nothing: no editor re-reads its settings,
// takes a font or re-colours its text.
TEST_F(SettingsPagesTest, SavingUnchangedPagesAnnouncesNothing)
{
    CEditorPreferencesWidget settingsPage;
    CEditorColoursPreferencesWidget coloursPage;
    // Looked at and changed back.
    W<QLineEdit>(&settingsPage, "TabSize")->setText("8");
    // Back at the value first shown. The page therefore has to compare values when saving; a mere
    // note that a control was touched would announce a change here.
    W<QLineEdit>(&settingsPage, "TabSize")->setText("4");
    W<QCheckBox>(&coloursPage, "boldCheckbox")->click();
    W<QCheckBox>(&coloursPage, "boldCheckbox")->click();

    QSignalSpy tabSize(Editor(), &CShaderEditController::TabSizeChanged);
    QSignalSpy wordWrap(Editor(), &CShaderEditController::enableOutputWordWrapStateChanged);
    QSignalSpy settings(Editor(), &CShaderEditController::EditorSettingsChanged);
    QSignalSpy font(Highlight(), &CShaderHighlightController::FontChanged);
    QSignalSpy colours(Highlight(), &CShaderHighlightController::SyntaxColoursChanged);
    settingsPage.OnSave();
    coloursPage.OnSave();
    // The sum is zero only if all five counts are zero, as a count cannot be negative.
    EXPECT_EQ(tabSize.count() + wordWrap.count() + settings.count() + font.count() + colours.count(), 0);

    // A change of a rule alone re-colours the editors and leaves their font alone.
    W<QCheckBox>(&coloursPage, "underlineCheckbox")->click();
    // The same spies go on counting from zero, so the checks below speak of this second save
    // alone.
    coloursPage.OnSave();
    EXPECT_EQ(font.count(), 0);
    EXPECT_EQ(colours.count(), 1);
    // No row was selected in this test, so the tick went to the element the page opens with, the
    // Text rule of plain text.
    EXPECT_TRUE(Rule(ESyntaxMode::PlainText, "Text").fontUnderline());
}

TEST_F(EditorColoursPage, FirstShowsPlainTextInTheDefaultFont)
{
    CEditorColoursPreferencesWidget page;
    auto* tree = W<QTreeWidget>(&page, "elementsTree");
    QStringList modes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        modes << tree->topLevelItem(i)->text(0);
        // The mode rows are headings: they cannot be selected, and they stand open so that their
        // rules are visible at once.
        EXPECT_FALSE(tree->topLevelItem(i)->flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(tree->topLevelItem(i)->isExpanded());
    }
    EXPECT_EQ(modes, QStringList({"Plain text", "GLSL", "HLSL", "OpenCL", "JEX2", "KVN_ray_tracing"}));
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->currentItem()->text(0), "Text");
    EXPECT_EQ(tree->currentItem()->parent()->text(0), "Plain text");

    EXPECT_EQ(Foreground(&page), QColor(Qt::black));
    EXPECT_EQ(Buttons(&page).second->GetColour(), QColor(Qt::white));
    EXPECT_FALSE(W<QCheckBox>(&page, "boldCheckbox")->isChecked());
    EXPECT_FALSE(W<QCheckBox>(&page, "underlineCheckbox")->isChecked());
    EXPECT_EQ(W<QComboBox>(&page, "fontSizeComboBox")->count(), 19);
    EXPECT_EQ(W<QComboBox>(&page, "fontSizeComboBox")->currentText(), "10");

    const QTextCharFormat sample = Sample(&page);
    EXPECT_EQ(W<QTextEdit>(&page, "SampleText")->document()->firstBlock().text(),
              "vec4 sample = mix(a, b, 0.5);");
    EXPECT_EQ(sample.foreground().color(), QColor(Qt::black));
    EXPECT_EQ(sample.background().color(), QColor(Qt::white));
    // This is the family named in the text format, not the font the system really draws with, so
    // the check does not need Menlo to be installed.
    EXPECT_EQ(sample.fontFamily().toStdString(), "Menlo");
    EXPECT_EQ(sample.fontPointSize(), 10.0);
}

TEST_F(EditorColoursPage, PendingChangesAreAppliedByOkAndDroppedByCancel)
{
    // Both ways out of the dialog run the same steps from the same defaults, so accept alone
    // decides what each check expects.
    for (bool accept : {false, true})
    {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        SetUp();
        CEditorColoursPreferencesWidget page;
        Select(&page, "GLSL", "Keywords");
        EXPECT_EQ(Foreground(&page), QColor(0, 0, 255));
        EXPECT_EQ(Sample(&page).foreground().color(), QColor(0, 0, 255));
        W<QCheckBox>(&page, "boldCheckbox")->click();
        // 75 is the weight Qt 5 gives to bold. The sample shows the pending change at once, while
        // the controller still has the old weight.
        EXPECT_EQ(Sample(&page).fontWeight(), 75);
        // The controller is not touched before the dialog is accepted.
        EXPECT_NE(Rule(ESyntaxMode::GLSL, "Keywords").fontWeight(), 75);

        QSignalSpy recoloured(Highlight(), &CShaderHighlightController::SyntaxColoursChanged);
        if (accept)
            page.OnSave();
        else
            page.onReject();
        EXPECT_EQ(Rule(ESyntaxMode::GLSL, "Keywords").fontWeight() == 75, accept);
        // Cancel also returns the page's own controls to the stored state, so the box is unticked
        // again.
        EXPECT_EQ(W<QCheckBox>(&page, "boldCheckbox")->isChecked(), accept);
        EXPECT_EQ(recoloured.count(), accept ? 1 : 0);
        // Declared outside the block so that the results outlive the store object. The value is
        // found even after Cancel, because SetUp saved one for this rule; a cancelled change
        // leaves it false, not absent.
        MOXPreferences::Result found = MOXPreferences::eNoValue;
        bool bold = false;
        {
            SStore store;
            found = store.prefs.getValue("Colours/GLSLKeywords/Bold", &bold);
        }
        EXPECT_EQ(found, MOXPreferences::eSuccess);
        EXPECT_EQ(bold, accept);
    }
}

// The size list cannot show a stored 30: it shows 24, and the 30 stays until the user chooses
// a size.
TEST_F(EditorColoursPage, ALargeFontShowsAs24AndIsKeptUntilASizeIsChosen)
{
    // The font is set before the page is built, so that the page meets a size its list does not
    // contain.
    Highlight()->OnSetFont(QFont(QStringLiteral("Menlo"), 30));
    Highlight()->savePreferences();
    CEditorColoursPreferencesWidget page;
    EXPECT_EQ(W<QComboBox>(&page, "fontSizeComboBox")->currentText(), "24");
    // Nothing was chosen, so the 24 on display must not be taken for the user's choice and written
    // over the 30.
    page.OnSave();
    EXPECT_EQ(Highlight()->Font().pointSize(), 30);
    EXPECT_EQ(SStore().Get<int>("Editor/FontSize"), 30);

    // The family alone changed: the size stays 30.
    auto* face = W<QFontComboBox>(&page, "fontFaceComboBox");
    const QString shown = face->currentFont().family();
    // Takes the first installed family that differs from the one shown and that the box offers, so
    // the test does not depend on particular fonts.
    for (const QString& family : QFontDatabase().families())
        if (family != shown && face->findText(family) >= 0)
        {
            face->setCurrentFont(QFont(family));
            break;
        }
    // On a machine with a single usable family the loop changes nothing, and the checks that
    // follow would prove nothing.
    ASSERT_NE(face->currentFont().family(), shown);
    page.OnSave();
    EXPECT_EQ(Highlight()->Font().pointSize(), 30);
    EXPECT_EQ(Highlight()->Font().family(), face->currentFont().family());
    EXPECT_EQ(SStore().Get<int>("Editor/FontSize"), 30);

    W<QComboBox>(&page, "fontSizeComboBox")->setCurrentText("12");
    page.OnSave();
    EXPECT_EQ(Highlight()->Font().pointSize(), 12);
    EXPECT_EQ(SStore().Get<int>("Editor/FontSize"), 12);
}

TEST_F(EditorColoursPage, OnlyTheUsersOwnActionsOnAnElementAreRecorded)
{
    struct Case
    {
        const char* what;
        std::function<void(QWidget*)> act;
    };
    const Case cases[] = {
        {"selecting elements", [](QWidget* p) { Select(p, "HLSL", "Types"); }},
        {"ticking a box on a mode row",
         [](QWidget* p)
         {
             // The null rule leaves the mode's heading current. Neither the tick nor the defaults
             // button has a rule to act on there, so the save must leave the table as it was.
             Select(p, "GLSL", nullptr);
             W<QCheckBox>(p, "underlineCheckbox")->click();
             W<QPushButton>(p, "defaultsButton")->click();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        // A copy, not a reference: it has to keep the old formats while the page saves into the
        // controller's own table.
        const SyntaxRulesTable before = Highlight()->getSyntaxRulesTable();
        CEditorColoursPreferencesWidget page;
        c.act(&page);
        page.OnSave();
        const SyntaxRulesTable& after = Highlight()->getSyntaxRulesTable();
        for (auto mode = before.cbegin(); mode != before.cend(); ++mode)
            for (auto rule = mode.value().cbegin(); rule != mode.value().cend(); ++rule)
                EXPECT_EQ(after.value(mode.key()).value(rule.key()).format, rule.value().format)
                    << ESyntaxMode::names[mode.key()] << " " << rule.key().toStdString();
    }
}

TEST_F(EditorColoursPage, DefaultsResetTheSelectedElementOnlyOnceAccepted)
{
    // Starts from the rule's present format and changes the colour alone, so the other properties
    // stay as they were.
    QTextCharFormat red = Rule(ESyntaxMode::GLSL, "Keywords");
    red.setForeground(QBrush(QColor(255, 0, 0), Qt::SolidPattern));
    Highlight()->setRuleFormat(ESyntaxMode::GLSL, QStringLiteral("Keywords"), red);
    // A second changed rule in the same mode shows how far the button reaches: Types must still be
    // red at the end.
    Highlight()->setRuleFormat(ESyntaxMode::GLSL, QStringLiteral("Types"), red);
    Highlight()->savePreferences();

    CEditorColoursPreferencesWidget page;
    Select(&page, "GLSL", "Keywords");
    EXPECT_EQ(Foreground(&page), QColor(255, 0, 0));
    W<QPushButton>(&page, "defaultsButton")->click();
    EXPECT_EQ(Foreground(&page), QColor(0, 0, 255));
    // The button changed only what the page shows. The controller keeps the red until OnSave.
    EXPECT_EQ(Rule(ESyntaxMode::GLSL, "Keywords").foreground().color(), QColor(255, 0, 0));
    page.OnSave();
    EXPECT_EQ(Rule(ESyntaxMode::GLSL, "Keywords").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(Rule(ESyntaxMode::GLSL, "Types").foreground().color(), QColor(255, 0, 0));
    // Colours are stored as a signed int of the form 0xAARRGGBB. Opaque blue is 0xFF0000FF, which
    // reads back as -16776961.
    EXPECT_EQ(SStore().Get<int>("Colours/GLSLKeywords/Foreground"), int(0xFF0000FFu));
}
