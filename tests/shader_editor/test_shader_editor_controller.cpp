/*
 * Checks the shader edit controller from outside: what it holds in memory, what it writes to the
 * preference store and which signals it emits, in which order. The tests share one controller and
 * one store, so state carries over from test to test. For that reason the mask tests take
 * snapshots of fields and store, build a record from the current settings that differs in every
 * field, apply it under a bit mask and compare which entries changed. Defaults are checked against
 * copies taken before the tests write. The remaining tests cover type registration, file dialog
 * filters and hash ids.
 */
#include "AppEnvironment.h"
#include "ControllerTestSupport.h"

#include "compilers/CompilerTempDirectory.h"
#include "shader_editor/ShaderEditController.h"
#include "toolkit/MOXTHash.h"

#include <QMetaType>
#include <QThreadPool>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
// A fresh HOME for this run, the application object, and the settings as the
// controller read them from the empty store.
class CControllerEnvironment : public CAppEnvironment
{
public:
    CControllerEnvironment() : CAppEnvironment("test_shader_editor_controller") {}

    void Ready(const QString&) override
    {
        // The settings are copied out by value here because later tests write through the same
        // controller; reading it again inside a test would give whatever the previous test left.
        CShaderEditController* controller = CShaderEditController::GetController();
        s_initialEditor = controller->EditorSettings();
        s_initialCompiler = controller->CompilerSettings();
        s_initialTempDirectory = CompilerWisdom::tempDirectory();
    }

    static QString Home() { return QString::fromLocal8Bit(qgetenv("HOME")); }

    static Settings::SEditor s_initialEditor;
    static Settings::SCompiler s_initialCompiler;
    static QString s_initialTempDirectory;
};

Settings::SEditor CControllerEnvironment::s_initialEditor;
Settings::SCompiler CControllerEnvironment::s_initialCompiler;
QString CControllerEnvironment::s_initialTempDirectory;

// Registered while statics are initialised, so it is in place before the tests are run. GoogleTest
// takes ownership of the object and deletes it, so nothing here may delete it.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new CControllerEnvironment);

// Nine keys, matching the nine bits set in the mask 0x3FD. A setting with a new key must be added
// here, or StoreContents will not look at it and a stray write to it goes unnoticed.
const char* const c_editorKeys[] = {
    "Editor/TreatTabAsSpace",   "Editor/PerformCursorMatch", "Editor/HighlightFindResults",
    "Editor/CursorMatchColour", "Editor/FindResultColour",   "Editor/CloseTabsMiddleMouse",
    "Editor/TabSize",           "Editor/ShowWhitespace",     "Editor/EnableOutputWordWrap"};
// Output/Warning and Output/Error hold only the foreground colours of the two text formats, stored
// as integers.
const char* const c_compilerKeys[] = {"Output/ShouldFormat",     "Output/Error",
                                      "Output/Warning",          "Compiler/GLSLES",
                                      "Compiler/TempDirectory",  "Compiler/CompilerSelection",
                                      "Compiler/OutputFontSize", "Compiler/CustomCompHistory"};

// What the store holds under every key of the component, as text.
std::map<std::string, std::string> StoreContents()
{
    // The reader is built anew on each call and goes to the store by application name, not through
    // the controller, so a value that changed only in memory does not show up here.
    SStoreReader store(CShaderEditController::getAppName());
    std::map<std::string, std::string> contents;
    // Tries one type after another and puts the name of the first that succeeds in front of the
    // value. A key that changes its type therefore counts as changed even if the value looks
    // alike: "bool:1" is not "int:1".
    auto read = [&](const std::string& key)
    {
        bool b = false;
        int i = 0;
        std::string s;
        std::vector<std::string> list;
        if (store.prefs.getValue(key, &b) == MOXPreferences::eSuccess)
            return "bool:" + std::to_string(b);
        if (store.prefs.getValue(key, &i) == MOXPreferences::eSuccess)
            return "int:" + std::to_string(i);
        if (store.prefs.getValue(key, &list) == MOXPreferences::eSuccess)
        {
            // Each entry is closed by a semicolon, so the entries "/a" and "/b" give "list:/a;/b;"
            // and a list without entries gives "list:", which still differs from "absent".
            std::string text = "list:";
            for (const std::string& entry : list)
                text += entry + ";";
            return text;
        }
        if (store.prefs.getValue(key, &s) == MOXPreferences::eSuccess)
            return "string:" + s;
        return std::string("absent");
    };
    // Every key gets an entry, even one the store lacks. ChangedKeys relies on this, since it can
    // then see a key appear or vanish as a change of text to or from "absent".
    for (const char* key : c_editorKeys)
        contents[key] = read(key);
    for (const char* key : c_compilerKeys)
        contents[key] = read(key);
    return contents;
}

