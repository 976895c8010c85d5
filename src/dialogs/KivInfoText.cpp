/*
 * Turns scene data into the strings the information dialog shows, without touching any widget.
 * KivInfoRow describes one mesh and takes its padding cell from GetPadding, while
 * BuildKivInfoSummary counts over the whole scene and uses IsEffectFileName for the materials.
 * BuildKivInfoResources works in two passes: it walks the materials and notes where each effect's
 * texture names lead, then goes through the loaded textures and looks their names up in those
 * notes.
 */
#include "dialogs/KivInfoText.h"

#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/IEngineHost.h"
#include "engine/SceneFileNames.h"
#include "engine/SceneSettings.h"
#include "toolkit/MOXTCLocale.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <QtCore/QDir>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
// Three components of 4 bytes make 12; a channel without components adds nothing.
int64_t ChannelBytes(const CKIVData& channel)
{
    return int64_t(MOXTModelKIVDataTypeSize(channel.dataType)) * channel.numComponents;
}

const char* YesNo(bool yes)
{
    return yes ? "Yes" : "No";
}

QString FromScene(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

QString Native(const std::string& path)
{
    return QDir::toNativeSeparators(FromScene(path));
}
} // namespace

const std::array<const char*, c_kivInfoColumns>& KivInfoHeaders()
{
    static const std::array<const char*, c_kivInfoColumns> headers = {
        "Node",    "Vertices", "Faces",   "Stride",   "Padding",   "Primitive",  "Bone Batches",
        "Indexed", "UVs",      "Normals", "Tangents", "Binormals", "Vtx Colours"};
    return headers;
}

std::string GetPadding(const SKIVMesh& mesh)
{
    if (!mesh.interleaved)
        return "0";
    // With interleaved data the position channel's stride spans the whole vertex. Positions of 12
    // bytes, normals of 12 and one texture channel of 8 use 32, so a stride of 36 leaves 4.
    int64_t used = 0;
    for (const CKIVData* c : {&mesh.vertex, &mesh.normals, &mesh.tangents, &mesh.binormals,
                              &mesh.vertexColours, &mesh.boneIndices, &mesh.boneWeights})
        used += ChannelBytes(*c);
    if (mesh.uvws)
        for (uint32_t k = 0; k < mesh.numUVWChannels; ++k)
            used += ChannelBytes(mesh.uvws[k]);
    // Signed arithmetic lets an overfull vertex show as a negative number: a stride of 24 with 32
    // bytes used gives "-8" and does not wrap.
    return std::to_string(int64_t(mesh.vertex.stride) - used);
}

std::array<std::string, c_kivInfoColumns> KivInfoRow(const std::string& name, const SKIVMesh* mesh)
{
    // A zeroed mesh takes the place of a null one, so the cells below need no null checks of their
    // own.
    static const SKIVMesh c_noMesh{};
    const SKIVMesh& m = mesh ? *mesh : c_noMesh;
    // Looks at the first channel alone to decide whether there are texture coordinates; the cell
    // then shows the channel count.
    const bool uvs = m.numUVWChannels > 0 && m.uvws && m.uvws[0].numComponents > 0;
    // The cells must keep the order of KivInfoHeaders. A cell left out would still compile and
    // would shift the later ones under the wrong headers.
    return {name,
            std::to_string(m.numVertices),
            std::to_string(m.numFaces),
            std::to_string(m.vertex.stride),
            GetPadding(m),
            m.numStrips > 0 ? "Triangle Strip" : "Triangle List",
            std::to_string(m.batchCount),
            YesNo(m.faces.data != nullptr),
            uvs ? std::to_string(m.numUVWChannels) : "No",
            YesNo(m.normals.numComponents > 0),
            YesNo(m.tangents.numComponents > 0),
            YesNo(m.binormals.numComponents > 0),
            YesNo(m.vertexColours.numComponents > 0)};
}

