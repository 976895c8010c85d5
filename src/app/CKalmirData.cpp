/*
 * Loads the application's settings from a per-user store into members when the object is built and
 * writes the Rendering and Window groups back when it is destroyed. In between, changes to those
 * groups stay in the members, while the find-and-replace fields and the main window's layout go to
 * the store and are saved at once. Reading and writing meet only through the key strings and value
 * types, so a key changed on one side must change on the other. The compiler choice is left to the
 * shader editor's controller, which this code names the store for and hands an earlier choice to.
 */
#include "app/CKalmirData.h"

#include "prefs/MOXPreferences.h"
#include "shader_editor/ShaderEditController.h"

namespace
{
const char c_exportedStoreName[] = "KIVFiles";
const char c_texToolRelativePath[] = "/../../Lumaforge/GUI/OSX_x86/LumaforgeGUI";

// Shared by ReadSettings and SetFindReplaceSettings, so both use the same entries; changing a
// string here makes values already saved under the old one unreachable.
const char c_findXPos[] = "FindReplace/XPos";
const char c_findYPos[] = "FindReplace/YPos";
const char c_findWidth[] = "FindReplace/Width";
const char c_findHeight[] = "FindReplace/Height";
const char c_findOpts[] = "FindReplace/Opts";
const char c_generalState[] = "GeneralState";
const char c_generalGeometry[] = "GeneralGeometry";
// The one record of the compiler choice, and the key that runs before it read the choice from.
const char c_compilerRecordKey[] = "Compiler/CompilerSelection";
const char c_earlierCompilerKey[] = "Rendering/selectedCompilerIdx";

// 0xFFC0C0C0 and 0xFF808080 as the store's signed integers.
constexpr int c_defaultGridColourA = -4144960;
constexpr int c_defaultGridColourB = -8355712;

// In the order x, y, z, w of the geometry vector, which ReadGeometry and WriteGeometry rely on: z
// carries the width and w the height.
const char* const c_sceneGeometryKeys[4] = {"Window/FloatingScene/X", "Window/FloatingScene/Y",
                                            "Window/FloatingScene/W", "Window/FloatingScene/H"};
const char* const c_editorGeometryKeys[4] = {"Window/FloatingEditor/X", "Window/FloatingEditor/Y",
                                             "Window/FloatingEditor/W", "Window/FloatingEditor/H"};

std::unique_ptr<MOXPreferences> OpenStore(const std::string& name)
{
    auto store = std::make_unique<MOXPreferences>(name, MOXPreferences::eUser);
    // An unreadable store behaves as an empty one: every read falls back to its default.
    std::string errors;
    store->load(errors, true);
    return store;
}

// The default goes in twice, as the starting value and as the fallback of the call, so the status
// needs no check. The three readers below work the same way.
bool ReadBool(MOXPreferences& store, const char* key, bool def)
{
    bool value = def;
    store.getValue(key, &value, def);
    return value;
}

int ReadInt(MOXPreferences& store, const char* key, int def)
{
    int value = def;
    store.getValue(key, &value, def);
    return value;
}

double ReadReal(MOXPreferences& store, const char* key, double def)
{
    double value = def;
    store.getValue(key, &value, def);
    return value;
}

std::string ReadString(MOXPreferences& store, const char* key, const std::string& def)
{
    std::string value = def;
    store.getValue(key, &value, def);
    return value;
}

// An absent component keeps what it held.
void ReadGeometry(MOXPreferences& store, const char* const (&keys)[4], MOXTVec4& geometry)
{
    float* components[4] = {&geometry.x, &geometry.y, &geometry.z, &geometry.w};
    for (int i = 0; i < 4; ++i)
    {
        double value = 0.0;
        // Uses the read without a default, so the status tells a stored component from an absent
        // one and the caller's preset survives.
        if (store.getValue(keys[i], &value) == MOXPreferences::eSuccess)
            *components[i] = static_cast<float>(value);
    }
}

// Widening a float to double is exact, so ReadGeometry gets back the same components.
void WriteGeometry(MOXPreferences& store, const char* const (&keys)[4], const MOXTVec4& geometry)
{
    const float components[4] = {geometry.x, geometry.y, geometry.z, geometry.w};
    for (int i = 0; i < 4; ++i)
        store.setValue(keys[i], static_cast<double>(components[i]));
}
} // namespace

CKalmirData::CKalmirData(KalmirController* controller) : m_controller(controller)
{
    // The editor's settings, the compiler choice among them, are this program's: one store, read
    // by the editor's controller when first asked (GetSelectedCompilerIndex).
    CShaderEditController::SetAppName(m_appName);
    // Opened before the next two calls, since both of them dereference m_mainStore.
    m_mainStore = OpenStore(m_appName);
    ReadSettings();
    AdoptEarlierCompilerChoice();
    m_exportedStore = OpenStore(c_exportedStoreName);
}

CKalmirData::~CKalmirData()
{
    // The members must reach the store before it is saved, and the save must come before the store
    // is released; otherwise the changes of this run are lost.
    WriteSettings();
    m_mainStore->save(false);
    m_mainStore.reset();
    m_exportedStore.reset();
}

