/*
 * Keeps the view, playback, scene-file and graphics API state, and passes changes on to the
 * controller. The display setters hand the new value and an update code to SetAndUpdate, while
 * camera changes go straight to the main scene view and then through Update. Update drops the code
 * when no controller is attached, so state can be set before there is one. The compiler choice is
 * not held here but read from and written to the shader edit controller. Scene paths are resolved
 * once in SetKivFilename and checked against the disk again in GetKivSaveName.
 */
#include "app/CKalmirData.h"

#include "app/KalmirController.h"
#include "compilers/AvailableCompilers.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"
#include "shader_editor/ShaderEditController.h"
#include "toolkit/MOXTKernelPath.h"
#include "toolkit/MOXTSaveTemp.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace
{
// Refresh the texture viewers and repaint the view; rebuild the renderer.
constexpr unsigned c_updateRedraw = 8;
constexpr unsigned c_updateRenderer = 5;

// Indexed by EAPIType.
constexpr int c_apiCount = 6;
// Both tables must follow the numeric order of EAPIType: they are indexed by it, and SetApiName
// turns a position back into the enum value. A new API needs an entry in each and a larger
// c_apiCount.
const char* const c_apiNames[c_apiCount] = {"OGLES3", "OGLES2", "OGLES1", "OGL", "DX9", "DX10"};
const char* const c_apiLabels[c_apiCount] = {"OpenGLES3", "OpenGLES2", "OpenGLES1",
                                             "OpenGL",    "DirectX9",  "DirectX10"};
// The platform the program was built for, which is the one it runs on.
#if defined(__APPLE__)
const char c_platformLabel[] = "OSX";
#elif defined(_WIN32)
const char c_platformLabel[] = "Windows";
#elif defined(__linux__)
const char c_platformLabel[] = "Linux";
#else
const char c_platformLabel[] = "Unix";
#endif
const char c_buildLabel[] = "2.9";
// Used as a compiler position when the stored index lies outside the list.
constexpr int c_fallbackCompilerPosition = 2;
// The compiler index of the editor's compiler settings (Settings::SCompiler::CompilerSelection).
constexpr uint c_compilerSelectionField = 0x80;

// Must be asked before a type is used as an index, since an enum variable can hold a value outside
// the tables.
bool KnownApi(EAPIType type)
{
    return type >= 0 && type < c_apiCount;
}
} // namespace

void CKalmirData::Update(unsigned code)
{
    if (m_controller)
        m_controller->HandleUpdate(code);
}

// Records the scene's path in several forms. m_kivFilename stays as given, m_kivFile takes the
// target SaveTarget reports, or the given path when it reports none, and m_kivRead is the file the
// path resolves to at this moment. GetKivSaveName compares the last two with what the path leads
// to later, so all of them must be set together.
void CKalmirData::SetKivFilename(const std::string& path, const std::string& builtInName)
{
    m_kivFilename = path;
    m_builtInName = builtInName;
    // Resolved once, as the path is given: every road that reads or writes the scene's names
    // then takes one folder, whatever becomes of the link meanwhile.
    m_kivFolder = MOXTNamesFolder(path);
    MOXTSaveTemp::STarget file;
    m_kivFile = !path.empty() && MOXTSaveTemp::SaveTarget(path, file) ? file.path : path;
    m_kivRead = path.empty() ? std::string() : MOXTResolvedFile(path).path;
}

// Picks the name to save by, trying the given name, then m_kivFile, then m_kivRead. If the given
// name led to file A when it was set and leads to B now, the first check fails and A is returned,
// so B is not overwritten. A built-in scene has no file and gives an empty name.
std::string CKalmirData::GetKivSaveName() const
{
    if (!m_builtInName.empty())
        return std::string();
    // A name that leads elsewhere now would write a new file beside the one the scene is, or
    // write over another file (a linked folder on its way turned to another folder).
    const auto leadsToRead = [this](const std::string& name)
    {
        if (m_kivRead.empty())
            return true;
        const SMOXTFileIdentity now = MOXTResolvedFile(name);
        // A name that finds no file passes, so a scene deleted since it was opened can still be
        // written under its own name.
        return !now.found || now.path == m_kivRead;
    };
    MOXTSaveTemp::STarget now;
    // With no path set, m_kivFile and m_kivRead are both empty, so both checks pass and the empty
    // name is returned.
    if ((m_kivFile.empty() || (MOXTSaveTemp::SaveTarget(m_kivFilename, now) && now.path == m_kivFile)) &&
        leadsToRead(m_kivFilename))
        return m_kivFilename;
    return leadsToRead(m_kivFile) ? m_kivFile : m_kivRead;
}

std::string CKalmirData::GetKivFilename() const
{
    return m_builtInName.empty() ? m_kivFilename : std::string();
}