bool IsEffectFileName(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.rfind('.');
    // A dot before the last separator belongs to a folder: in "fx.jex/readme" the dot is at 2 and
    // the slash at 6, so the file has no suffix.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string suffix = fileName.substr(dot + 1);
    // Going through unsigned char matters because tolower is undefined for negative values, which
    // bytes above 127 can be as plain char. "Glow.JEX" passes, "glow.jex.bak" does not.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return suffix == "jex";
}

SKivInfoSummary BuildKivInfoSummary(const CScene& scene)
{
    SKivInfoSummary s;
    const int objects = scene.NumberOfObjects();
    s.meshes = "Meshes: " + std::to_string(objects);
    s.instancedMeshes = "Instanced Meshes: " + std::to_string(scene.NumberOfInstancedMeshes());
    s.cameras = "Cameras: " + std::to_string(scene.NumberOfCameras());
    s.lights = "Lights: " + std::to_string(scene.NumberOfLights());
    s.helperNodes = "Helper Nodes: " + std::to_string(scene.InternalData_GetNumberOfHelperNodes());
    s.totalNodes = "Total Nodes: " + std::to_string(scene.InternalData_GetTotalNumberOfNodes());

    // Counts by suffix, so a material whose effect name ends otherwise is left out here, though
    // BuildKivInfoResources lists every name that is not empty.
    int withEffectFiles = 0;
    for (int m = 0; m < scene.NumberOfMaterials(); ++m)
        withEffectFiles += IsEffectFileName(scene.GetMaterialEffectFileName(unsigned(m))) ? 1 : 0;
    s.materialsUsingEffectFiles = "Materials using effect files: " + std::to_string(withEffectFiles);
    s.totalMaterials = "Total Materials: " + std::to_string(scene.NumberOfMaterials());
    s.objectsWithoutMaterials = "Objects without materials: " +
                                std::to_string(scene.InternalData_GetNumberOfMeshNodesWithoutMaterials());

    {
        // snprintf takes its decimal point from the current locale, so the scope object has to
        // live until the text is formatted. %g keeps six significant digits and drops trailing
        // zeros: 100 gives "100", 12.5 gives "12.5" and 1000000 gives "1e+06".
        CMOXTCLocaleScope locale;
        char frames[32];
        std::snprintf(frames, sizeof frames, "%g", double(scene.GetTotalFrames()));
        s.frames = std::string("Frames: ") + frames;
    }
    int animatedCameras = 0;
    for (int c = 0; c < scene.NumberOfCameras(); ++c)
    {
        const SCamera camera = scene.GetCamera(c);
        // The condition covers both flags, so a camera that animates its position and its field of
        // view still counts once.
        animatedCameras += camera.fovAnimated || camera.positionAnimated ? 1 : 0;
    }
    s.animatedCameras = "Animated Camera: " + std::to_string(animatedCameras);
    int animatedLights = 0;
    for (int l = 0; l < scene.NumberOfLights(); ++l)
        animatedLights += scene.GetLight(l).animated ? 1 : 0;
    s.animatedLights = "Animated Lights: " + std::to_string(animatedLights);

    // Summed in 64 bits, as the totals of many meshes can pass what 32 bits hold. An object
    // without a mesh adds nothing here but is still part of the mesh count above.
    uint64_t vertices = 0, faces = 0;
    for (int o = 0; o < objects; ++o)
        if (const SKIVMesh* mesh = scene.GetObjectMeshRaw(o))
        {
            vertices += mesh->numVertices;
            faces += mesh->numFaces;
        }
    s.totalVertices = "Total Vertices: " + std::to_string(vertices);
    s.totalFaces = "Total Faces: " + std::to_string(faces);
    static const char* const c_systems[] = {"Max", "D3D", "OpenGL"};
    const int system = scene.GetCoordSystem();
    // 0, 1 and 2 pick a name; any other value leaves the label without one and does not read past
    // the table.
    s.coordSystem = std::string("Coordinate System: ") + (system >= 0 && system < 3 ? c_systems[system] : "");
    if (objects > 0)
    {
        // Object 0 speaks for the whole scene, and through GetObjectMesh, not the raw mesh that
        // the totals and the table rows use.
        const SKIVMesh* prepared = scene.GetObjectMesh(0);
        s.interleaved = std::string("Interleaved: ") + YesNo(prepared && prepared->interleaved);
    }
    return s;
}

