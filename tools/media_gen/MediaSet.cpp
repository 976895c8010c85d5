/*
 * Builds the set of built-in files in memory: generated scenes and textures, and effect sources
 * read from a folder. BuildMediaSet appends them one after another, and that order is the
 * registration order. Meshes made here pass through Checked and textures through Texture, which
 * compare them with fixed expected numbers, so a generator that changes a count or a size ends in
 * an exception. Effect sources go through ReadEffectSource, which makes their line endings
 * uniform.
 */
#include "media_gen/MediaSet.h"

#include "media_gen/ChamferBox.h"
#include "media_gen/Primitives.h"
#include "media_gen/SceneWriter.h"
#include "media_gen/Teapot.h"
#include "media_gen/Textures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

// The header's extern declaration gives this const array external linkage; on its own a const at
// namespace scope would be local to this file. BuildMediaSet walks it in order, so moving an entry
// moves a registered file.
const SEffectSource c_builtInEffects[2] = {
    {"OGLDefaultShader.jex", "OGLDefaultShader.jex"},
    {"OGLNoEffectFileShader.jex", "OGLNoEffectFileShader.jex"},
};

const SEffectSource c_libraryEffects[14] = {
    {"libfx.OGL.Basic Effect.Basic Lighting.jex", "library/basic_lighting.jex"},
    {"libfx.OGL.Basic Effect.Basic Texturing.jex", "library/basic_texturing.jex"},
    {"libfx.OGL.Lighting Effect.Anisotropic.jex", "library/anisotropic.jex"},
    {"libfx.OGL.Lighting Effect.Complex Lighting.jex", "library/complex_lighting.jex"},
    {"libfx.OGL.Lighting Effect.Fast Transformation & Lighting.jex", "library/fast_tnl.jex"},
    {"libfx.OGL.Misc Effect.Cell Shading.jex", "library/cell_shading.jex"},
    {"libfx.OGL.Misc Effect.Fog.jex", "library/fog.jex"},
    {"libfx.OGL.Misc Effect.Refraction.jex", "library/refraction.jex"},
    {"libfx.OGL.Skinned Effect.Basic Lighting.jex", "library/skinned_lighting.jex"},
    {"libfx.OGL.Skinned Effect.Basic Texturing.jex", "library/skinned_texturing.jex"},
    {"libfx.OGL.Texture Effect.Bumpmap.jex", "library/bumpmap.jex"},
    {"libfx.OGL.Texture Effect.Fresnel Reflection.jex", "library/fresnel_reflection.jex"},
    {"libfx.OGL.Texture Effect.Iridescence.jex", "library/iridescence.jex"},
    {"libfx.OGL.Texture Effect.Cubemap Reflection.jex", "library/cubemap_reflection.jex"},
};

std::vector<uint8_t> ReadEffectSource(const std::string& path)
{
    // Binary mode hands over the bytes as stored, so the loop below alone decides the line
    // endings, whatever the platform.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    for (char c : text)
    {
        // Dropping each carriage return and putting one before each line feed gives the same bytes
        // for either input style: "a\r\nb\n" and "a\nb\n" both become "a\r\nb\r\n". A last line
        // without a line feed gets no ending.
        if (c == '\r')
            continue;
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(uint8_t(c));
    }
    // A file of nothing but carriage returns ends up here too.
    if (bytes.empty())
        throw std::runtime_error("empty effect source " + path);
    return bytes;
}

namespace
{

SGenMesh Checked(SGenMesh mesh, uint32_t vertices, uint32_t triangles)
{
    if (mesh.VertexCount() != vertices || mesh.TriangleCount() != triangles)
        throw std::runtime_error(mesh.name + ": " + std::to_string(mesh.VertexCount()) + " vertices, " +
                                 std::to_string(mesh.TriangleCount()) + " triangles");
    if (UnusedVertexCount(mesh) != 0)
        throw std::runtime_error(mesh.name + ": unused vertices");
    // Flat meshes pass: the plane has y = 0 and the quads have z = 0 throughout, so their
    // triangles lie in one plane with the origin and the volume is exactly 0. This is why the test
    // is for a negative sum and not for a positive one.
    if (SignedVolume(mesh) < 0.0)
        throw std::runtime_error(mesh.name + ": triangles face inwards");
    return mesh;
}

SMediaFile Scene(const SGenScene& scene)
{
    return {scene.name, WriteScene(scene, OlderExportOptionsText())};
}

SGenScene Named(const std::string& name, std::vector<SGenMesh> meshes)
{
    SGenScene scene;
    scene.name = name;
    scene.meshes = std::move(meshes);
    return scene;
}

SMediaFile Texture(const SGenTexture& texture, size_t expectedSize)
{
    SMediaFile file{texture.name, WriteLegacyMOX(texture)};
    if (file.bytes.size() != expectedSize)
        throw std::runtime_error(texture.name + ": " + std::to_string(file.bytes.size()) + " bytes");
    return file;
}

} // namespace