// A built-in scene belongs to no folder, so the working directory stands in; GetOpenDirectory
// makes no such exception.
std::string CKalmirData::GetKivDirectory() const
{
    if (!m_builtInName.empty())
        return QDir::currentPath().toStdString();
    return m_kivFolder;
}

std::string CKalmirData::GetOpenDirectory() const
{
    return m_kivFolder;
}

void CKalmirData::SetViewportSize(int width, int height)
{
    m_viewportWidth = width;
    m_viewportHeight = height;
}

void CKalmirData::SetSelectedNode(int node)
{
    SetAndUpdate(m_selectedNode, node, c_updateRedraw);
}

void CKalmirData::SetRenderingMode(ERenderMode mode)
{
    SetAndUpdate(m_renderingMode, mode, c_updateRedraw);
}

// The flag is stored even without a controller, and the controller is told even when the flag did
// not change.
void CKalmirData::SetPlay(bool play)
{
    m_play = play;
    if (!m_controller)
        return;
    if (play)
        m_controller->Play();
    else
        m_controller->Pause();
}

// The flag flips before the controller is called, so code reached from Play or Pause already reads
// the new state; wasPlaying keeps the old one for the choice.
void CKalmirData::TogglePlayPause()
{
    const bool wasPlaying = m_play;
    m_play = !m_play;
    if (!m_controller)
        return;
    if (wasPlaying)
        m_controller->Pause();
    else
        m_controller->Play();
}

// Gives a default-constructed camera when there is no view, so callers need no null check.
SCamera CKalmirData::GetCurrentCamera() const
{
    const CScenePanel* view = m_controller ? m_controller->GetMainScenePanel() : nullptr;
    return view ? view->GetCamera() : SCamera();
}

// Works on a copy whose number is replaced, so a scene camera's number in the argument does not
// reach the view. The redraw comes last, once the view has its final state.
void CKalmirData::SetCurrentCamera(const SCamera& camera)
{
    CScenePanel* view = m_controller ? m_controller->GetMainScenePanel() : nullptr;
    if (!view)
        return;
    SCamera free = camera;
    free.number = SCamera::c_freeCamera;
    view->SetCamera(free);
    // Says that the view follows no scene camera any more.
    view->NullifyCamera();
    Update(c_updateRedraw);
}

CScene* CKalmirData::GetScene() const
{
    return m_controller ? m_controller->GetScene() : nullptr;
}

void CKalmirData::SetBackgroundColour(const MOXTVec3& colour)
{
    if (CScene* scene = GetScene())
        scene->SetBackgroundColour(colour);
}

void CKalmirData::SetDepthTest(bool on)
{
    SetAndUpdate(m_depthTest, on, c_updateRedraw);
}

// Front and back culling exclude each other. The opposite flag is cleared before SetAndUpdate, so
// a redraw does not see both set; turning one off leaves the other as it was.
void CKalmirData::SetCullFront(bool on)
{
    if (on)
        m_cullBack = false;
    SetAndUpdate(m_cullFront, on, c_updateRedraw);
}

void CKalmirData::SetCullBack(bool on)
{
    if (on)
        m_cullFront = false;
    SetAndUpdate(m_cullBack, on, c_updateRedraw);
}

void CKalmirData::SetAntialiasing(bool on)
{
    SetAndUpdate(m_antialiasing, on, c_updateRenderer);
}

void CKalmirData::SetDefaultLighting(bool on)
{
    SetAndUpdate(m_defaultLighting, on, c_updateRedraw);
}

void CKalmirData::SetDrawLightsAndCameras(bool on)
{
    SetAndUpdate(m_drawLightsAndCameras, on, c_updateRedraw);
}

void CKalmirData::SetGridColourA(uint32_t argb)
{
    SetAndUpdate(m_gridColourA, argb, c_updateRedraw);
}

void CKalmirData::SetGridColourB(uint32_t argb)
{
    SetAndUpdate(m_gridColourB, argb, c_updateRedraw);
}

MOXTVec3 CKalmirData::GetDefaultLightDir() const
{
    // Each component is -1/√3, which makes the length 1: three times 0.3333 is 1.
    return MOXTVec3(-0.57735026f, -0.57735026f, -0.57735026f);
}

MOXTVec4 CKalmirData::GetDefaultLightPos() const
{
    // Matches GetDefaultLightDir: going from (1000, 1000, 1000) to the origin runs along (-1, -1,
    // -1).
    return MOXTVec4(1000.0f, 1000.0f, 1000.0f, 1.0f);
}

int CKalmirData::GetSelectedCompilerIndex() const
{
    return CShaderEditController::GetController()->CompilerSettings().CompilerSelection;
}