QStringList BuildKivInfoResources(const CScene& scene, IEngineHost& host)
{
    QStringList list;
    const std::string sceneFolder = scenesettings::KivDirectory(scene.GetKIVFilePath());
    // Gathered apart from the list so that the shader files of all materials follow the last
    // effect file.
    QStringList vertexFiles, fragmentFiles;
    // Each name a texture is loaded by, with the files it leads to from the effects that hold it.
    std::map<std::string, std::vector<std::string>> textureFiles;
    for (int m = 0; m < scene.NumberOfMaterials(); ++m)
    {
        const std::string effect = scene.GetMaterialEffectFileName(unsigned(m));
        if (effect.empty())
            continue;
        list << Native(effect);
        // The names an effect holds lead from its own folder; the scene keeps its effect's path
        // whole, and one kept as given (a registered effect) is taken from the scene's folder.
        const std::string effectFile = scenefilenames::Resolve(sceneFolder, effect);
        // New for each material, so a host call that fills nothing adds nothing and does not
        // repeat the previous material's files.
        std::vector<std::string> vertex, fragment, textures;
        host.GetShaderEffectFiles(unsigned(m), &vertex, &fragment);
        for (const std::string& file : vertex)
            vertexFiles << Native(scenefilenames::FromEffect(effectFile, file));
        for (const std::string& file : fragment)
            fragmentFiles << Native(scenefilenames::FromEffect(effectFile, file));
        // A material whose textures the host cannot give still keeps the shader files added above.
        if (!host.GetShaderEffectTextures(unsigned(m), &textures))
            continue;
        for (const std::string& name : textures)
        {
            // Creates the entry on first use, and a path is added at once, so a name found later
            // has at least one file. Effects in one folder that share "a.png" give one path;
            // effects in two folders give two.
            std::vector<std::string>& files = textureFiles[name];
            const std::string file = scenefilenames::FromEffect(effectFile, name);
            if (std::find(files.begin(), files.end(), file) == files.end())
                files.push_back(file);
        }
    }
    list << vertexFiles << fragmentFiles;

    const std::shared_ptr<CTextureManager> textures = host.GetTextureManager();
    if (!textures)
        return list;
    for (const std::unique_ptr<CTexture>& texture : textures->GetTextures())
    {
        if (texture->IsRenderTexture())
            continue;
        // Held in a local so that the characters c_str points to last until they are copied; a
        // null pointer becomes an empty name.
        const CMOXTString held = texture->GetFilename();
        const std::string name = held.c_str() ? held.c_str() : "";
        // A name the manager holds as a path is the file; a bare or relative one leads from the
        // folder of each effect that names it, else (a scene's texture) from the scene's folder.
        const auto named = textureFiles.find(name);
        // One loaded texture can yield several lines, one for each different path its name leads
        // to. The lookup needs exactly the name the effect gave, and a name no effect holds falls
        // back to the scene's folder.
        const std::vector<std::string> files =
            scenefilenames::IsAbsolute(name) || named == textureFiles.end()
                ? std::vector<std::string>{scenefilenames::Resolve(sceneFolder, name)}
                : named->second;
        for (const std::string& file : files)
        {
            // A built-in texture is drawn where no file is: it is named as such, not by a path
            // that leads nowhere.
            if (scenefilenames::IsBuiltInTexture(file))
                list << FromScene(scenesettings::FileNameOf(file)) + QStringLiteral(" (built-in)");
            else
                list << Native(file);
        }
    }
    return list;
}
