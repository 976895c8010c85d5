// The controller reads the store once, when it is created; these tests prepare
// the store before that first request. Built twice: with values of every kind
// in the store, and with a store file that is not a property list at all.
#include "AppEnvironment.h"
#include "ControllerTestSupport.h"

#include "compilers/CompilerTempDirectory.h"
#include "shader_editor/ShaderEditController.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{
#ifndef MOX_CORRUPT_STORE
void PrepareStore(const QString& home)
{
    MOXPreferences prefs(CShaderEditController::getAppName(), MOXPreferences::eUser);
    std::string error;
    ASSERT_TRUE(prefs.load(error, true)) << error;
    // The double quotes are part of the value, and the test below expects them back unstripped.
    prefs.setValue("Compiler/GLSLES", std::string("\"/opt/essl/bin/compiler\""));
    prefs.setValue("Compiler/TempDirectory", (home + QStringLiteral("/scratch")).toUtf8().toStdString());
    prefs.setValue("Compiler/CompilerSelection", 0);
    prefs.setValue("Compiler/OutputFontSize", 9);
    prefs.setValue("Compiler/CustomCompHistory", std::vector<std::string>{"/opt/a", "/opt/b c"});
    // Keys under Output land in the compiler settings beside those under Compiler, so
    // ShouldFormat, Warning and Error are checked on SCompiler. EnableOutputWordWrap is an Editor
    // key and is checked on SEditor.
    prefs.setValue("Output/ShouldFormat", false);
    // Colours with an alpha other than 0xFF come back opaque.
    prefs.setValue("Output/Warning", static_cast<int>(0x80123456u));
    // The bytes are alpha, red, green and blue from the top down: 0x00ABCDEF has alpha 0 and must
    // read back as QColor(0xAB, 0xCD, 0xEF, 0xFF).
    prefs.setValue("Output/Error", static_cast<int>(0x00ABCDEFu));
    prefs.setValue("Editor/PerformCursorMatch", false);
    prefs.setValue("Editor/HighlightFindResults", false);
    prefs.setValue("Editor/FindResultColour", static_cast<int>(0x40102030u));
    prefs.setValue("Editor/CursorMatchColour", static_cast<int>(0xFF010203u));
    prefs.setValue("Editor/TreatTabAsSpace", true);
    prefs.setValue("Editor/CloseTabsMiddleMouse", false);
    prefs.setValue("Editor/ShowWhitespace", true);
    // Values of the wrong type count as missing.
    prefs.setValue("Editor/TabSize", std::string("eight"));
    prefs.setValue("Editor/EnableOutputWordWrap", std::string("yes"));
    ASSERT_TRUE(prefs.save(true));
}
#else
// The preferences object is not loaded here, since only its folder is asked for.
QString StoreFolder()
{
    MOXPreferences prefs(CShaderEditController::getAppName(), MOXPreferences::eUser);
    return QString::fromStdString(prefs.path());
}