// Returns the keys whose value is new or different in after. Only after is walked, so a key found
// in before alone is not reported; both maps are expected to hold the same keys.
template <typename Map> std::set<std::string> ChangedKeys(const Map& before, const Map& after)
{
    std::set<std::string> changed;
    for (const auto& entry : after)
    {
        auto it = before.find(entry.first);
        if (it == before.end() || it->second != entry.second)
            changed.insert(entry.first);
    }
    return changed;
}

std::string ColourInt(const QColor& colour)
{
    // QColor::rgb() ignores the colour's own alpha and returns 0xFFRRGGBB. The cast makes it the
    // signed number an int preference holds, so every opaque colour comes out negative.
    return "int:" + std::to_string(static_cast<int>(colour.rgb()));
}

// Records every signal of the controller, in order of emission.
class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_controller = CShaderEditController::GetController();
        // The receiver is the context object of all the connections below. The controller outlives
        // each test, while the lambdas capture the fixture; destroying the receiver cuts them off
        // in one step.
        m_receiver = std::make_unique<QObject>();
        QObject* r = m_receiver.get();
        QObject::connect(m_controller, &CShaderEditController::EditorSettingsChanged, r,
                         [this](Settings::SEditor s)
                         {
                             m_events.push_back("EditorSettingsChanged");
                             // Keeps the record carried by the signal next to the event text, so a
                             // test can compare what listeners were told with what the controller
                             // holds.
                             m_announced.push_back(s);
                         });
        QObject::connect(m_controller, &CShaderEditController::TabSizeChanged, r,
                         [this](int size) { m_events.push_back("TabSizeChanged:" + std::to_string(size)); });
        QObject::connect(m_controller, &CShaderEditController::enableOutputWordWrapStateChanged, r,
                         [this](bool on) { m_events.push_back("WordWrap:" + std::to_string(on)); });
        QObject::connect(m_controller, &CShaderEditController::ToggleShowWhitespace, r,
                         [this](bool on) { m_events.push_back("ShowWhitespace:" + std::to_string(on)); });
        QObject::connect(m_controller, &CShaderEditController::sig_compileFinished, r,
                         [this](CompileOutput) { m_events.push_back("CompileFinished"); });
    }
    void TearDown() override
    {
        // The order matters: first let pool tasks finish, then deliver what they queued for this
        // thread, and only then drop the receiver. Reversed, a late event could arrive in the
        // middle of a following test.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        m_receiver.reset();
    }

    // A record in which every field differs from the controller's current one;
    // colours are translucent, which the store must not keep.
    Settings::SEditor OppositeEditor() const
    {
        // Starting from the current settings, not from fixed values, keeps the record different
        // whatever earlier tests have stored. Calling it again after applying it flips the flags
        // back and raises the tab size by another 3.
        Settings::SEditor s = m_controller->EditorSettings();
        s.TreatTabAsSpace = !s.TreatTabAsSpace;
        s.PerformCursorMatch = !s.PerformCursorMatch;
        s.HighlightFindResults = !s.HighlightFindResults;
        s.CloseTabsMiddleMouse = !s.CloseTabsMiddleMouse;
        s.ShowWhitespace = !s.ShowWhitespace;
        s.TabSize = s.TabSize + 3;
        // XOR with a non-zero constant always changes the channel and stays within 0 to 255: red
        // 255 becomes 165, red 0 becomes 90. One changed channel is enough for the stored colour
        // to differ, even if the other two already match.
        s.CursorMatchColour = QColor(s.CursorMatchColour.red() ^ 0x5A, 17, 34, 100);
        s.FindResultColour = QColor(51, s.FindResultColour.green() ^ 0x3C, 68, 7);
        s.EnableOutputWordWrap = !s.EnableOutputWordWrap;
        return s;
    }

    Settings::SCompiler OppositeCompiler() const
    {
        // Counterpart of OppositeEditor for the compiler settings: each field is derived from the
        // current one so that writing it has a visible effect.
        Settings::SCompiler s = m_controller->CompilerSettings();
        s.ShouldFormat = !s.ShouldFormat;
        s.GLSLES += "/x";
        // The counter gives each call within a test its own path under the test's HOME, such as
        // tmp1 and then tmp2. The placeholder is filled in before the strings are joined, so a
        // percent sign in HOME is left alone.
        s.TempDirectory = (CControllerEnvironment::Home() + QStringLiteral("/tmp%1").arg(++m_tempCounter))
                              .toUtf8()
                              .toStdString();
        const QColor warning = s.WarningFormat.foreground().color();
        const QColor error = s.ErrorFormat.foreground().color();
        // The colour sits in the foreground brush of the text format. The alpha of 50 is there to
        // show that it does not reach the store.
        s.WarningFormat.setForeground(QBrush(QColor(warning.red() ^ 0x11, 1, 2, 50)));
        s.ErrorFormat.setForeground(QBrush(QColor(3, error.green() ^ 0x22, 4, 60)));
        s.CompilerSelection += 1;
        s.OutputFontSize += 2;
        // The list size is part of the new entry, so an empty history gains "/opt/compiler0" and
        // the next call after storing it gains "/opt/compiler1".
        s.CustomCompHistory.push_back("/opt/compiler" + std::to_string(s.CustomCompHistory.size()));
        return s;
    }

    CShaderEditController* m_controller = nullptr;
    std::unique_ptr<QObject> m_receiver;
    std::vector<std::string> m_events;
    std::vector<Settings::SEditor> m_announced;
    // Mutable because OppositeCompiler is const yet has to advance it. GoogleTest builds a new
    // fixture for each test, so counting restarts at 1.
    mutable int m_tempCounter = 0;
};

