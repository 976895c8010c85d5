/*
 * Prepares the scene, effect and texture that a soak run opens. The effect and texture are copied
 * byte for byte from built-in resources; the scene is the built-in teapot read into a model, given
 * a material that names the effect, animated and saved. The model's arrays and strings are
 * replaced with malloc and free, so new ones must come from the same allocator.
 */
#include "SoakScene.h"

#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTResourceFile.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

const char* const c_libraryEffect = "libfx.OGL.Basic Effect.Basic Texturing.jex";
const char* const c_texture = "kalmir_basemap.mox";

// The source is tested first, so a missing resource leaves no empty file behind; a short write
// counts as failure too.
bool CopyBuiltIn(const char* name, const QString& path)
{
    CMOXTResourceFile source(name);
    QFile file(path);
    if (!source.IsOpen() || !file.open(QIODevice::WriteOnly) ||
        file.write(source.DataPtr(), qint64(source.Size())) != qint64(source.Size()))
    {
        std::fprintf(stderr, "soak: cannot write %s from the built-in %s\n", qPrintable(path), name);
        return false;
    }
    return true;
}

char* Duplicate(const char* text)
{
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    if (copy)
        std::strcpy(copy, text);
    return copy;
}

// One turn about the vertical axis over the whole animation, a key per frame.
bool Animate(SKIVNode& node, unsigned frames)
{
    float* keys = static_cast<float*>(std::malloc(sizeof(float) * 4 * frames));
    if (!keys)
        return false;
    for (unsigned f = 0; f < frames; ++f)
    {
        // A quaternion holds half the turn's angle: with 120 frames, key 30 has half = pi/4, a 90
        // degree turn, so y and w are both about 0.707. The last key stops one step short of the
        // full turn, so looping repeats no pose.
        const double half = 3.14159265358979 * f / frames;
        keys[4 * f + 0] = 0.0f;
        keys[4 * f + 1] = float(std::sin(half));
        keys[4 * f + 2] = 0.0f;
        keys[4 * f + 3] = float(std::cos(half));
    }
    // The old arrays go only once the new one exists, so a failed allocation leaves the node as it
    // was.
    std::free(node.rotations);
    std::free(node.rotationIndices);
    node.rotations = keys;
    node.rotationIndices = nullptr;
    node.animationFlags = (node.animationFlags & ~8u) | 2u;
    return true;
}

} // namespace

bool WriteSoakFiles(const QString& folder, unsigned frames, SSoakFiles* files)
{
    const QDir dir(folder);
    files->scene = dir.filePath(QStringLiteral("soak.kiv"));
    files->effect = dir.filePath(QStringLiteral("soak.jex"));
    files->texture = dir.filePath(QString::fromLatin1(c_texture));
    if (!CopyBuiltIn(c_libraryEffect, files->effect) || !CopyBuiltIn(c_texture, files->texture))
        return false;

    CMOXTModelKIV model;
    // A teapot with materials is refused because the array pointer is replaced below without
    // freeing an old one.
    if (model.ReadFromFile("__teapot.kiv") != 0 || model.numMeshNodes == 0 || model.numMaterials != 0)
    {
        std::fprintf(stderr, "soak: the built-in teapot could not be read as expected\n");
        return false;
    }
    // The built-in teapot has no material: one is given it, with the values a
    // file without them would be read with.
    model.materials = static_cast<SKIVMaterial*>(std::calloc(1, sizeof(SKIVMaterial)));
    if (!model.materials)
        return false;
    model.numMaterials = 1;
    SKIVMaterial& fresh = model.materials[0];
    fresh.name = Duplicate("SoakMaterial");
    // Zero from calloc would be a usable texture index, so -1 marks the slots as unused.
    fresh.diffuseTexture = fresh.ambientTexture = fresh.specularColourTexture = fresh.specularLevelTexture =
        -1;
    fresh.bumpTexture = fresh.emissiveTexture = fresh.glossinessTexture = fresh.opacityTexture = -1;
    fresh.reflectionTexture = fresh.refractionTexture = -1;
    fresh.opacity = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        fresh.ambient[i] = 0.2f;
        fresh.diffuse[i] = 0.8f;
        fresh.specular[i] = 1.0f;
    }
    fresh.shininess = 20.0f;
    fresh.blendSrcRGB = fresh.blendSrcAlpha = 1;
    fresh.blendOpRGB = fresh.blendOpAlpha = 0x8006;
    model.nodes[0].materialIndex = 0;
    // Must match the count given to Animate, which makes one key per frame; 120 frames at 30 per
    // second make a turn of four seconds.
    model.numFrames = frames;
    model.fps = 30;
    if (!Animate(model.nodes[0], frames))
        return false;
    SKIVMaterial& material = model.materials[0];
    std::free(material.effectFile);
    std::free(material.effectName);
    // A bare file name, which has to stay the same as the one in files->effect.
    material.effectFile = Duplicate("soak.jex");
    material.effectName = Duplicate("DefaultEffect");
    if (!material.effectFile || !material.effectName ||
        model.SaveKIV(files->scene.toUtf8().constData(), nullptr, nullptr) != 0)
    {
        std::fprintf(stderr, "soak: cannot write %s\n", qPrintable(files->scene));
        return false;
    }
    return true;
}
