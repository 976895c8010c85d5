/*
 * Turns a scene into two strings and compares two such pairs. WholeScene saves the scene to a
 * temporary file, keeps its raw bytes, then reads the same file with CMOXTModelKIV, from which
 * Describe writes a line per node and frame, camera, light, texture and material. ExpectSameScene
 * takes the snapshots from before and after an edit: the text shows a change in readable form, the
 * bytes also catch one that the text does not cover.
 */
#include "WholeScene.h"
#include "NumberText.h"

#include "support/scene_fixture.h"

#include "engine/CScene.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace dialogtest
{
namespace
{
std::string Num(float v)
{
    return dialogtest::NumberText(v, 9);
}

std::string Nums(const float* v, int n)
{
    return dialogtest::NumbersText(v, n, 9);
}

std::string Text(const char* text)
{
    return text ? '"' + std::string(text) + '"' : std::string("<none>");
}

std::string Describe(CMOXTModelKIV& kiv)
{
    std::string text;
    // Halves show a key written where only the frame's own value was meant to change.
    const int steps = kiv.numFrames > 1 ? int(kiv.numFrames - 1) * 2 : 0;
    // With 3 frames steps is 4, which gives frames 0, 0.5, 1, 1.5 and 2. With one frame or none,
    // frame 0 alone is written.
    for (int step = 0; step <= steps; ++step)
    {
        const float frame = float(step) * 0.5f;
        // The current frame is state of the model, so it is set before the world matrices are
        // read.
        kiv.SetFrame(frame);
        for (uint32_t n = 0; n < kiv.numNodes; ++n)
            text += "frame " + Num(frame) + " node " + std::to_string(n) + " " + Text(kiv.nodes[n].name) +
                    ": " + Nums(kiv.GetWorldMatrix(kiv.nodes[n]).f, 16) + "\n";
    }
    for (uint32_t c = 0; c < kiv.numCameras; ++c)
    {
        const SKIVCamera& r = kiv.cameras[c];
        text += "camera " + std::to_string(c) + ": target " + std::to_string(r.targetNodeIndex) + " fov " +
                Num(r.fov) + " far " + Num(r.farPlane) + " near " + Num(r.nearPlane) + "\n";
    }
    for (uint32_t l = 0; l < kiv.numLights; ++l)
    {
        const SKIVLight& r = kiv.lights[l];
        const float attributes[5] = {r.constantAttenuation, r.linearAttenuation, r.quadraticAttenuation,
                                     r.falloffAngle, r.falloffExponent};
        text += "light " + std::to_string(l) + ": target " + std::to_string(r.targetNodeIndex) + " type " +
                std::to_string(r.lightType) + " colour " + Nums(r.colour, 3) + " attributes " +
                Nums(attributes, 5) + "\n";
    }
    for (uint32_t t = 0; t < kiv.numTextures; ++t)
        text += "texture " + std::to_string(t) + ": " + Text(kiv.textures[t].name) + "\n";
    for (uint32_t m = 0; m < kiv.numMaterials; ++m)
    {
        const SKIVMaterial& r = kiv.materials[m];
        std::string slotList;
        // The order is fixed, as a slot is told apart in the text by its position alone.
        for (int32_t i : {r.diffuseTexture, r.ambientTexture, r.specularColourTexture, r.specularLevelTexture,
                          r.bumpTexture, r.emissiveTexture, r.glossinessTexture, r.opacityTexture,
                          r.reflectionTexture, r.refractionTexture})
            slotList += " " + std::to_string(i);
        text += "material " + std::to_string(m) + ": " + Text(r.name) + " effect " + Text(r.effectFile) +
                " " + Text(r.effectName) + " slots" + slotList + " flags " + std::to_string(r.flags) + "\n";
    }
    return text;
}
} // namespace

SWholeScene WholeScene(CScene& scene)
{
    const bool modified = scene.GetModified();
    scenefixture::TempDir folder;
    const std::string path = folder.File("whole.kiv");
    SWholeScene whole;
    scene.SaveKiv(path);
    // Puts back the flag taken before the save, so that taking a snapshot does not count as
    // saving.
    scene.RestoreModified(modified);
    whole.bytes = scenefixture::ReadBytes(path);
    EXPECT_FALSE(whole.bytes.empty());
    CMOXTModelKIV kiv;
    EXPECT_EQ(kiv.ReadFromFile(path.c_str()), 0);
    whole.readBack = Describe(kiv);
    kiv.Destroy();
    return whole;
}

void ExpectSameScene(const SWholeScene& before, const SWholeScene& after)
{
    // Only the lines that differ, in order: the whole text runs to hundreds of lines.
    std::string changes;
    std::istringstream was(before.readBack), now(after.readBack);
    std::string a, b;
    for (;;)
    {
        const bool more = bool(std::getline(was, a));
        const bool moreNow = bool(std::getline(now, b));
        if (!more && !moreNow)
            break;
        if (more != moreNow || a != b)
            changes +=
                "  before: " + (more ? a : "<none>") + "\n  after:  " + (moreNow ? b : "<none>") + "\n";
    }
    EXPECT_EQ(changes, "") << "the scene read back differs";
    // Compared inside EXPECT_TRUE, so a failure prints the two sizes instead of the binary
    // contents.
    EXPECT_TRUE(after.bytes == before.bytes)
        << "the saved files differ (" << before.bytes.size() << " and " << after.bytes.size() << " bytes)";
}

} // namespace dialogtest
