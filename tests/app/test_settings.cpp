// The settings object on its own (no controller): defaults, what is written
// back at destruction and read at the next construction, API names, colour
// packing, the find-and-replace and layout groups, and file-name texts.

#include "AppTestSupport.h"
#include "TestHome.h"

#include "compilers/AvailableCompilers.h"
#include "prefs/MOXPreferences.h"
#include "shader_editor/ShaderEditController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace
{
// The history line names the platform the tests run on; a build on Linux does not claim to
// be another system's.
#if defined(__APPLE__)
const char c_thisPlatform[] = "OSX";
#elif defined(_WIN32)
const char c_thisPlatform[] = "Windows";
#elif defined(__linux__)
const char c_thisPlatform[] = "Linux";
#else
const char c_thisPlatform[] = "Unix";
#endif
const char c_store[] = "MOXKalmir";

class SettingsTest : public ::testing::Test
{
protected:
    // A failed assertion in SetUp keeps the test body from running, so no test goes on to read or
    // write settings without a valid home.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // A fresh handle on a store as it is on disk now.
    static std::unique_ptr<MOXPreferences> Store(const char* name = c_store)
    {
        // The result of the load is not checked here. A test notices a store that could not be
        // read through the keys and values it then asks for.
        auto store = std::make_unique<MOXPreferences>(name, MOXPreferences::eUser);
        std::string errors;
        store->load(errors, false);
        return store;
    }

    // Loads the store before setting the one key, so the save keeps the other keys on disk. The
    // type of the value picks the stored type, which is why callers wrap texts in std::string. A
    // failed assertion leaves this function but not the test that called it.
    template <typename T> static void Preset(const char* key, const T& value)
    {
        auto store = Store();
        ASSERT_EQ(store->setValue(key, value), MOXPreferences::eSuccess);
        ASSERT_TRUE(store->save(true));
    }

    // The path of the file itself, for the tests that damage it or compare its raw bytes, which
    // the store's own interface would not show.
    static QString StoreFile()
    {
        return QString::fromStdString(Store()->path()) + "/com.talvora." + c_store + ".plist";
    }

    // GoogleTest builds a new fixture object for each test, so each one has a TestHome of its own.
    TestHome m_home;
};

TEST_F(SettingsTest, FirstStartGivesEveryDefault)
{
    CKalmirData data(nullptr);
    EXPECT_EQ(SettingsFields(data), ExpectedDefaults());
    EXPECT_EQ(data.GetEffectFileExt(), "jex");
    EXPECT_EQ(data.GetStartupDirectory(), "");
    const MOXTVec3 dir = data.GetDefaultLightDir();
    // The direction is (-1, -1, -1) brought to length 1: each part is -1 divided by the square
    // root of 3, or -0.57735.
    EXPECT_FLOAT_EQ(dir.x, -0.57735026f);
    EXPECT_FLOAT_EQ(dir.y, -0.57735026f);
    EXPECT_FLOAT_EQ(dir.z, -0.57735026f);
    const MOXTVec4 pos = data.GetDefaultLightPos();
    EXPECT_EQ(std::vector<float>({pos.x, pos.y, pos.z, pos.w}), std::vector<float>({1000, 1000, 1000, 1}));
}

TEST_F(SettingsTest, DestructionWritesTheExitKeysAndNothingElse)
{
    {
        // The object is built and destroyed without a setter being called, so the keys found
        // afterwards come from the construction and destruction alone.
        CKalmirData data(nullptr);
    }
    auto store = Store();
    for (const std::string& key : ExitKeys())
        EXPECT_TRUE(store->keyExists(key)) << key;
    // The compiler choice is saved by Preferences' OK alone.
    for (const char* key : {"FindReplace/XPos", "FindReplace/Opts", "GeneralState", "GeneralGeometry",
                            "Rendering/selectedCompilerIdx", "Compiler/CompilerSelection"})
        EXPECT_FALSE(store->keyExists(key)) << key;

    // Stored in the store's own types: a later start of an older build reads them back.
    int grid = 0;
    EXPECT_EQ(store->getValue("Rendering/GridColourA", &grid), MOXPreferences::eSuccess);
    // The store holds the colour as a signed 32-bit integer: 0xFFC0C0C0 is above the largest int,
    // so it is kept as 0xFFC0C0C0 - 0x100000000 = -4144960.
    EXPECT_EQ(grid, -4144960);
    int ambient = 0;
    EXPECT_EQ(store->getValue("Rendering/DefaultAmbient", &ambient), MOXPreferences::eSuccess);
    // Three bytes of 0x33, which is 51, and 51 / 255 = 0.2 for each of red, green and blue.
    EXPECT_EQ(ambient, 0x333333);
    double shininess = 0;
    EXPECT_EQ(store->getValue("Rendering/DefaultShininess", &shininess), MOXPreferences::eSuccess);
    EXPECT_EQ(shininess, 4.0);
    double height = 0;
    EXPECT_EQ(store->getValue("Window/FloatingEditor/H", &height), MOXPreferences::eSuccess);
    EXPECT_EQ(height, -1.0);
    // Starts as a text that is not empty, so the comparison below proves that an empty text was
    // really read from the store.
    std::string exporter = "x";
    EXPECT_EQ(store->getValue("Rendering/MeshwrightPath", &exporter), MOXPreferences::eSuccess);
    EXPECT_EQ(exporter, "");
    std::string kivDirectory;
    EXPECT_EQ(store->getValue("Rendering/KIVDirectory", &kivDirectory), MOXPreferences::eSuccess);
}

TEST_F(SettingsTest, ChangedSettingsAreReadBackByTheNextConstruction)
{
    // Filled inside the block, while the object still lives, and compared after the block's end
    // has destroyed the object and so written its settings.
    std::map<std::string, std::string> written;
    {
        CKalmirData data(nullptr);
        data.SetDepthTest(false);
        data.SetCullFront(true);
        data.SetAntialiasing(false);
        data.SetDefaultLighting(false);
        data.SetAnimationInterval(25);
        data.SetRotateAroundSelected(false);
        data.SetInvertMouse(true);
        data.SetMouseSensitivity(2.5);
        data.SetPathTexToolGUI("/opt/tool");
        data.SetPathCollada2KIV("/opt/exporter");
        data.SetApiName("DX9");
        data.SetViewMode(static_cast<EViewMode>(4));
        data.SetDrawLightsAndCameras(false);
        data.OverideKivFPS(true);
        data.SetShowGrid(false);
        data.SetShowAxisHelper(false);
        // The top bit is set, so this value has to pass through a negative int in the store and
        // come back as the same unsigned number.
        data.SetGridColourA(0x80102030u);
        data.SetGridColourB(0x01020304u);
        data.SetDefaultAmbient({1.0f, 0.0f, 0.5f});
        data.SetDefaultDiffuse({0.0f, 1.0f, 0.0f});
        data.SetDefaultSpecular({0.2f, 0.4f, 0.6f});
        data.SetDefaultShininess(16.5f);
        data.SetMainWindowState(1);
        data.SetFloatingSceneGeometry({10, 20, 300, 400});
        // A negative position and a zero height are real values and must come back as set,
        // although -1 is what the height holds when nothing was chosen.
        data.SetFloatingEditorGeometry({-5, 6, 70, 0});
        written = SettingsFields(data);
    }
    CKalmirData again(nullptr);
    auto read = SettingsFields(again);
    // Colours pass through bytes: 0.5 is stored as 127.
    written["ambient"] = "1,0,0.498039";
    // The exporter path is written back but never read.
    written["exporter"] = "";
    // These parts fall on whole bytes, 51, 102 and 153 of 255, so they lose nothing on the way
    // through the store, unlike the 0.5 above.
    written["specular"] = "0.2,0.4,0.6";
    // Compares the whole map, so a setting that changes without being asked to fails here just as
    // one that gets lost does.
    EXPECT_EQ(read, written);
    EXPECT_EQ(again.GetAPIType(), DX9);
    const MOXTVec4& scene = again.FloatingSceneGeometry();
    EXPECT_EQ(std::vector<float>({scene.x, scene.y, scene.z, scene.w}), std::vector<float>({10, 20, 300, 400}));
    const MOXTVec4& editor = again.FloatingEditorGeometry();
    EXPECT_EQ(std::vector<float>({editor.x, editor.y, editor.z, editor.w}), std::vector<float>({-5, 6, 70, 0}));
}

// The compiler choice has one record, the editor's compiler settings that Preferences shows: the
// index set is what every road reads and what the store keeps, and an exit writes none of it, so
// a window closed after another one saved its choice leaves that choice. The key an older run's
// exit wrote, and the compiler path, stay as they were.
TEST_F(SettingsTest, TheCompilerChoiceHasOneRecordThatNoExitWrites)
{
    Preset("Rendering/selectedCompilerIdx", 1);
    // The two escaped bytes are the UTF-8 form of one accented letter. The path must be decoded as
    // UTF-8 when read, and its bytes must still be the same in the store at the end.
    Preset("Rendering/compilerPath", std::string("/opt/comp\xC3\xA9/esslc"));
    // Kept as a reference, so the check below sees the editor's own record change when the index
    // is set through the settings object.
    const Settings::SCompiler& editor = CShaderEditController::GetController()->CompilerSettings();
    {
        CKalmirData data(nullptr);
        EXPECT_EQ(data.GetCompilerPath(), QString::fromUtf8("/opt/comp\xC3\xA9/esslc"));
        // Picks an index that differs from the current one, so that setting it is a real change: 3
        // becomes 0, and anything else becomes 3.
        const int chosen = data.GetSelectedCompilerIndex() == 3 ? 0 : 3;
        data.SetSelectedCompilerIndex(chosen);
        EXPECT_EQ(data.GetSelectedCompilerIndex(), chosen);
        EXPECT_EQ(editor.CompilerSelection, chosen);
        // Read while the settings object is still alive, so the value can only have been saved by
        // the setter itself and not by the destructor.
        int saved = -1;
        EXPECT_EQ(Store()->getValue("Compiler/CompilerSelection", &saved), MOXPreferences::eSuccess);
        EXPECT_EQ(saved, chosen);
        // The editor's controller lives as long as the test program: later tests start from 2.
        data.SetSelectedCompilerIndex(2);
        // Another window's OK while this one is open.
        Preset("Compiler/CompilerSelection", 1);
    }
    auto store = Store();
    int index = -1;
    EXPECT_EQ(store->getValue("Compiler/CompilerSelection", &index), MOXPreferences::eSuccess);
    // The object's own last choice was 2, and the other handle stored 1 after that. Finding 1 here
    // shows that the destructor did not write its 2 over it.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(store->getValue("Rendering/selectedCompilerIdx", &index), MOXPreferences::eSuccess);
    EXPECT_EQ(index, 1);
    std::string path;
    store->getValue("Rendering/compilerPath", &path);
    EXPECT_EQ(path, "/opt/comp\xC3\xA9/esslc");
}

TEST_F(SettingsTest, ValuesOfAnotherTypeCountAsAbsent)
{
    // Each value would change the result if it were converted: the text would turn the depth test
    // off, 2.5 would cut to an interval of 2, and "12" would become a height of 12. The defaults
    // must come out instead.
    Preset("Rendering/DepthTest", std::string("false"));
    Preset("Rendering/AnimationInterval", 2.5);
    Preset("Rendering/APIName", 3);
    Preset("Window/FloatingScene/H", std::string("12"));
    CKalmirData data(nullptr);
    EXPECT_TRUE(data.GetDepthTest());
    EXPECT_EQ(data.GetAnimationInterval(), 10u);
    EXPECT_EQ(data.GetApiName(), "OGLES2");
    EXPECT_EQ(data.FloatingSceneGeometry().w, -1.0f);
}

TEST_F(SettingsTest, AnUnreadableStoreFileGivesTheDefaults)
{
    {
        // This first exit creates the store file that the test then overwrites.
        CKalmirData first(nullptr);
    }
    QFile file(StoreFile());
    ASSERT_TRUE(file.exists()) << StoreFile().toStdString();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text breaks off before the dictionaries and the plist are closed, yet it holds a
    // complete DepthTest entry before the break. Getting the defaults, with the depth test on,
    // shows that nothing is taken from the part that could be read.
    file.write("<plist><dict><key>Rendering</key><dict><key>DepthTest</key><false/>");
    file.close();
    CKalmirData data(nullptr);
    EXPECT_EQ(SettingsFields(data), ExpectedDefaults());
}

TEST_F(SettingsTest, StoredApiNamesAreMatchedCaseSensitively)
{
    struct SCase
    {
        const char* stored;
        const char* name;
        EAPIType type;
    };
    // The first six rows are names that match exactly. The others differ in case, carry a trailing
    // space, are empty or name no known API, and all of those give OGLES2 for both the name and
    // the type.
    const SCase cases[] = {
        {"OGLES3", "OGLES3", OGLES3}, {"OGLES2", "OGLES2", OGLES2}, {"OGLES1", "OGLES1", OGLES1},
        {"OGL", "OGL", OGL},          {"DX9", "DX9", DX9},          {"DX10", "DX10", DX10},
        {"ogl", "OGLES2", OGLES2},    {"Dx9", "OGLES2", OGLES2},    {"OGL ", "OGLES2", OGLES2},
        {"", "OGLES2", OGLES2},       {"DX11", "OGLES2", OGLES2},
    };
    for (const SCase& c : cases)
    {
        Preset("Rendering/APIName", std::string(c.stored));
        std::string writtenBack;
        {
            CKalmirData data(nullptr);
            EXPECT_EQ(data.GetApiName(), c.name) << c.stored;
            EXPECT_EQ(data.GetAPIType(), c.type) << c.stored;
        }
        // The block above has ended, so the destructor has written its name: a stored "ogl" has by
        // now been replaced with "OGLES2".
        Store()->getValue("Rendering/APIName", &writtenBack);
        EXPECT_EQ(writtenBack, c.name) << c.stored;
    }
}

TEST_F(SettingsTest, AnUnknownApiNameKeepsTheTypeAndAnUnknownTypeIsNamedOGLES2)
{
    CKalmirData data(nullptr);
    data.SetApiName("DX10");
    // An unknown name set on a living object leaves name and type apart: the name falls back to
    // OGLES2 while the type stays at DX10 from the call before. At construction, with no earlier
    // type to keep, an unknown stored name gives the type OGLES2 as well.
    data.SetApiName("Vulkan");
    EXPECT_EQ(data.GetApiName(), "OGLES2");
    EXPECT_EQ(data.GetAPIType(), DX10);

    struct SCase
    {
        int type;
        const char* name;
        const char* label;
    };
    // The last two rows lie just outside the known types, one above and one below. The type is
    // kept as given, the name falls back to OGLES2 and the label is empty.
    const SCase cases[] = {{0, "OGLES3", "OpenGLES3"}, {1, "OGLES2", "OpenGLES2"}, {2, "OGLES1", "OpenGLES1"},
                           {3, "OGL", "OpenGL"},       {4, "DX9", "DirectX9"},     {5, "DX10", "DirectX10"},
                           {6, "OGLES2", ""},          {-1, "OGLES2", ""}};
    for (const SCase& c : cases)
    {
        data.SetAPIType(static_cast<EAPIType>(c.type));
        EXPECT_EQ(data.GetAPIType(), c.type);
        EXPECT_EQ(data.GetApiName(), c.name) << c.type;
        // An empty label still keeps its place between the bars, so the line has the same number
        // of fields for an unknown type.
        EXPECT_EQ(data.GetAppModifiedString(),
                  std::string("Modified by: MOXKalmir | ") + c.label + " | " + c_thisPlatform + " | 2.9")
            << c.type;
        // The title, unlike the history line, drops the separator together with an empty label and
        // is then the bare program name.
        const QString suffix = *c.label ? QStringLiteral(" - ") + c.label : QString();
        EXPECT_EQ(data.GetAppTitle(), "MOXKalmir" + suffix) << c.type;
    }
}

TEST_F(SettingsTest, ColoursUnpackFromBytesAndPackByTruncation)
{
    struct SUnpack
    {
        int stored;
        MOXTVec3 colour;
    };
    // Red is the highest of the three bytes and blue the lowest, so 0xFF0080 gives 255, 0 and 128,
    // each divided by 255. The -1 has all bits set and so gives white.
    const SUnpack unpack[] = {
        {0x000000, {0, 0, 0}},
        {0xFFFFFF, {1, 1, 1}},
        {0x333333, {0.2f, 0.2f, 0.2f}},
        {0xFF0080, {1, 0, 128 / 255.0f}},
        {static_cast<int>(0xAB102030u), {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f}}, // top byte ignored
        {-1, {1, 1, 1}},
    };
    for (const SUnpack& c : unpack)
    {
        const MOXTVec3 v = CKalmirData::ColourFromStored(c.stored);
        EXPECT_FLOAT_EQ(v.x, c.colour.x) << std::hex << c.stored;
        EXPECT_FLOAT_EQ(v.y, c.colour.y) << std::hex << c.stored;
        EXPECT_FLOAT_EQ(v.z, c.colour.z) << std::hex << c.stored;
    }

    struct SPack
    {
        MOXTVec3 colour;
        int stored;
    };
    // Each part is multiplied by 255 and cut to an integer: 0.999 gives 254 (FE), 0.5 gives 127
    // (7F) and 0.0039 gives 0. Outside 0 to 1 the low byte remains: 2.0 gives 510 or 0x1FE, so FE;
    // -1.0 gives -255, so 01; 1.5 gives 382 or 0x17E, so 7E. Parts too large for an integer give
    // 0.
    const SPack pack[] = {
        {{0, 0, 0}, 0},
        {{1, 1, 1}, 0xFFFFFF},
        {{0.999f, 0.5f, 0.0039f}, 0xFE7F00},    // truncated, not rounded
        {{0.2f, 0.8f, 0.6f}, 0x33CC99},
        {{2.0f, -1.0f, 1.5f}, 0xFE017E},        // out of range wraps within the byte
        {{1e30f, -1e30f, 0}, 0},                   // no integer holds these
    };
    for (const SPack& c : pack)
        EXPECT_EQ(CKalmirData::ColourToStored(c.colour), c.stored) << std::hex << c.stored;
}

TEST_F(SettingsTest, SettersSendNoUpdateWithoutAController)
{
    // With a null controller there is nobody to tell about a change, but the setters must still
    // run through and keep their values, which the getters below confirm.
    CKalmirData data(nullptr);
    data.SetSelectedNode(4);
    data.SetRenderingMode(eRenderWireframe);
    data.SetPlay(true);
    EXPECT_TRUE(data.GetPlay());
    data.TogglePlayPause();
    EXPECT_FALSE(data.GetPlay());
    EXPECT_EQ(data.GetSelectedNode(), 4);
    EXPECT_EQ(data.GetRenderingMode(), eRenderWireframe);
    EXPECT_EQ(data.GetScene(), nullptr);
}

TEST_F(SettingsTest, CullingFrontAndBackExcludeEachOther)
{
    struct SCase
    {
        bool front, back;       // before
        int setFront, setBack;  // -1: not called
        bool wantFront, wantBack;
    };
    // Turning one side on turns the other off, while turning one off leaves the other as it was.
    // In the last row front goes off and back does not come on in its place, so both can be off,
    // but both on is never an outcome.
    const SCase cases[] = {
        {false, true, 1, -1, true, false},  {false, true, 0, -1, false, true}, {true, false, -1, 1, false, true},
        {true, false, -1, 0, true, false},  {false, false, 1, -1, true, false}, {true, false, 0, -1, false, false},
    };
    CKalmirData data(nullptr);
    for (const SCase& c : cases)
    {
        // Brings the object from the previous row's result to this row's start. The calls do not
        // disturb each other, because no row starts with both sides on.
        data.SetCullBack(false);
        data.SetCullFront(c.front);
        data.SetCullBack(c.back);
        if (c.setFront >= 0)
            data.SetCullFront(c.setFront == 1);
        if (c.setBack >= 0)
            data.SetCullBack(c.setBack == 1);
        EXPECT_EQ(data.GetCullFront(), c.wantFront);
        EXPECT_EQ(data.GetCullBack(), c.wantBack);
    }
}

// A run in which no setting changes leaves the store file alone: its exit writes every setting
// back, but each one holds what the file holds. A rewrite for one other key keeps the others'
// bytes, an empty text included in whichever form an older run wrote it, and a real like 1.0.
TEST_F(SettingsTest, UntouchedSettingsKeepTheirBytesThroughEveryRewrite)
{
    {
        CKalmirData first(nullptr);
        // The later runs name this same scene, because the exit stores the scene's folder. Another
        // folder would change the file and spoil the comparison of bytes.
        first.SetKivFilename("/scenes/x/teapot.kiv", "");
    }
    auto contents = []
    {
        QFile file(StoreFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    // The inode number tells a file that was replaced by a new one from the old file, even when
    // both hold the same bytes, which a comparison of contents would miss.
    auto identity = []
    {
        struct stat status = {};
        EXPECT_EQ(::stat(StoreFile().toLocal8Bit().constData(), &status), 0);
        return status.st_ino;
    };
    const QByteArray meshwright = "<key>MeshwrightPath</key>\n            <string/>";
    const QByteArray compiler = "<key>compilerPath</key>\n            <string/>";
    const QByteArray sensitivity = "<key>MouseSensitivity</key>\n            <real>1</real>";
    // Takes the entry by value, so the replacement works on a copy and the constants above keep
    // their short form.
    auto openForm = [](QByteArray entry) { return entry.replace("<string/>", "<string></string>"); };
    QByteArray written = contents();
    // Brings both empty texts to the short form, whichever form this run wrote, so that the two
    // rounds below start from the same known bytes.
    written.replace(openForm(meshwright), meshwright).replace(openForm(compiler), compiler);
    for (const QByteArray& key : {meshwright, compiler, sensitivity})
        ASSERT_TRUE(written.contains(key)) << key.constData();

    const QByteArray findBlock = "        <key>FindReplace</key>\n        <dict>\n"
                                 "            <key>Width</key>\n            <integer>333</integer>\n"
                                 "        </dict>\n";
    // One round has MeshwrightPath in the open form and compilerPath in the short one, and the
    // other round has them the other way round. A writer that used a single form for empty texts
    // would therefore change one of the two entries.
    for (bool openFormFirst : {true, false})
    {
        QByteArray before = written;
        before.replace(openFormFirst ? meshwright : compiler, openForm(openFormFirst ? meshwright : compiler));
        before.replace(sensitivity, QByteArray(sensitivity).replace("<real>1</real>", "<real>1.0</real>"));
        {
            // The block closes the file, so its bytes are on disk before the inode is noted and
            // the next settings object reads them.
            QFile file(StoreFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(before);
        }
        const ino_t unchanged = identity();
        {
            CKalmirData data(nullptr);
            data.SetKivFilename("/scenes/x/teapot.kiv", "");
        }
        EXPECT_EQ(contents().toStdString(), before.toStdString()) << "exit, open form first: " << openFormFirst;
        EXPECT_EQ(identity(), unchanged) << "an exit that changed nothing replaced the file";

        {
            // Now a single key really changes, so the file has to be rewritten, and the entries
            // with the unusual spellings must survive that rewrite.
            CKalmirData data(nullptr);
            data.SetKivFilename("/scenes/x/teapot.kiv", "");
            Settings::SFindReplace wanted;
            wanted.Width = 333;
            data.SetFindReplaceSettings(wanted, Settings::eFindReplaceWidth);
        }
        QByteArray expected = before;
        // The new group is expected as the last entry of the outermost dictionary, just before its
        // closing tag. The rest of the file must match byte for byte.
        expected.insert(expected.lastIndexOf("    </dict>\n</plist>"), findBlock);
        EXPECT_EQ(contents().toStdString(), expected.toStdString())
            << "one other key, open form first: " << openFormFirst;
    }
}

TEST_F(SettingsTest, FindReplaceSettingsWriteOnlyTheMaskedFields)
{
    CKalmirData data(nullptr);
    Settings::SFindReplace wanted;
    wanted.XPos = 11;
    wanted.YPos = 22;
    wanted.Width = 333;
    wanted.Height = 444;
    wanted.Opts = 0x1FF;

    // The mask names the width alone, so the other fields of the argument are ignored: the
    // position stays at -1 and the options at 6, their values before the call.
    data.SetFindReplaceSettings(wanted, Settings::eFindReplaceWidth);
    EXPECT_EQ(data.FindReplaceSettings().Width, 333);
    EXPECT_EQ(data.FindReplaceSettings().XPos, -1);
    EXPECT_EQ(data.FindReplaceSettings().Opts, 6);
    {
        auto store = Store();
        int width = 0;
        EXPECT_EQ(store->getValue("FindReplace/Width", &width), MOXPreferences::eSuccess);
        EXPECT_EQ(width, 333);
        for (const char* key : {"FindReplace/XPos", "FindReplace/YPos", "FindReplace/Height", "FindReplace/Opts"})
            EXPECT_FALSE(store->keyExists(key)) << key;
    }

    QFile file(StoreFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // An empty mask must write nothing, although the argument differs from the current settings in
    // four fields. The file's bytes are compared to show it.
    data.SetFindReplaceSettings(wanted, 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    data.SetFindReplaceSettings(wanted, Settings::eFindReplaceAll);
    const Settings::SFindReplace& now = data.FindReplaceSettings();
    EXPECT_EQ(std::vector<int>({now.XPos, now.YPos, now.Width, now.Height, now.Opts}),
              std::vector<int>({11, 22, 333, 444, 0x1FF}));
    // Built while the first object is still alive, so what it reads was saved by the setter and
    // not by a destructor.
    CKalmirData next(nullptr);
    const Settings::SFindReplace& read = next.FindReplaceSettings();
    EXPECT_EQ(std::vector<int>({read.XPos, read.YPos, read.Width, read.Height, read.Opts}),
              std::vector<int>({11, 22, 333, 444, 0x1FF}));
}

TEST_F(SettingsTest, FindReplaceSettingsKeepWhatAnotherRunStored)
{
    CKalmirData data(nullptr);
    // Stored after the object was built, so the object's own copy still holds the older position.
    // A setter that saved its whole group, instead of the masked options alone, would write that
    // copy over the 77.
    Preset("FindReplace/XPos", 77);
    Settings::SFindReplace wanted;
    wanted.Opts = 1;
    data.SetFindReplaceSettings(wanted, Settings::eFindReplaceOpts);
    int x = 0;
    Store()->getValue("FindReplace/XPos", &x);
    EXPECT_EQ(x, 77);
}

TEST_F(SettingsTest, WindowLayoutBytesAreSavedAtOnceAndHandedBackAsCopies)
{
    CKalmirData data(nullptr);
    unsigned char* state = nullptr;
    unsigned stateLength = 0;
    unsigned char* geometry = nullptr;
    unsigned geometryLength = 0;
    // With no layout stored, both pointers stay null and both lengths are 0, so a caller can tell
    // that there is nothing to restore.
    data.GetMainWindowState(state, stateLength, geometry, geometryLength);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(geometry, nullptr);
    EXPECT_EQ(stateLength + geometryLength, 0u);

    // Zero bytes stand at the start and in the middle, so the layout comes back whole only if its
    // length is kept and it is not treated as text that ends at a zero.
    const unsigned char stateBytes[] = {0, 1, 2, 255, 0, 7};
    const unsigned char geometryBytes[] = {9, 8, 7};
    data.SetMainWindowState(stateBytes, sizeof(stateBytes), geometryBytes, sizeof(geometryBytes));
    EXPECT_TRUE(Store()->keyExists("GeneralState"));

    CKalmirData other(nullptr);
    other.GetMainWindowState(state, stateLength, geometry, geometryLength);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(stateLength, sizeof(stateBytes));
    ASSERT_EQ(geometryLength, sizeof(geometryBytes));
    EXPECT_EQ(std::memcmp(state, stateBytes, stateLength), 0);
    EXPECT_EQ(std::memcmp(geometry, geometryBytes, geometryLength), 0);
    // The buffers belong to the caller, who has to free them with the array form of delete.
    delete[] state;
    delete[] geometry;
}

TEST_F(SettingsTest, FileNamesFoldersAndTitleFollowTheOpenScene)
{
    CKalmirData data(nullptr);
    data.SetKivFilename("/scenes/x/teapot.kiv", "");
    EXPECT_EQ(data.GetKivFilename(), "/scenes/x/teapot.kiv");
    EXPECT_EQ(data.GetKivDirectory(), "/scenes/x");
    EXPECT_EQ(data.GetOpenDirectory(), "/scenes/x");
    EXPECT_FALSE(data.BuiltInScene());
    EXPECT_EQ(data.GetAppTitle(), "teapot.kiv - MOXKalmir - OpenGLES2");

    // With a built-in name as second argument the path no longer counts as the open file: the file
    // name is empty, the scene's directory is the working directory and the title names no file.
    // The folder for opening still comes from the path.
    data.SetKivFilename("/scenes/x/teapot.kiv", "Sphere");
    EXPECT_EQ(data.GetKivFilename(), "");
    EXPECT_EQ(data.GetBuiltInFilename(), "Sphere");
    EXPECT_TRUE(data.BuiltInScene());
    EXPECT_EQ(data.GetKivDirectory(), QDir::currentPath().toStdString());
    EXPECT_EQ(data.GetOpenDirectory(), "/scenes/x");
    EXPECT_EQ(data.GetAppTitle(), "MOXKalmir - OpenGLES2");

    data.SetKivFilename("", "");
    EXPECT_EQ(data.GetOpenDirectory(), "");
    EXPECT_EQ(data.GetAppTitle(), "MOXKalmir - OpenGLES2");

    // A scene given through a link to its file keeps the link's name, and its names lead from
    // the folder where the file lies.
    const QString base = QDir::tempPath() + QStringLiteral("/linked-scene");
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/C/scene")));
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/X")));
    // The temporary object closes the file at the end of the statement and leaves it empty on
    // disk, so the link made next has a file to lead to.
    QFile(base + QStringLiteral("/C/scene/bt.kiv")).open(QIODevice::WriteOnly);
    // A relative link target is taken from the folder of the link, so from X this leads up to the
    // base and down to C/scene. Taking it from the working directory would give a wrong folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("../C/scene/bt.kiv"), base + QStringLiteral("/X/lk.kiv")));
    const QString real = QDir::cleanPath(base + QStringLiteral("/C/scene"));
    data.SetKivFilename((base + QStringLiteral("/X/lk.kiv")).toStdString(), "");
    EXPECT_EQ(data.GetKivFilename(), (base + QStringLiteral("/X/lk.kiv")).toStdString());
    EXPECT_EQ(data.GetKivDirectory(), real.toStdString());
    EXPECT_EQ(data.GetOpenDirectory(), real.toStdString());
    EXPECT_EQ(data.GetAppTitle(), "lk.kiv - MOXKalmir - OpenGLES2");
    QDir(base).removeRecursively();
}

TEST_F(SettingsTest, StoredCompilerIndexIsBoundedToTheList)
{
    struct SCase
    {
        int stored;
        int count;
        int position;
    };
    // An index within the list is its own position. Any other falls back to 2, bounded to the last
    // entry: 5 of 5 gives 2 and not 4, 1 of 1 gives 0, 2 of 2 gives 1, and an empty list gives -1.
    const SCase cases[] = {
        {0, 3, 0}, {1, 3, 1}, {2, 3, 2}, {3, 3, 2}, {7, 3, 2}, {-1, 3, 2}, {-100, 3, 2},
        {3, 5, 3}, {5, 5, 2}, {1, 1, 0}, {2, 2, 1}, {2, 0, -1}, {0, 0, -1},
    };
    CKalmirData data(nullptr);
    for (const SCase& c : cases)
    {
        data.SetSelectedCompilerIndex(c.stored);
        EXPECT_EQ(data.SelectedCompilerPosition(c.count), c.position) << c.stored << " of " << c.count;
    }

    const auto& compilers = CompilerWisdom::availableCompilers();
    // The loop below counts on exactly three compilers: it expects 0 and 2 to pick their own
    // entry, and 3 and 7 to pick entry 2.
    ASSERT_EQ(compilers.size(), 3);
    for (int stored : {0, 2, 3, 7})
    {
        data.SetSelectedCompilerIndex(stored);
        EXPECT_EQ(data.SelectedCompiler(), compilers.at(stored < 3 ? stored : 2)) << stored;
    }
    // The loop ends with 7 in the editor's record, which outlives this test, so the index is put
    // back to 2.
    data.SetSelectedCompilerIndex(2);
}
} // namespace