// The store is cut short by another program before this one starts: written here by hand, since a
// store this process saved would be known to it and taken in place of the unreadable file.
void PrepareStore(const QString&)
{
    ASSERT_TRUE(QDir().mkpath(StoreFolder()));
    // The name has to be the one the store uses for this application. Under another name the
    // controller would find no file, and getting the defaults would prove nothing about an
    // unreadable one.
    QFile file(StoreFolder() + QStringLiteral("/com.talvora.") + QString::fromStdString(CShaderEditController::getAppName()) +
               QStringLiteral(".plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text breaks off inside the integer element. Its 9 differs from the default tab size, so
    // a half-parsed value that was taken over would show in the test. QFile flushes and closes the
    // file when it goes out of scope.
    file.write("<?xml version=\"1.0\"?>\n<plist><dict><key>Editor</key><dict><key>TabSize</key><integer>9");
}
#endif

class CStoreEnvironment : public CAppEnvironment
{
public:
    CStoreEnvironment() : CAppEnvironment("test_shader_editor_controller_store") {}
    void Ready(const QString& home) override { PrepareStore(home); }
};

// The call runs during static initialisation, so the environment is registered before the tests
// start. GoogleTest takes ownership of the object, so nothing here may delete it.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new CStoreEnvironment);

#ifndef MOX_CORRUPT_STORE
TEST(ControllerStore, ReadsEveryKeyAtCreation)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));

    const Settings::SCompiler& c = controller->CompilerSettings();
    EXPECT_EQ(c.GLSLES, "\"/opt/essl/bin/compiler\"");
    EXPECT_EQ(c.TempDirectory, (home + QStringLiteral("/scratch")).toUtf8().toStdString());
    EXPECT_EQ(CompilerWisdom::tempDirectory(), home + QStringLiteral("/scratch"));
    EXPECT_EQ(c.CompilerSelection, 0);
    EXPECT_EQ(c.OutputFontSize, 9);
    EXPECT_EQ(c.CustomCompHistory, (std::vector<std::string>{"/opt/a", "/opt/b c"}));
    EXPECT_FALSE(c.ShouldFormat);
    // The stored 0x80123456 loses its alpha of 0x80 and keeps red 0x12, green 0x34 and blue 0x56.
    // Brushes compare by style as well as colour, hence the explicit solid pattern.
    EXPECT_EQ(c.WarningFormat.foreground(), QBrush(QColor(0x12, 0x34, 0x56, 0xFF), Qt::SolidPattern));
    EXPECT_EQ(c.ErrorFormat.foreground(), QBrush(QColor(0xAB, 0xCD, 0xEF, 0xFF), Qt::SolidPattern));

    const Settings::SEditor& e = controller->EditorSettings();
    EXPECT_FALSE(e.PerformCursorMatch);
    EXPECT_FALSE(e.HighlightFindResults);
    EXPECT_EQ(e.FindResultColour, QColor(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(e.CursorMatchColour, QColor(0x01, 0x02, 0x03, 0xFF));
    EXPECT_TRUE(e.TreatTabAsSpace);
    EXPECT_FALSE(e.CloseTabsMiddleMouse);
    EXPECT_TRUE(e.ShowWhitespace);
    EXPECT_EQ(e.TabSize, 4) << "a text under an integer key counts as missing";
    EXPECT_FALSE(e.EnableOutputWordWrap) << "a text under a boolean key counts as missing";
}

TEST(ControllerStore, LogColoursAreStoredButKeptUntilTheNextStart)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    // This has to be a copy: the controller's own settings must stay untouched until
    // SetCompilerSettings, or the checks for the old colours would mean nothing.
    Settings::SCompiler wanted = controller->CompilerSettings();
    wanted.ErrorFormat.setForeground(QBrush(QColor(1, 2, 3)));
    wanted.WarningFormat.setForeground(QBrush(QColor(4, 5, 6)));
    controller->SetCompilerSettings(wanted, 0x30);

    EXPECT_EQ(controller->CompilerSettings().ErrorFormat.foreground().color(), QColor(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(controller->CompilerSettings().WarningFormat.foreground().color(), QColor(0x12, 0x34, 0x56));
    SStoreReader store(CShaderEditController::getAppName());
    int error = 0;
    int warning = 0;
    ASSERT_EQ(store.prefs.getValue("Output/Error", &error), MOXPreferences::eSuccess);
    ASSERT_EQ(store.prefs.getValue("Output/Warning", &warning), MOXPreferences::eSuccess);
    // QColor(1, 2, 3) gets alpha 255 by default, so the stored number is 0xFF010203, which is
    // negative once cast to int.
    EXPECT_EQ(error, static_cast<int>(0xFF010203u));
    EXPECT_EQ(warning, static_cast<int>(0xFF040506u));
}
#else
TEST(ControllerStore, UnreadableStoreGivesDefaults)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    ExpectDefaultSettings(controller->EditorSettings(), controller->CompilerSettings());
    EXPECT_EQ(CompilerWisdom::tempDirectory(), QDir::tempPath());

    // The controller keeps working on such a store.
    int announcedTabSize = 0;
    // The receiver is declared after the integer the lambda writes to, so it is destroyed first
    // and takes the connection with it. The controller outlives this test and could otherwise call
    // a lambda holding a dangling reference.
    QObject receiver;
    QObject::connect(controller, &CShaderEditController::TabSizeChanged, &receiver,
                     [&](int size) { announcedTabSize = size; });
    Settings::SEditor wanted = controller->EditorSettings();
    wanted.TabSize = 6;
    controller->SetEditorSettings(wanted, 0x80);
    EXPECT_EQ(controller->EditorSettings().TabSize, 6);
    EXPECT_EQ(announcedTabSize, 6);
}
#endif
} // namespace
