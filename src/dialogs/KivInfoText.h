#pragma once

#include <QtCore/QStringList>

#include <array>
#include <string>

class CScene;
class IEngineHost;
struct SKIVMesh;

/** Columns of the scene information table. */
const int c_kivInfoColumns = 13;

/** The table's column headers, "Node" to "Vtx Colours". */
const std::array<const char*, c_kivInfoColumns>& KivInfoHeaders();

/**
 * "0" without an interleaved buffer; otherwise the vertex stride minus the bytes of every
 * channel (positions, normals, tangents, binormals, colours, bone indices and weights, each
 * texture-coordinate channel), negative when the channels claim more than the stride.
 */
std::string GetPadding(const SKIVMesh& mesh);

/** The 13 cells of one object's row; a null mesh gives zeros and "No". */
std::array<std::string, c_kivInfoColumns> KivInfoRow(const std::string& name, const SKIVMesh* mesh);

/** Whether a file name's suffix (after its last dot), lower-cased, is "jex". */
bool IsEffectFileName(const std::string& fileName);

/** The texts of the summary labels, in the dialog's order. */
struct SKivInfoSummary
{
    std::string meshes, instancedMeshes, cameras, lights, helperNodes, totalNodes;
    std::string materialsUsingEffectFiles, totalMaterials, objectsWithoutMaterials;
    std::string frames, animatedCameras, animatedLights;
    std::string totalVertices, totalFaces, coordSystem;
    /** Empty for a scene without objects. */
    std::string interleaved;
};

SKivInfoSummary BuildKivInfoSummary(const CScene& scene);

/**
 * The resource list: each material's effect file, then the external vertex shader files and
 * the external fragment shader files of all materials, then the loaded textures that are not
 * render targets, each as the path that reaches the file, in native separators. A name an
 * effect holds leads from the effect file's folder (a full path as it stands), a scene's texture
 * from the scene's folder, never from the current folder; a texture drawn from the built-in
 * registry, with no file where its name leads, is its bare name followed by " (built-in)". A
 * host without a scene view contributes no shader files and no textures.
 */
QStringList BuildKivInfoResources(const CScene& scene, IEngineHost& host);