std::vector<SMediaFile> BuildMediaSet(const std::string& effectsFolder)
{
    std::vector<SMediaFile> files;

    // Gizmos: the camera's body sits behind it (+Y) and its lens opens along -Y; the
    // light arrows point along -Y too, the way a light node shines.
    files.push_back(
        Scene(Named("__camera.kiv", {Checked(MakeBox("CameraBody", {-8, 0, -10}, {8, 30, 10}, false), 24, 12),
                                     Checked(MakePyramid("CameraLens", 15, 8), 17, 8)})));
    files.push_back(Scene(Named("__chamferboxt.kiv",
                                {Checked(MakeChamferBox("ChamferBox", {30, 30, 30}, 6, 2, 5), 138, 204)})));
    files.push_back(Texture(MakeDefaultTexture(), 174900));
    // The shaft runs from y = 0 down to -30, where the base of the head sits, and the tip is at
    // -45. The 146 vertices of the shaft are 18 x 6 on the side and 19 for each cap.
    files.push_back(Scene(
        Named("__light_direction.kiv", {Checked(MakeCylinder("ArrowShaft", 2, -30, 0, 18, 5), 146, 216),
                                        Checked(MakeCone("ArrowHead", 6, -30, -45, 24, 5), 169, 240)})));
    files.push_back(
        Scene(Named("__light_position.kiv", {Checked(MakeCylinder("ArrowShaft", 2, -30, 0, 18, 5), 146, 216),
                                             Checked(MakeSphere("Bulb", 8, 32, 15, false), 482, 960)})));
    {
        // The camera fields have to be set before Scene turns the struct into bytes, so the scene
        // is held in a local first.
        SGenScene plane = Named("__plane.kiv", {Checked(MakePlane("Plane", 100, 4), 25, 32)});
        plane.camera = true;
        plane.cameraPosition = {0, 250, 0};
        files.push_back(Scene(plane));
    }
    {
        SGenScene quad = Named("__quad.kiv", {Checked(MakeQuad("Quad", 50), 4, 2)});
        quad.textures = {"__defaulttexture.mox"};
        files.push_back(Scene(quad));
    }
    // Texture coordinates give this sphere 559 vertices where the bulb above has 482: 15 circles
    // of 33 instead of 32, and 32 vertices per pole instead of 1.
    files.push_back(
        Scene(Named("__sphere.kiv", {Checked(MakeSphere("Sphere", 50, 32, 15, true), 559, 960)})));
    files.push_back(Scene(Named("__teapot.kiv", {Checked(MakeTeapot("Teapot", 16), 669, 992)})));
    // A swept tube repeats its seam in both directions: 25 x 13 = 325 vertices here and 121 x 13 =
    // 1573 for the knot.
    files.push_back(Scene(Named("__torus.kiv", {Checked(MakeTorus("Torus", 40, 15, 24, 12), 325, 576)})));
    files.push_back(Scene(
        Named("__torusknot.kiv", {Checked(MakeTorusKnot("TorusKnot", 2, 3, 50, 8, 120, 12), 1573, 2880)})));
    {
        SGenScene quad = Named("__postprocessquad.kiv", {Checked(MakeQuad("PostProcessQuad", 1), 4, 2)});
        quad.textures = {"__defaulttexture.mox"};
        quad.fpsItem = true;
        quad.history =
            "Exported by: Kalmir Exporter 2.9\nModified by: MOXKalmir 2.9 | OpenGLES2 | OSX | media\n";
        files.push_back(Scene(quad));
    }

    for (const SEffectSource& e : c_builtInEffects)
        files.push_back({e.name, ReadEffectSource(effectsFolder + "/" + e.file)});

    files.push_back(Texture(MakeBaseMap(), 43828));
    files.push_back(Texture(MakeCubeMap(), 66100));
    files.push_back(Texture(MakeNormalMap(), 262196));
    files.push_back(Texture(MakeReflectMap(), 43828));
    files.push_back(Texture(MakeRefractMap(), 174900));
    files.push_back(Texture(MakeThicknessMap(), 87433));

    for (const SEffectSource& e : c_libraryEffects)
        files.push_back({e.name, ReadEffectSource(effectsFolder + "/" + e.file)});
    return files;
}
