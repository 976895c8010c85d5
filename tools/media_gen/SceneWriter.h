#pragma once

#include "media_gen/GenMesh.h"

#include <cstdint>
#include <string>
#include <vector>

/** What goes into one built-in scene besides its meshes. */
struct SGenScene
{
    std::string name;
    std::vector<SGenMesh> meshes;
    bool camera = false; ///< one camera on a node of its own, looking down -Y
    SGenVec3 cameraPosition;
    std::vector<std::string> textures; ///< texture entries (file names)
    bool fpsItem = false;              ///< store an fps item of 0 although the scene has no frames
    std::string history;               ///< exporter history text, empty for none
};

/**
 * The export options as an older exporter wrote them: its key names, some keys of its
 * own that the option set no longer knows, the real number in exponent form.
 */
std::string OlderExportOptionsText();

/**
 * The KIV file of the scene, written by the toolkit's writer: interleaved float
 * positions, normals and (where the mesh has them) texture coordinates, 16-bit
 * triangle lists, one node per mesh at the origin, then the camera's node.
 */
std::vector<uint8_t> WriteScene(const SGenScene& scene, const std::string& optionsText);