void CKalmirData::SetSelectedCompilerIndex(int index)
{
    // Choosing what is in use already writes nothing.
    if (index == GetSelectedCompilerIndex())
        return;
    Settings::SCompiler choice;
    choice.CompilerSelection = index;
    // Only CompilerSelection was filled in above, so the mask must stay limited to that field; the
    // others hold just their initial values.
    CShaderEditController::GetController()->SetCompilerSettings(choice, c_compilerSelectionField);
}

// Turns the stored index into a valid list position, or -1 for an empty list. A stored 9 gives 2
// in a list of six, and min(2, 1) = 1 in a list of two.
int CKalmirData::SelectedCompilerPosition(int count) const
{
    if (count <= 0)
        return -1;
    const int index = GetSelectedCompilerIndex();
    if (index >= 0 && index < count)
        return index;
    return std::min(c_fallbackCompilerPosition, count - 1);
}

// Null when the list is empty, so callers must check the result.
const ICompilerConfiguration* CKalmirData::SelectedCompiler() const
{
    const auto& list = CompilerWisdom::availableCompilers();
    const int position = SelectedCompilerPosition(list.size());
    return position < 0 ? nullptr : list.at(position);
}

std::string CKalmirData::GetCustomCompilerPath() const
{
    return CShaderEditController::GetController()->CompilerSettings().GLSLES;
}

QString CKalmirData::EditorCompilerPath() const
{
    return CompilerWisdom::chosenCompilerPath(GetSelectedCompilerIndex(),
                                              QString::fromStdString(GetCustomCompilerPath()));
}

const char* CKalmirData::ApiNameOf(EAPIType type)
{
    return KnownApi(type) ? c_apiNames[type] : c_apiNames[OGLES2];
}

void CKalmirData::SetApiName(const std::string& name)
{
    for (int i = 0; i < c_apiCount; ++i)
    {
        // The match is exact, including case. The position becomes the type, so "DX9" gives the
        // enum value 4.
        if (name == c_apiNames[i])
        {
            m_apiName = name;
            m_apiType = static_cast<EAPIType>(i);
            return;
        }
    }
    m_apiName = c_apiNames[OGLES2];
}

void CKalmirData::SetAPIType(EAPIType type)
{
    m_apiType = type;
    m_apiName = ApiNameOf(type);
}

// For an application named X with OGLES2 on Linux this gives "Modified by: X | OpenGLES2 | Linux |
// 2.9". An unknown API leaves its place empty but keeps both separators.
std::string CKalmirData::GetAppModifiedString() const
{
    std::string text = "Modified by: " + m_appName + " | ";
    if (KnownApi(m_apiType))
        text += c_apiLabels[m_apiType];
    text += std::string(" | ") + c_platformLabel + " | " + c_buildLabel;
    return text;
}

// For /tmp/a.kiv, application X and OGLES2 the title is "a.kiv - X - OpenGLES2". Built-in or
// unnamed scenes drop the first part, an unknown API the last.
QString CKalmirData::GetAppTitle() const
{
    QString title;
    if (m_builtInName.empty() && !m_kivFilename.empty())
        title = QFileInfo(QString::fromStdString(m_kivFilename)).fileName() + QStringLiteral(" - ");
    title += QString::fromStdString(m_appName);
    if (KnownApi(m_apiType))
        title += QStringLiteral(" - ") + QString::fromLatin1(c_apiLabels[m_apiType]);
    return title;
}

// Reads red from bits 16 to 23, green from 8 to 15 and blue from the lowest byte, ignoring the top
// byte. 0xFF8000 becomes (1.0, 0.502, 0.0).
MOXTVec3 CKalmirData::ColourFromStored(int stored)
{
    const uint32_t v = static_cast<uint32_t>(stored);
    return MOXTVec3(static_cast<float>((v >> 16) & 255u) / 255.0f, static_cast<float>((v >> 8) & 255u) / 255.0f,
                    static_cast<float>(v & 255u) / 255.0f);
}

int CKalmirData::ColourToStored(const MOXTVec3& colour)
{
    // Truncation toward zero, then the low byte: 0.999 gives 254, out-of-range values wrap.
    // A value no integer holds (or not a number) gives 0 rather than an undefined conversion.
    auto byteOf = [](float c)
    {
        const float scaled = c * 255.0f;
        // The comparison is written negated because any comparison with NaN is false, so NaN takes
        // this branch too.
        if (!(std::fabs(scaled) < 2147483648.0f))
            return 0u;
        // -0.1 scales to -25.5, truncates to -25 and keeps the low byte 231.
        return static_cast<uint32_t>(static_cast<int>(scaled)) & 255u;
    };
    // The top byte stays zero, so (1.0, 0.5, 0.0) gives 0xFF7F00.
    return static_cast<int>(byteOf(colour.x) << 16 | byteOf(colour.y) << 8 | byteOf(colour.z));
}