TEST_F(ControllerTest, FreshStoreGivesDefaults)
{
    // The settings as read at creation, before any test wrote.
    ExpectDefaultSettings(CControllerEnvironment::s_initialEditor, CControllerEnvironment::s_initialCompiler);
    EXPECT_EQ(CShaderEditController::getAppName(), "ShaderEditComponent");
    EXPECT_TRUE(m_controller->m_compilerPath.isEmpty());
    // The compile layer learns the temporary folder from the settings.
    EXPECT_EQ(CControllerEnvironment::s_initialTempDirectory, QDir::tempPath());
    // A second call must return the same object, which the shared state in these tests depends on.
    EXPECT_EQ(CShaderEditController::GetController(), m_controller);
}

TEST_F(ControllerTest, RegistersTheTypesThatCrossThreads)
{
    // Qt copies the arguments of a queued signal through the meta-type system, so the types must
    // be registered. The lookup goes by text, so the spelling here has to match the registered
    // name.
    for (const char* name :
         {"CMOXTHash", "CMOXTArray<int>", "std::string", "CompileInputData", "CompileOutput"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
}

struct SEditorBitCase
{
    uint bit;
    const char* field; // empty: the bit selects nothing
    const char* key;
    const char* signal; // extra signal before EditorSettingsChanged, or empty
};

TEST_F(ControllerTest, EditorMaskBitsWriteOneFieldEach)
{
    // One bit is tried at a time while the record passed in differs in every field, so a bit that
    // touched a neighbouring field or key would show up. 0x2 and 0x400 must leave both fields and
    // store as they were.
    const SEditorBitCase cases[] = {
        {0x1, "TreatTabAsSpace", "Editor/TreatTabAsSpace", ""},
        {0x2, "", "", ""},
        {0x4, "PerformCursorMatch", "Editor/PerformCursorMatch", ""},
        {0x8, "CursorMatchColour", "Editor/CursorMatchColour", ""},
        {0x10, "HighlightFindResults", "Editor/HighlightFindResults", ""},
        {0x20, "FindResultColour", "Editor/FindResultColour", ""},
        {0x40, "CloseTabsMiddleMouse", "Editor/CloseTabsMiddleMouse", ""},
        {0x80, "TabSize", "Editor/TabSize", "TabSizeChanged"},
        {0x100, "ShowWhitespace", "Editor/ShowWhitespace", ""},
        {0x200, "EnableOutputWordWrap", "Editor/EnableOutputWordWrap", "WordWrap"},
        {0x400, "", "", ""},
    };
    for (const SEditorBitCase& c : cases)
    {
        SCOPED_TRACE(c.bit);
        m_events.clear();
        m_announced.clear();
        // Both snapshots are taken inside the loop because each case leaves its change behind for
        // the next one.
        const auto fieldsBefore = EditorFields(m_controller->EditorSettings());
        const auto storeBefore = StoreContents();
        const Settings::SEditor wanted = OppositeEditor();

        m_controller->SetEditorSettings(wanted, c.bit);

        const auto fieldsAfter = EditorFields(m_controller->EditorSettings());
        const auto storeAfter = StoreContents();
        const std::set<std::string> none;
        // An empty string has its terminator as first character, so *c.field is false exactly for
        // the bits that are expected to change nothing.
        EXPECT_EQ(ChangedKeys(fieldsBefore, fieldsAfter), *c.field ? std::set<std::string>{c.field} : none);
        EXPECT_EQ(ChangedKeys(storeBefore, storeAfter), *c.key ? std::set<std::string>{c.key} : none);
        if (*c.field)
        {
            EXPECT_EQ(fieldsAfter.at(c.field), EditorFields(wanted).at(c.field));
        }

        // Tab size and word wrap have a signal of their own that comes before the general one. The
        // whitespace bit 0x100 has none on this path, and the bits that select nothing still lead
        // to EditorSettingsChanged.
        std::vector<std::string> expectedEvents;
        if (c.bit == 0x80)
            expectedEvents.push_back("TabSizeChanged:" + std::to_string(wanted.TabSize));
        if (c.bit == 0x200)
            expectedEvents.push_back("WordWrap:" + std::to_string(wanted.EnableOutputWordWrap));
        expectedEvents.push_back("EditorSettingsChanged");
        EXPECT_EQ(m_events, expectedEvents);
        // An assertion that ends the test, since the next line reads element 0.
        ASSERT_EQ(m_announced.size(), 1u);
        // The announced record must be the controller's state after the masked write, not the
        // record passed in, whose unselected fields were ignored.
        EXPECT_EQ(EditorFields(m_announced[0]), fieldsAfter);
    }
}

TEST_F(ControllerTest, EditorValuesAsStored)
{
    Settings::SEditor wanted = OppositeEditor();
    wanted.TabSize = 7;
    // The alpha values 40 and 0 must both be lost. The channels 10, 20, 30 are 0A, 14, 1E in
    // hexadecimal, which gives 0xFF0A141E, or -16116706 as a signed number.
    wanted.CursorMatchColour = QColor(10, 20, 30, 40);
    wanted.FindResultColour = QColor(200, 100, 50, 0);
    m_controller->SetEditorSettings(wanted, 0x3FD);
    const auto store = StoreContents();
    EXPECT_EQ(store.at("Editor/TabSize"), "int:7");
    EXPECT_EQ(store.at("Editor/TreatTabAsSpace"), "bool:" + std::to_string(wanted.TreatTabAsSpace));
    EXPECT_EQ(store.at("Editor/EnableOutputWordWrap"), "bool:" + std::to_string(wanted.EnableOutputWordWrap));
    // Colours are stored opaque, as the signed value of 0xFFRRGGBB.
    EXPECT_EQ(store.at("Editor/CursorMatchColour"), "int:" + std::to_string(int(0xFF0A141Eu)));
    EXPECT_EQ(store.at("Editor/FindResultColour"), "int:" + std::to_string(int(0xFFC86432u)));
    // Checks the helper itself with a value easy to work out: 0xFFFFFF80 is -128 as a signed
    // 32-bit number.
    EXPECT_EQ(ColourInt(QColor(255, 255, 128)), "int:-128");
}

TEST_F(ControllerTest, SettingsPageMaskStoresEverythingAndAnnouncesOnce)
{
    const Settings::SEditor wanted = OppositeEditor();
    const auto storeBefore = StoreContents();
    // 0x3FD sets bits 0 to 9 except 0x2, which selects nothing, so all nine fields are written in
    // a single call. The general signal must then come once, at the end, and not once per field.
    m_controller->SetEditorSettings(wanted, 0x3FD);

    EXPECT_EQ(EditorFields(m_controller->EditorSettings()), EditorFields(wanted));
    std::set<std::string> editorKeys(std::begin(c_editorKeys), std::end(c_editorKeys));
    EXPECT_EQ(ChangedKeys(storeBefore, StoreContents()), editorKeys);
    const std::vector<std::string> expected = {"TabSizeChanged:" + std::to_string(wanted.TabSize),
                                               "WordWrap:" + std::to_string(wanted.EnableOutputWordWrap),
                                               "EditorSettingsChanged"};
    EXPECT_EQ(m_events, expected);
}

TEST_F(ControllerTest, EmptyEditorMaskStillAnnounces)
{
    const auto fieldsBefore = EditorFields(m_controller->EditorSettings());
    const auto storeBefore = StoreContents();
    // With mask 0 the differing record must be ignored entirely, yet listeners are still notified.
    m_controller->SetEditorSettings(OppositeEditor(), 0);
    EXPECT_EQ(EditorFields(m_controller->EditorSettings()), fieldsBefore);
    EXPECT_EQ(StoreContents(), storeBefore);
    EXPECT_EQ(m_events, std::vector<std::string>{"EditorSettingsChanged"});
}

TEST_F(ControllerTest, ToggledWhitespaceAnnouncesThenStores)
{
    // Going on, off and on again covers both directions whatever the starting value. If whitespace
    // is already shown, the first round changes nothing, and both signals are expected even then.
    for (bool enabled : {true, false, true})
    {
        SCOPED_TRACE(enabled);
        m_events.clear();
        m_announced.clear();
        const auto fieldsBefore = EditorFields(m_controller->EditorSettings());
        m_controller->OnToggledDisplayWhitespace(enabled);

        const std::vector<std::string> expected = {"ShowWhitespace:" + std::to_string(enabled),
                                                   "EditorSettingsChanged"};
        EXPECT_EQ(m_events, expected);
        EXPECT_EQ(m_controller->EditorSettings().ShowWhitespace, enabled);
        auto fieldsAfter = EditorFields(m_controller->EditorSettings());
        // Puts the old value back into the copy, so a single comparison of the whole map proves
        // that the other fields did not move.
        fieldsAfter["ShowWhitespace"] = fieldsBefore.at("ShowWhitespace");
        EXPECT_EQ(fieldsAfter, fieldsBefore) << "only ShowWhitespace may change";
        EXPECT_EQ(StoreContents().at("Editor/ShowWhitespace"), "bool:" + std::to_string(enabled));
    }
}

// Field and key are separate here because they do not always go together: a bit may write to the
// store without any change in the compared fields.
struct SCompilerBitCase
{
    uint bit;
    const char* field; // field changed in memory, or empty
    const char* key;   // key written to the store, or empty
};

TEST_F(ControllerTest, CompilerMaskBitsWriteOneFieldEachAndEmitNothing)
{
    // 0x10 and 0x20 write the warning and error colours to the store while the map from
    // CompilerFields stays the same. 0x1, 0x4 and 0x400 must have no effect on either side.
    const SCompilerBitCase cases[] = {
        {0x1, "", ""},
        {0x2, "GLSLES", "Compiler/GLSLES"},
        {0x4, "", ""},
        {0x8, "TempDirectory", "Compiler/TempDirectory"},
        {0x10, "", "Output/Warning"},
        {0x20, "", "Output/Error"},
        {0x40, "ShouldFormat", "Output/ShouldFormat"},
        {0x80, "CompilerSelection", "Compiler/CompilerSelection"},
        {0x100, "OutputFontSize", "Compiler/OutputFontSize"},
        {0x200, "CustomCompHistory", "Compiler/CustomCompHistory"},
        {0x400, "", ""},
    };
    for (const SCompilerBitCase& c : cases)
    {
        SCOPED_TRACE(c.bit);
        const auto fieldsBefore = CompilerFields(m_controller->CompilerSettings());
        const auto storeBefore = StoreContents();
        const Settings::SCompiler wanted = OppositeCompiler();

        m_controller->SetCompilerSettings(wanted, c.bit);

        const auto fieldsAfter = CompilerFields(m_controller->CompilerSettings());
        const auto storeAfter = StoreContents();
        const std::set<std::string> none;
        EXPECT_EQ(ChangedKeys(fieldsBefore, fieldsAfter), *c.field ? std::set<std::string>{c.field} : none);
        EXPECT_EQ(ChangedKeys(storeBefore, storeAfter), *c.key ? std::set<std::string>{c.key} : none);
        if (*c.field)
        {
            EXPECT_EQ(fieldsAfter.at(c.field), CompilerFields(wanted).at(c.field));
        }
        // The colour bits name no field, so the comparison above skips them; their stored value is
        // checked directly against the opaque form of the requested colour.
        if (c.bit == 0x10)
        {
            EXPECT_EQ(storeAfter.at(c.key), ColourInt(wanted.WarningFormat.foreground().color()));
        }
        if (c.bit == 0x20)
        {
            EXPECT_EQ(storeAfter.at(c.key), ColourInt(wanted.ErrorFormat.foreground().color()));
        }
        // Storing the folder is not enough: the compile layer keeps its own value, which has to
        // follow in the same call.
        if (c.bit == 0x8)
        {
            EXPECT_EQ(CompilerWisdom::tempDirectory(), QString::fromStdString(wanted.TempDirectory));
        }
    }
    // The events are not cleared between cases, so this one check covers all the masks above.
    // Unlike the editor settings, compiler settings are changed without a signal.
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ControllerTest, PreferencesDialogMaskStoresPathAndSelectionOnly)
{
    const auto fieldsBefore = CompilerFields(m_controller->CompilerSettings());
    const auto storeBefore = StoreContents();
    Settings::SCompiler wanted = OppositeCompiler();
    // The quotes and the space must come back from the store exactly as given, as part of the
    // value.
    wanted.GLSLES = "\"/opt/my compiler/bin/essl\"";
    wanted.CompilerSelection = m_controller->CompilerSettings().CompilerSelection + 5;
    // 0x82 is 0x80 for the compiler selection plus 0x2 for the GLSLES path. The other fields of
    // the record differ as well, which shows that they are left out.
    m_controller->SetCompilerSettings(wanted, 0x82);

    EXPECT_EQ(ChangedKeys(fieldsBefore, CompilerFields(m_controller->CompilerSettings())),
              (std::set<std::string>{"GLSLES", "CompilerSelection"}));
    const auto storeAfter = StoreContents();
    EXPECT_EQ(ChangedKeys(storeBefore, storeAfter),
              (std::set<std::string>{"Compiler/GLSLES", "Compiler/CompilerSelection"}));
    EXPECT_EQ(storeAfter.at("Compiler/GLSLES"), "string:\"/opt/my compiler/bin/essl\"");
    EXPECT_EQ(storeAfter.at("Compiler/CompilerSelection"), "int:" + std::to_string(wanted.CompilerSelection));
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ControllerTest, OpenAndSaveFilters)
{
    // Qt separates the filters by two semicolons. The whole text is compared, down to the blank
    // before the first closing bracket, so a new file type has to be added both to the combined
    // entry and as an entry of its own.
    EXPECT_EQ(
        m_controller->FilterListForOpenDialog(),
        QStringLiteral("All supported formats (*.txt *.vsh *.vs *.vert *.fsh *.fs *.frag *.csh *.gsh *.tesh "
                       "*.tcsh *.ray *.frame *.cl *.ocl *.jex );;"
                       "Plain text (*.txt);;"
                       "GLSL ES Vertex Shader (*.vsh *.vs *.vert);;"
                       "GLSL ES Fragment Shader (*.fsh *.fs *.frag);;"
                       "GLSL ES Compute Shader (*.csh);;"
                       "GLSL ES Geometry Shader (*.gsh);;"
                       "GLSL ES Tessellation Evaluation Shader (*.tesh);;"
                       "GLSL ES Tessellation Control Shader (*.tcsh);;"
                       "GLSL ES Ray Shader (*.ray);;"
                       "GLSL ES Frame Shader (*.frame);;"
                       "OpenCL Kernel (*.cl *.ocl);;"
                       "Talvora Effect File (*.jex);;"
                       "All files (*.*)"));

    // The same entries in the same order as for opening, but without the combined one at the
    // front.
    const QString saveFilter = QStringLiteral(
        "Plain text (*.txt);;GLSL ES Vertex Shader (*.vsh *.vs *.vert);;GLSL ES Fragment Shader (*.fsh *.fs "
        "*.frag);;GLSL ES Compute Shader (*.csh);;GLSL ES Geometry Shader (*.gsh);;GLSL ES Tessellation "
        "Evaluation Shader (*.tesh);;GLSL ES Tessellation Control Shader (*.tcsh);;GLSL ES Ray Shader "
        "(*.ray);;"
        "GLSL ES Frame Shader (*.frame);;OpenCL Kernel (*.cl *.ocl);;Talvora Effect File (*.jex);;All files "
        "(*.*)");
    struct
    {
        const char* suffix;
        const char* selected;
    } cases[] = {
        {"VERT", "GLSL ES Vertex Shader"},
        {"vert", "GLSL ES Vertex Shader"},
        {"Fs", "GLSL ES Fragment Shader"},
        {"ocl", "OpenCL Kernel"},
        {"jex", "Talvora Effect File"},
        {"txt", "Plain text"},
        {"", "All files (*.*)"},
        {"xyz", ""},
        {"ver", ""},
        {".vert", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.suffix);
        // Both strings start with a leftover text to prove that they are overwritten even when no
        // filter matches and the selection has to end up empty.
        QString filter = QStringLiteral("stale");
        QString selected = QStringLiteral("stale");
        m_controller->getSaveFilterString(QString::fromUtf8(c.suffix), &filter, &selected);
        EXPECT_EQ(filter, saveFilter);
        EXPECT_EQ(selected, QString::fromUtf8(c.selected));
    }
}

uint32_t Fnv1(const QByteArray& bytes)
{
    // Empty input gives 0 here, not the starting value of the hash.
    if (bytes.isEmpty())
        return 0;
    uint32_t hash = 2166136261u;
    for (char byte : bytes)
    {
        // Multiplying before the XOR makes this FNV-1; the other order would be FNV-1a and give
        // other ids. The product wraps modulo 2^32, as unsigned arithmetic does.
        hash *= 16777619u;
        // Without the cast, a byte of 0x80 or more could be sign-extended where char is signed and
        // would then flip the upper 24 bits too.
        hash ^= static_cast<unsigned char>(byte);
    }
    return hash;
}

// The hash of name followed by one of the time texts between the two instants.
bool HashMatchesTimeWindow(uint32_t hash, const QString& name, const QTime& from, const QTime& to)
{
    // Tries each millisecond with both ends included: from 12:00:00.100 to 12:00:00.102 makes
    // three candidates. The caller must make sure that to is not before from.
    for (QTime t = from; t <= to; t = t.addMSecs(1))
    {
        if (Fnv1((name + t.toString(QStringLiteral("hh:mm:ss.zzz"))).toUtf8()) == hash)
            return true;
    }
    return false;
}

TEST_F(ControllerTest, HashIdsHashNameAndTimeOfDay)
{
    for (const QString& name :
         {QString(), QStringLiteral("/home/user/effect.jex"), QStringLiteral("sh\u00e4der.fsh")})
    {
        SCOPED_TRACE(name.toStdString());
        // The id depends on a clock reading made inside the call, which can't be known exactly.
        // Reading the clock before and after gives the bounds within which it must lie.
        const QTime from = QTime::currentTime();
        const uint32_t id = CShaderEditController::GenerateHashID(name).GetHash();
        const QTime to = QTime::currentTime();
        if (to < from)
            continue; // midnight passed during the call
        EXPECT_TRUE(HashMatchesTimeWindow(id, name, from, to));
    }

    // The same name a few milliseconds later gives another id.
    const uint32_t first = CShaderEditController::GenerateHashID(QStringLiteral("a.fsh")).GetHash();
    // The time text has millisecond resolution, so two calls within the same millisecond would
    // yield the same id; the pause rules that out.
    QThread::msleep(3);
    EXPECT_NE(CShaderEditController::GenerateHashID(QStringLiteral("a.fsh")).GetHash(), first);

    // Hashing stops at a NUL inside the name.
    const QString withNul = QString::fromUtf8("ab\0cd", 5);
    // The time text follows the name and so is cut off as well. The id is then the plain hash of
    // "ab" and can be compared directly, without a time window.
    EXPECT_EQ(CShaderEditController::GenerateHashID(withNul).GetHash(), Fnv1("ab"));
}

} // namespace
