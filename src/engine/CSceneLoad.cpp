#include "engine/CScene.h"

#include "engine/COptions.h"
#include "engine/COutputController.h"
#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "engine/SceneFileNames.h"
#include "engine/SceneMisc.h"
#include "engine/SceneSettings.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{

// Longest export-options and history text taken from a file.
constexpr size_t c_textLength = 10240;

// A text block of the file, never longer than the buffer, NUL or not.
std::string BoundedText(const std::vector<char>& buffer)
{
    return std::string(buffer.data(), strnlen(buffer.data(), c_textLength));
}

bool IndexValid(int32_t index, uint32_t count)
{
    return index == -1 || (index >= 0 && static_cast<uint32_t>(index) < count);
}

} // namespace

CScene::CScene(const std::string& kivPath)
{
    // The scene's file is read more than once, beside the built-in ones: its folder is looked at
    // once.
    const MOXTSaveTemp::CFolderLooks looks;
    try
    {
        LoadKiv(kivPath);
        AcquireMiscKivs();
    }
    catch (...)
    {
        DestroyMeshes();
        throw;
    }
}

CScene::~CScene()
{
    DestroyMeshes();
    if (kivModel)
        kivModel->Destroy();
    kivModel.reset();
    ReleaseMiscKivs();
}

void CScene::LoadKiv(const std::string& path)
{
    kivModel = std::make_unique<CMOXTModelKIV>();

    // The texts (the exporter options among them) stand at the file's start and are read
    // first; the scene is then read from the file straight into its arrays, with no copy of
    // the whole file in memory beside them.
    std::vector<char> options(c_textLength + 1, '\0');
    std::vector<char> history(c_textLength + 1, '\0');
    // A file that is there and cannot be read whole now says why, once: another program still
    // saving it is waited for by the first read alone.
    const auto failed = [this]
    {
        const int reason = kivModel->ReadError();
        return std::runtime_error(std::string("Scene: 170: Reading the file failed") +
                                  (reason != 0 ? ": " + MOXTFileErrorText(reason) : std::string()) + ".");
    };
    kivModel->ReadFromFile(path.c_str(), options.data(), c_textLength, history.data(), c_textLength);
    if (kivModel->ReadError() != 0)
        throw failed();
    kivModel->Destroy();
    exportOptionsText = BoundedText(options);
    historyText = BoundedText(history);

    if (kivModel->ReadFromFile(path.c_str()) != 0)
        throw failed();

    COptions exportOptions;
    const std::string optionsText = exportOptionsText.substr(0, COptions::c_textLimit);
    if (exportOptions.SetFromString(optionsText) == 0)
        IEngineHost::Get().GetOutputController()->TaskListAddItem(
            CMOXTString("Failed to read KIV export options. Using default values."), TaskListType::eWarning);

    kivFilePath = path;
    coordSystem = static_cast<int>(exportOptions.GetOption(COptionsData::eCoordSystem));
    if (ValidateKIV(*kivModel))
        modified = true;
    objectExts.assign(kivModel->numMeshNodes, SObjectExt{});
    // Empty material records until Load resolves them, so no material operation meets a
    // missing record.
    materialExts.assign(kivModel->numMaterials, SMaterialExt{});
    InitMeshes();
    if (coordSystem == 1)
    {
        KIVUtils::InvertQuaternions(kivModel.get());
        kivModel->SetFrame(currentFrame);
    }
    GenerateBoundingBoxes();
    sceneCentre = CalculateSceneCentre();
}

bool CScene::ValidateKIV(SKIVScene& s)
{
    if (static_cast<uint64_t>(s.numNodes) < static_cast<uint64_t>(s.numMeshNodes) + s.numLights + s.numCameras)
        throw std::runtime_error("Error in KIV file: Number of nodes does not match.");
    if (s.numNodes > 0 && !s.nodes)
        throw std::runtime_error("Node array does not exist.");
    if (s.numMeshes > 0 && !s.meshes)
        throw std::runtime_error("Mesh array does not exist.");
    if (s.numLights > 0 && !s.lights)
        throw std::runtime_error("Lights array does not exist.");
    if (s.numCameras > 0 && !s.cameras)
        throw std::runtime_error("Camera array does not exist.");
    if (s.numMaterials > 0 && !s.materials)
        throw std::runtime_error("Materials array does not exist.");
    if (s.numTextures > 0 && !s.textures)
        throw std::runtime_error("Textures array does not exist.");

    bool repaired = false;
    auto repair = [&repaired](int32_t& index, uint32_t count)
    {
        if (!IndexValid(index, count))
        {
            index = -1;
            repaired = true;
        }
    };
    for (uint32_t i = 0; i < s.numMeshNodes; ++i)
        repair(s.nodes[i].materialIndex, s.numMaterials);
    for (uint32_t i = 0; i < s.numMeshNodes; ++i)
        repair(s.nodes[i].objectIndex, s.numMeshes);
    for (uint32_t i = 0; i < s.numMaterials; ++i)
        repair(s.materials[i].diffuseTexture, s.numTextures);
    return repaired;
}

void CScene::InitMeshes()
{
    PrepareMeshes(*kivModel, meshExts);
}

void CScene::DestroyMeshes()
{
    if (kivModel)
        DestroyPreparedMeshes(*kivModel, meshExts);
}

void CScene::Load()
{
    LoadMaterialExtensions();
}

void CScene::LoadMaterialExtensions()
{
    materialExts.assign(kivModel->numMaterials, SMaterialExt{});
    for (uint32_t i = 0; i < kivModel->numMaterials; ++i)
        LoadExtenstionsForMaterial(static_cast<int>(i));
}

void CScene::LoadExtenstionsForMaterial(int i)
{
    SMaterialExt& ext = materialExts[i];
    const SKIVMaterial& m = kivModel->materials[i];
    ext = SMaterialExt{};
    // Exporters on Windows write names such as "textures\brick.png"; the scene keeps them so.
    // A name such as "./basic_lighting.jex" gives the file the spelling an open of it gives.
    if (m.effectFile && *m.effectFile)
        ext.effectFilePath = scenefilenames::Resolve(KivDirectory(), m.effectFile);
    else if (m.diffuseTexture >= 0 && static_cast<uint32_t>(m.diffuseTexture) < kivModel->numTextures &&
             kivModel->textures[m.diffuseTexture].name)
        ext.diffuseTexturePath =
            scenefilenames::Resolve(KivDirectory(), kivModel->textures[m.diffuseTexture].name);
    ext.blendMode = (m.flags & 1u) ? eBlendModeCustom : eBlendModeDisabled;
}

std::string CScene::KivDirectory() const
{
    return scenesettings::KivDirectory(kivFilePath);
}

void CScene::InvertQuaternions()
{
    KIVUtils::InvertQuaternions(kivModel.get());
    kivModel->SetFrame(currentFrame);
}