void CKalmirData::AdoptEarlierCompilerChoice()
{
    // A run from before the choice had one record kept it only where its compiles read it;
    // dropping it would silently run another compiler than the one the user had.
    MOXPreferences& s = *m_mainStore;
    // An existing record wins, even if the earlier key is there too. Without either key there is
    // nothing to adopt and the editor's controller is not asked for here.
    if (s.keyExists(c_compilerRecordKey) || !s.keyExists(c_earlierCompilerKey))
        return;
    CShaderEditController::GetController()->AdoptCompilerSelection(ReadInt(s, c_earlierCompilerKey, 2));
}

// Colours and the API name are first read into locals and converted at the end, since the members
// hold them in another form. The find-and-replace defaults of -1 stand for a position and size
// never stored.
void CKalmirData::ReadSettings()
{
    MOXPreferences& s = *m_mainStore;
    m_findReplace.XPos = ReadInt(s, c_findXPos, -1);
    m_findReplace.YPos = ReadInt(s, c_findYPos, -1);
    m_findReplace.Width = ReadInt(s, c_findWidth, -1);
    m_findReplace.Height = ReadInt(s, c_findHeight, -1);
    m_findReplace.Opts = ReadInt(s, c_findOpts, 6);
    m_depthTest = ReadBool(s, "Rendering/DepthTest", true);
    m_cullFront = ReadBool(s, "Rendering/CullFront", false);
    m_cullBack = ReadBool(s, "Rendering/CullBack", true);
    m_antialiasing = ReadBool(s, "Rendering/Antialias", true);
    m_defaultLighting = ReadBool(s, "Rendering/DefaultLighting", true);
    m_animationInterval = static_cast<unsigned>(ReadInt(s, "Rendering/AnimationInterval", 10));
    m_rotateAroundSelected = ReadBool(s, "Rendering/RotateAroundSelected", true);
    m_invertMouse = ReadBool(s, "Rendering/InvertMouse", false);
    m_mouseSensitivity = ReadReal(s, "Rendering/MouseSensitivity", 1.0);
    m_texToolPath = ReadString(s, "Rendering/TexToolPath", m_startupDirectory + c_texToolRelativePath);
    const std::string apiName = ReadString(s, "Rendering/APIName", "OGLES2");
    m_viewMode = static_cast<EViewMode>(ReadInt(s, "Rendering/ViewMode", 0));
    m_drawLightsAndCameras = ReadBool(s, "Rendering/DrawLightsAndCams", true);
    m_overrideKivFps = ReadBool(s, "Rendering/OverideKIVFPS", false);
    m_showGrid = ReadBool(s, "Rendering/ShowGrid", true);
    m_showAxisHelper = ReadBool(s, "Rendering/ShowAxisHelper", true);
    // The store keeps signed integers, and the cast back wraps modulo 2^32: -4144960 becomes
    // 0xFFC0C0C0 again. WriteSettings casts the other way.
    m_gridColourA = static_cast<uint32_t>(ReadInt(s, "Rendering/GridColourA", c_defaultGridColourA));
    m_gridColourB = static_cast<uint32_t>(ReadInt(s, "Rendering/GridColourB", c_defaultGridColourB));
    // The three defaults are greys packed as 0x00RRGGBB: 0x33 is 51, and 51 / 255 is 0.2; in the
    // same way 0xCC gives 0.8 and 0x99 gives 0.6.
    const int ambient = ReadInt(s, "Rendering/DefaultAmbient", 0x333333);
    const int diffuse = ReadInt(s, "Rendering/DefaultDiffuse", 0xCCCCCC);
    const int specular = ReadInt(s, "Rendering/DefaultSpecular", 0x999999);
    m_defaultShininess = ReadReal(s, "Rendering/DefaultShininess", 4.0);
    m_compilerPath = QString::fromStdString(ReadString(s, "Rendering/compilerPath", std::string()));
    m_windowMode = ReadInt(s, "Window/State", 3);
    // Set before the geometry is read, because ReadGeometry leaves absent components alone: a
    // height still at -1 afterwards means that no real one was stored. An exit in that state
    // writes the -1 out, and the next start reads it back unchanged.
    m_floatingScene.w = -1.0f;
    m_floatingEditor.w = -1.0f;
    ReadGeometry(s, c_sceneGeometryKeys, m_floatingScene);
    ReadGeometry(s, c_editorGeometryKeys, m_floatingEditor);

    m_defaultAmbient = ColourFromStored(ambient);
    m_defaultDiffuse = ColourFromStored(diffuse);
    m_defaultSpecular = ColourFromStored(specular);
    // Goes through the setter and not straight into m_apiName, so that the API type follows a
    // known name.
    SetApiName(apiName);
}

