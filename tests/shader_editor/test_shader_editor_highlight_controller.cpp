// The highlight controller: default rules, the overlay of the stored colours
// and font, and writing them back. The store is filled before the controller
// first reads it (once per process).
#include "AppEnvironment.h"

#include "prefs/MOXPreferences.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderHighlightController.h"
#include "shader_editor/SyntaxRuleLists.h"

#include <QSignalSpy>

#include <string>

namespace
{
// The environment, the controller's app name and SStore share this one name, so the tests read
// back the same preferences the controller saves.
const char* const c_store = "HighlightControllerTest";

// Fills the store with a few chosen attributes before any test runs. Each entry has a matching
// check below, so changing a value here means changing the expectation with it.
class CStoredColoursEnvironment : public CAppEnvironment
{
public:
    CStoredColoursEnvironment() : CAppEnvironment("test_shader_editor_highlight_controller") {}

protected:
    void Ready(const QString&) override
    {
        CShaderEditController::SetAppName(c_store);
        MOXPreferences store(c_store, MOXPreferences::eUser);
        std::string error;
        ASSERT_TRUE(store.load(error, true)) << error;
        store.setValue("Colours/GLSLKeywords/Bold", true);
        store.setValue("Colours/HLSLKeywords/Bold", false);
        // Colours are stored as signed 32-bit ARGB: -65536 is 0xFFFF0000, opaque red, which the
        // first test expects as QColor(255, 0, 0).
        store.setValue("Colours/OpenCLTypes/Foreground", -65536);
        store.setValue("Colours/JEX2Tags/Underline", true);
        store.setValue("Colours/Plain textText/Background", static_cast<int>(0xFF102030u));
        // Of the wrong type: ignored, the default stays.
        store.setValue("Colours/GLSLTypes/Foreground", std::string("red"));
        // No font face is stored beside this size, so the font test sees how a size of zero alone
        // is treated.
        store.setValue("Editor/FontSize", 0);
        ASSERT_TRUE(store.save(true));
    }
};

// Registered while the globals are initialised, so it is in place before the tests are run.
// GoogleTest takes ownership of the pointer; it must not be deleted here.
testing::Environment* const c_environment = testing::AddGlobalTestEnvironment(new CStoredColoursEnvironment);

// Reads the format the controller holds now, overlay included. An unknown rule name yields a
// default-built rule instead of a failure, so a misspelt name would let the EXPECT_FALSE checks
// pass on an empty format.
QTextCharFormat RuleFormat(ESyntaxMode::Type mode, const char* rule)
{
    return CShaderHighlightController::GetController()
        ->getSyntaxRules(mode)
        .value(QString::fromUtf8(rule))
        .format;
}

// Loads the preferences anew through its own object, so the checks see what was saved and not what
// the controller holds in memory.
struct SStore
{
    MOXPreferences prefs{c_store, MOXPreferences::eUser};
    SStore()
    {
        std::string error;
        prefs.load(error, true);
    }
    int Int(const std::string& key)
    {
        // No test expects 12345, so a read that leaves the variable alone cannot pass for a stored
        // value.
        int value = 12345;
        EXPECT_EQ(prefs.getValue(key, &value), MOXPreferences::eSuccess) << key;
        return value;
    }
    bool Bool(const std::string& key)
    {
        bool value = false;
        // The status matters as much as the value: false is also an expected answer, and only the
        // status tells a stored false from an absent key.
        EXPECT_EQ(prefs.getValue(key, &value), MOXPreferences::eSuccess) << key;
        return value;
    }
};

// The controller is shared by all tests in the process. This test and the next two expect the
// state as first loaded, so they have to run before the saving test, which changes the GLSL
// builtins, the font and JEX3.
TEST(HighlightControllerTest, StoredAttributesOverlayTheDefaults)
{
    EXPECT_EQ(RuleFormat(ESyntaxMode::GLSL, "Keywords").fontWeight(), 75);
    // Only Bold was stored for this rule, so the default blue has to survive the overlay.
    EXPECT_EQ(RuleFormat(ESyntaxMode::GLSL, "Keywords").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(RuleFormat(ESyntaxMode::HLSL, "Keywords").fontWeight(), 50);
    // A stored false sets the normal weight explicitly; it does not merely leave the property
    // unset.
    EXPECT_TRUE(RuleFormat(ESyntaxMode::HLSL, "Keywords").hasProperty(QTextFormat::FontWeight));
    EXPECT_EQ(RuleFormat(ESyntaxMode::OpenCL, "Types").foreground(),
              QBrush(QColor(255, 0, 0), Qt::SolidPattern));
    EXPECT_EQ(RuleFormat(ESyntaxMode::JEX2, "Tags").underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(RuleFormat(ESyntaxMode::PlainText, "Text").background().color(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(RuleFormat(ESyntaxMode::GLSL, "Types").foreground().color(), QColor(96, 0, 96));
    // Unset attributes stay unset on the rules not touched.
    EXPECT_FALSE(RuleFormat(ESyntaxMode::GLSL, "Builtins").hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(RuleFormat(ESyntaxMode::GLSL, "Builtins").fontUnderline());
}

TEST(HighlightControllerTest, FontSizeOfZeroKeepsTheDefaultFont)
{
    const QFont& font = CShaderHighlightController::GetController()->Font();
    EXPECT_EQ(font.family(), QStringLiteral("Menlo"));
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_FALSE(font.italic());
}

TEST(HighlightControllerTest, DefaultTableHoldsTheRulesOfEveryMode)
{
    SyntaxRulesTable table;
    CShaderHighlightController::GetController()->getDefaultRulesTable(&table);

    const QStringList code = {QStringLiteral("Builtins"), QStringLiteral("Keywords"),
                              QStringLiteral("Types")};
    // The lists are compared in order, so the expected names are written alphabetically.
    EXPECT_EQ(table.value(ESyntaxMode::GLSL).keys(), code);
    EXPECT_EQ(table.value(ESyntaxMode::HLSL).keys(), code);
    EXPECT_EQ(table.value(ESyntaxMode::OpenCL).keys(), code);
    EXPECT_EQ(table.value(ESyntaxMode::KVN_ray_tracing).keys(), code);
    EXPECT_EQ(table.value(ESyntaxMode::JEX2).keys(),
              QStringList({QStringLiteral("Keywords"), QStringLiteral("Tags"), QStringLiteral("Values")}));
    EXPECT_EQ(table.value(ESyntaxMode::PlainText).keys(), QStringList({QStringLiteral("Text")}));
    EXPECT_FALSE(table.contains(ESyntaxMode::JEX3));
    EXPECT_TRUE(CShaderHighlightController::GetController()->getSyntaxRules(ESyntaxMode::JEX3).isEmpty());

    // Sizes after duplicates collapse; the ray-tracing keywords are the GLSL ES ones and three more.
    EXPECT_EQ(table[ESyntaxMode::GLSL][QStringLiteral("Keywords")].patterns.size(), RX_GLSLESNumKeywords);
    EXPECT_EQ(RX_GLSLESNumKeywords, 125);
    EXPECT_EQ(RX_GLSLESNumBuiltins, 201);
    EXPECT_EQ(RX_GLSLESNumTypes, 136);
    EXPECT_EQ(RX_KVNRAYNumKeywords, 128);
    EXPECT_TRUE(table[ESyntaxMode::KVN_ray_tracing][QStringLiteral("Keywords")].patterns.contains(
        QStringLiteral("\\brayInputHandlerKVN\\b")));
    // Patterns are held in a set, so this compares content and not order.
    EXPECT_EQ(table[ESyntaxMode::KVN_ray_tracing][QStringLiteral("Types")].patterns,
              table[ESyntaxMode::GLSL][QStringLiteral("Types")].patterns);
    EXPECT_TRUE(table[ESyntaxMode::GLSL][QStringLiteral("Builtins")].patterns.contains(
        QStringLiteral("\\bgl_Position\\b")));
    EXPECT_TRUE(table[ESyntaxMode::JEX2][QStringLiteral("Values")].patterns.contains(
        QStringLiteral("\\bCOLOR[0-9]+\\b")));
    EXPECT_EQ(table[ESyntaxMode::PlainText][QStringLiteral("Text")].patterns,
              QSet<QString>({QStringLiteral(".")}));

    const QTextCharFormat tags = table[ESyntaxMode::JEX2][QStringLiteral("Tags")].format;
    EXPECT_EQ(tags.foreground(), QBrush(QColor(0, 100, 180), Qt::SolidPattern));
    EXPECT_EQ(tags.background(), QBrush(QColor(244, 244, 244), Qt::SolidPattern));
    EXPECT_FALSE(tags.hasProperty(QTextFormat::FontWeight));
    const QTextCharFormat text = table[ESyntaxMode::PlainText][QStringLiteral("Text")].format;
    EXPECT_EQ(text.fontWeight(), 50);
    // Either property will do: what counts is that the underline is set explicitly, whatever its
    // value.
    EXPECT_TRUE(text.hasProperty(QTextFormat::FontUnderline) ||
                text.hasProperty(QTextFormat::TextUnderlineStyle));
}

// Saving writes every rule (JEX3's too), announces the colours before the file
// is written, and what was written reads back; a weight other than 75 is not bold.
TEST(HighlightControllerTest, SaveWritesEveryRuleAndReadsBack)
{
    CShaderHighlightController* controller = CShaderHighlightController::GetController();
    QSignalSpy coloursChanged(controller, &CShaderHighlightController::SyntaxColoursChanged);
    QSignalSpy fontChanged(controller, &CShaderHighlightController::FontChanged);

    // Starts from the current format so that only the weight and the foreground differ from what
    // was loaded.
    QTextCharFormat semiBold = RuleFormat(ESyntaxMode::GLSL, "Builtins");
    semiBold.setFontWeight(63);
    semiBold.setForeground(QColor(1, 2, 3));
    controller->setRuleFormat(ESyntaxMode::GLSL, QStringLiteral("Builtins"), semiBold);
    QTextCharFormat jex3;
    jex3.setForeground(QColor(9, 9, 9));
    controller->setRuleFormat(ESyntaxMode::JEX3, QStringLiteral("Keywords"), jex3);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(13);
    controller->OnSetFont(font);
    // Has to stop the test on failure, because the next line indexes the first recorded signal.
    ASSERT_EQ(fontChanged.count(), 1);
    EXPECT_EQ(fontChanged[0][0].value<QFont>().pointSize(), 13);

    controller->savePreferences();
    // Counted since before the two setRuleFormat calls, so those and the save together give a
    // single signal.
    EXPECT_EQ(coloursChanged.count(), 1);

    SStore store;
    // -16776961 is 0xFF0000FF, the default opaque blue: defaults are written out too, not just
    // changed attributes.
    EXPECT_EQ(store.Int("Colours/GLSLKeywords/Foreground"), -16776961);
    EXPECT_EQ(store.Int("Colours/GLSLKeywords/Background"), -1);
    EXPECT_TRUE(store.Bool("Colours/GLSLKeywords/Bold"));
    // -263173 is 0xFFFBFBFB, an opaque light grey of 251 in each channel.
    EXPECT_EQ(store.Int("Colours/JEX2Keywords/Background"), -263173);
    EXPECT_FALSE(store.Bool("Colours/GLSLBuiltins/Bold"));
    EXPECT_EQ(store.Int("Colours/GLSLBuiltins/Foreground"), static_cast<int>(0xFF010203u));
    // This came from the environment's store, and so has survived being loaded and written again.
    EXPECT_TRUE(store.Bool("Colours/JEX2Tags/Underline"));
    // A format without a background brush is written as opaque black.
    EXPECT_EQ(store.Int("Colours/JEX3Keywords/Background"), static_cast<int>(0xFF000000u));
    EXPECT_EQ(store.Int("Colours/JEX3Keywords/Foreground"), static_cast<int>(0xFF090909u));
    EXPECT_EQ(store.Int("Editor/FontSize"), 13);
    std::string family;
    EXPECT_EQ(store.prefs.getValue("Editor/FontFace", &family), MOXPreferences::eSuccess);
    EXPECT_EQ(family, "DejaVu Sans Mono");

    controller->LoadPreferences();
    // The weight of 63 does not survive the round trip: it was stored as Bold false, which loads
    // as 50.
    EXPECT_EQ(RuleFormat(ESyntaxMode::GLSL, "Builtins").fontWeight(), 50);
    EXPECT_EQ(RuleFormat(ESyntaxMode::GLSL, "Builtins").foreground().color(), QColor(1, 2, 3));
    EXPECT_EQ(controller->Font().pointSize(), 13);
    // Still one: loading the preferences again does not announce the colours.
    EXPECT_EQ(coloursChanged.count(), 1);
}
} // namespace