// Fills the store without saving it; the destructor does that next. The find-and-replace fields
// and the window layout are left out because their setters save them, and the compiler index is
// left out so that this exit cannot overwrite a choice saved by another window.
void CKalmirData::WriteSettings()
{
    MOXPreferences& s = *m_mainStore;
    s.setValue("Rendering/DepthTest", m_depthTest);
    s.setValue("Rendering/CullFront", m_cullFront);
    s.setValue("Rendering/CullBack", m_cullBack);
    s.setValue("Rendering/Antialias", m_antialiasing);
    s.setValue("Rendering/DefaultLighting", m_defaultLighting);
    s.setValue("Rendering/AnimationInterval", static_cast<int>(m_animationInterval));
    s.setValue("Rendering/RotateAroundSelected", m_rotateAroundSelected);
    s.setValue("Rendering/InvertMouse", m_invertMouse);
    s.setValue("Rendering/MouseSensitivity", m_mouseSensitivity);
    s.setValue("Rendering/TexToolPath", m_texToolPath);
    s.setValue("Rendering/MeshwrightPath", m_exporterPath);
    s.setValue("Rendering/APIName", m_apiName);
    s.setValue("Rendering/ViewMode", static_cast<int>(m_viewMode));
    s.setValue("Rendering/KIVDirectory", GetKivDirectory());
    s.setValue("Rendering/DrawLightsAndCams", m_drawLightsAndCameras);
    s.setValue("Rendering/OverideKIVFPS", m_overrideKivFps);
    s.setValue("Rendering/ShowGrid", m_showGrid);
    s.setValue("Rendering/ShowAxisHelper", m_showAxisHelper);
    s.setValue("Rendering/GridColourA", static_cast<int>(m_gridColourA));
    s.setValue("Rendering/GridColourB", static_cast<int>(m_gridColourB));
    s.setValue("Rendering/DefaultAmbient", ColourToStored(m_defaultAmbient));
    s.setValue("Rendering/DefaultDiffuse", ColourToStored(m_defaultDiffuse));
    s.setValue("Rendering/DefaultSpecular", ColourToStored(m_defaultSpecular));
    s.setValue("Rendering/DefaultShininess", m_defaultShininess);
    s.setValue("Rendering/compilerPath", m_compilerPath.toStdString());
    s.setValue("Window/State", m_windowMode);
    WriteGeometry(s, c_sceneGeometryKeys, m_floatingScene);
    WriteGeometry(s, c_editorGeometryKeys, m_floatingEditor);
}

void CKalmirData::GetMainWindowState(unsigned char*& state, unsigned& stateLength, unsigned char*& geometry,
                                     unsigned& geometryLength)
{
    // An absent key leaves the caller's pointer and length as they were.
    auto read = [this](const char* key, unsigned char*& out, unsigned& outLength)
    {
        // Locals take the result, so a failed read cannot disturb the caller's pointer. The two
        // keys are read independently, and one block may arrive without the other; a caller that
        // starts with null pointers can tell which did.
        unsigned char* bytes = nullptr;
        unsigned int length = 0;
        if (m_mainStore->getValue(key, &bytes, length) != MOXPreferences::eSuccess)
            return;
        out = bytes;
        outLength = length;
    };
    read(c_generalState, state, stateLength);
    read(c_generalGeometry, geometry, geometryLength);
}

void CKalmirData::SetMainWindowState(const unsigned char* state, unsigned stateLength,
                                     const unsigned char* geometry, unsigned geometryLength)
{
    m_mainStore->setValue(c_generalState, state, stateLength);
    m_mainStore->setValue(c_generalGeometry, geometry, geometryLength);
    // One save after both values, so the state and the geometry of the same moment are written
    // together.
    m_mainStore->save(false);
}

void CKalmirData::SetFindReplaceSettings(const Settings::SFindReplace& settings, unsigned mask)
{
    // Another run may have stored the dialog meanwhile; write over the file's current state.
    std::string errors;
    // Rendering and Window settings changed in this run are not affected by the reload, since they
    // stay in members until WriteSettings.
    m_mainStore->load(errors, true);
    struct SField
    {
        unsigned bit;
        const char* key;
        int Settings::SFindReplace::*field;
    };
    // Ties a mask bit to its store key and its member, so one loop serves all the fields. A new
    // field needs a row here and a matching read in ReadSettings.
    static const SField c_fields[] = {
        {Settings::eFindReplaceXPos, c_findXPos, &Settings::SFindReplace::XPos},
        {Settings::eFindReplaceYPos, c_findYPos, &Settings::SFindReplace::YPos},
        {Settings::eFindReplaceWidth, c_findWidth, &Settings::SFindReplace::Width},
        {Settings::eFindReplaceHeight, c_findHeight, &Settings::SFindReplace::Height},
        {Settings::eFindReplaceOpts, c_findOpts, &Settings::SFindReplace::Opts},
    };
    for (const SField& f : c_fields)
    {
        if (!(mask & f.bit))
            continue;
        // Updates the store and the copy in memory together, so FindReplaceSettings returns the
        // new value at once. With only the Opts bit set, the position and size keep the reloaded
        // values in the store and this run's values in m_findReplace.
        m_mainStore->setValue(f.key, settings.*f.field);
        m_findReplace.*f.field = settings.*f.field;
    }
    m_mainStore->save(false);
}
