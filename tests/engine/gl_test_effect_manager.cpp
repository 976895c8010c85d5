/*
 * Runs the effect manager against a live GL context and checks what it reports and what it draws.
 * A test opens a built-in scene, writes effect files, shaders or textures into the fixture's
 * directory, points material 0 at one of them or leaves it on the built-in effect, and calls Init
 * for the first load. Later edits to files, materials or the chosen post-process reach the view
 * through LoadEffects, so the tests change something, reload, and then compare again. Results are
 * read from three places: the recorded task-list rows, the render passes in m_passes, and the
 * centre pixel of a rendered frame. Files that must be seen as changed get an explicit stamp after
 * the write, because two saves in one test can fall within the same second.
 */
#include "support/GLEffectManagerFixture.h"
#include "support/JexPieces.h"
#include "support/RecordingOutput.h"
#include "support/scene_fixture.h"

#include "engine/C3DCapabilities.h"
#include "engine/CEffect.h"
#include "engine/CEffectEffectFile.h"
#include "engine/CEffectManager.h"
#include "engine/CEffectNoEffectFile.h"
#include "engine/COGLEffectNoEffectFile.h"
#include "engine/COGLRenderer.h"
#include "engine/COGLShaderEffect.h"
#include "engine/CRenderPass.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/SGenericUniform.h"
#include "engine/SMatrixData.h"
#include "engine/SUniformDesc.h"
#include "engine/SceneMisc.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace scenefixture;
using namespace jexpieces;

namespace
{

// Builds the block that declares a render target of 32 by 32. The name ties three things together:
// this block, the effect that draws into the target, and the targetName by which a post-process is
// chosen. Target("A") therefore has to match the "A" given to QuadEffect.
std::string Target(const std::string& name)
{
    return "[TARGET]\n\tNAME " + name + "\n\tRESOLUTION 32 32\n[/TARGET]\n";
}

// Changes a single answer of the null capabilities: shaders cannot be rendered. Handed to Init, it
// makes the manager pick the fixed-function built-in effects even though the GL context could run
// shaders.
class CNoShaders : public CNull3DCapabilities
{
public:
    bool CanRenderShaders() const override { return false; }
};

} // namespace

TEST_F(GLEffectManager, SavingTheEffectFileWithinTheSameSecondReloadsIt)
{
    Open("__sphere.kiv");
    const std::string file = m_dir.File("colour.jex");
    WriteText(file, ColourFile("1.0, 0.0, 0.0, 1.0"));
    // The stamp is set after the write, since writing changes the file's time. The values 100 here
    // and 200 further down lie within one second, so a comparison in whole seconds would take the
    // second save for the first one.
    SetStamp(file, 100);
    m_scene->SetMaterialToUseEffectFile(0, file, "Colour");
    Init();
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_EQ(Rows(TaskListType::eMaterial)[0].text,
              "Material 'Material' using effect file '" + file + "' ... passed.");
    EXPECT_EQ(Rows(TaskListType::eMaterial)[0].file, file);
    // The row concerns the file as a whole, so it names the file but carries -1 in place of a
    // line.
    EXPECT_EQ(Rows(TaskListType::eMaterial)[0].line, -1);
    EXPECT_EQ(Centre(Frame()), (CPixel{255, 0, 0, 255}));

    // Untouched: nothing reloads, and the task list shows the material's row as it was.
    CEffect* loaded = m_manager->GetMaterialEffects()[0];
    m_manager->LoadEffects();
    // Still one row and not two: a load lists the material's row afresh instead of appending to
    // what the previous load left.
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_EQ(Rows(TaskListType::eMaterial)[0].text,
              "Material 'Material' using effect file '" + file + "' ... passed.");
    EXPECT_EQ(m_manager->GetMaterialEffects()[0], loaded);

    // Saved again in the same second: the effect reloads in place with the new text.
    WriteText(file, ColourFile("0.0, 1.0, 0.0, 1.0"));
    SetStamp(file, 200);
    m_manager->LoadEffects();
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_EQ(Rows(TaskListType::eMaterial)[0].text,
              "Material 'Material' using effect file '" + file + "' ... passed.");
    // The address is the same as before the save although the colour below is new, so code that
    // holds the effect's pointer across a reload of a changed file keeps a valid one.
    EXPECT_EQ(m_manager->GetMaterialEffects()[0], loaded);
    EXPECT_EQ(Centre(Frame()), (CPixel{0, 255, 0, 255}));
}

// The material given another effect of its file, the file untouched: the reload loads that
// effect and writes its row, and the view draws it.
TEST_F(GLEffectManager, AnotherEffectOfTheSameFileIsDrawnAfterTheReload)
{
    Open("__sphere.kiv");
    const std::string file = m_dir.File("two.jex");
    // ColourFile already brings the vertex shader VS and the effect Colour, so the appended text
    // needs just a second fragment shader and an effect that reuses VS. Both effects then live in
    // one file with one stamp.
    WriteText(file, ColourFile("1.0, 0.0, 0.0, 1.0") + ConstantFragmentShader("OtherFS", "0.0, 0.0, 1.0, 1.0") +
                        "[EFFECT]\n\tNAME Other\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
                        "\tVERTEXSHADER VS\n\tFRAGMENTSHADER OtherFS\n[/EFFECT]\n");
    SetStamp(file, 100);
    m_scene->SetMaterialToUseEffectFile(0, file, "Colour");
    Init();
    EXPECT_EQ(Centre(Frame()), (CPixel{255, 0, 0, 255}));

    // Switches to Other and back again. The file keeps stamp 100 throughout, so the effect name is
    // the one thing that can tell the manager to load; going back to Colour shows that the name is
    // compared with what was loaded last, not with the first load.
    for (const auto& [effect, drawn] : {std::pair<const char*, CPixel>{"Other", {0, 0, 255, 255}},
                                        std::pair<const char*, CPixel>{"Colour", {255, 0, 0, 255}}})
    {
        SCOPED_TRACE(effect);
        m_scene->SetMaterialToUseEffectFile(0, file, effect);
        m_manager->LoadEffects();
        ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
        EXPECT_EQ(Rows(TaskListType::eMaterial)[0].text,
                  "Material 'Material' using effect file '" + file + "' ... passed.");
        EXPECT_EQ(Centre(Frame()), drawn);
    }
}

// The fragment shader stands in a file of its own, so the effect depends on three files: the
// effect file, the shader and the texture. The test changes the texture first and the shader
// second, leaving the effect file alone, to tell the two kinds of dependency apart.
TEST_F(GLEffectManager, AShaderFileReloadsItsEffectButATextureDoesNot)
{
    Open("__sphere.kiv");
    const std::string texture = m_dir.File("tex.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(texture)));
    const std::string shader = m_dir.File("frag.fsh");
    // Sampling at a fixed point makes the whole sphere take one texture colour, so the expected
    // pixel does not depend on the mesh's texture coordinates.
    WriteText(shader, "precision mediump float;\nuniform sampler2D Source;\n"
                      "void main() { gl_FragColor = texture2D(Source, vec2(0.5)); }\n");
    const std::string file = m_dir.File("textured.jex");
    WriteText(
        file,
        std::string(c_header) + "[TEXTURES]\n\tFILE tex " + texture + " LINEAR-LINEAR-NONE\n[/TEXTURES]\n" +
            c_objectVertexShader + "[FRAGMENTSHADER]\n\tNAME FS\n\tFILE " + shader +
            "\n[/FRAGMENTSHADER]\n"
            "[EFFECT]\n\tNAME Textured\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
            "\tUNIFORM Source TEXTURE0\n\tTEXTURE 0 tex\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER "
            "FS\n[/EFFECT]\n");
    // Stamps the shader and leaves the effect file as written. When the shader later moves from
    // 100 to 200, the reload can be due to the shader alone.
    SetStamp(shader, 100);
    m_scene->SetMaterialToUseEffectFile(0, file, "Textured");
    Init();
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_EQ(Centre(Frame()), (CPixel{0, 0, 255, 255}));

    std::vector<std::string> vertexFiles, fragmentFiles;
    std::vector<CEffectManager::STextureDesc> textures;
    CMOXTArray<SUniformDesc> uniforms;
    ASSERT_TRUE(m_manager->GetShaderEffectDetails(0, &vertexFiles, &fragmentFiles, &textures, &uniforms));
    // The vertex shader is written inside the effect file, so there is no vertex file to list,
    // while the fragment shader's FILE entry gives one path.
    EXPECT_TRUE(vertexFiles.empty());
    EXPECT_EQ(fragmentFiles, std::vector<std::string>{shader});
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].fileName, texture);
    EXPECT_FALSE(textures[0].renderToTexture);
    // The two UNIFORM lines of the effect, in file order: WVP first, then Source. The type name is
    // GLSL's own, mat4 for the matrix.
    ASSERT_EQ(uniforms.GetSize(), 2u);
    EXPECT_STREQ(uniforms[0].semanticName.c_str(), "WORLDVIEWPROJECTION");
    EXPECT_STREQ(uniforms[0].typeName.c_str(), "mat4");

    // Only the texture changed: the effect does not reload, and its row stands as it was.
    image.fill(QColor(255, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(texture)));
    // Remembers how many file loads were recorded so far. The count below starts from this
    // position, because Init has already put the effect file's own load into the list and counting
    // from the start would find it.
    const size_t loads = m_output.loadingFiles.size();
    m_manager->LoadEffects();
    EXPECT_EQ(std::count(m_output.loadingFiles.begin() + static_cast<std::ptrdiff_t>(loads),
                         m_output.loadingFiles.end(), file),
              0);
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();

    // The shader file saved within the same second: reload.
    WriteText(shader, "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }\n");
    SetStamp(shader, 200);
    m_manager->LoadEffects();
    // The new shader no longer declares Source although the effect still binds it to TEXTURE0, and
    // the material keeps its single row. Yellow is neither the old blue nor the new red of the
    // texture, so the pixel can come from the new shader alone.
    EXPECT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_EQ(Centre(Frame()), (CPixel{255, 255, 0, 255}));
}

// The effect asks for tangents that the sphere's mesh does not have. The shader may well be valid;
// it is the match between the effect's attributes and the mesh data that has to fail, and the
// manager has to end up with something drawable in the material's slot.
TEST_F(GLEffectManager, AMeshWithoutTheDataAnEffectBindsFallsBackToTheDefaultEffect)
{
    Open("__sphere.kiv");
    const std::string file = m_dir.File("tangents.jex");
    // inTangent takes part in gl_Position on purpose: a GLSL compiler is free to drop an attribute
    // that does not influence the result.
    WriteText(file, std::string(c_header) +
                        "[TEXTURES]\n[/TEXTURES]\n[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
                        "\t\tattribute highp vec3 inVertex;\n\t\tattribute highp vec3 inTangent;\n"
                        "\t\tvoid main() { gl_Position = vec4(inVertex + inTangent, 1.0); }\n"
                        "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n" +
                        ConstantFragmentShader("FS", "1.0") +
                        "[EFFECT]\n\tNAME T\n\tATTRIBUTE inVertex POSITION\n\tATTRIBUTE inTangent TANGENT\n"
                        "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n");
    m_scene->SetMaterialToUseEffectFile(0, file, "T");
    Init();
    const auto errors = Rows(TaskListType::eError);
    ASSERT_EQ(errors.size(), 1u) << Describe();
    EXPECT_EQ(errors[0].text, "Mesh 'Sphere' does not contain Tangents, material 'Material' requires them.");
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u);
    EXPECT_EQ(Rows(TaskListType::eMaterial)[0].text,
              "Material 'Material' using effect file '" + file + "' ... failed.");
    // The slot is not left empty. It holds the default effect, recognisable by material number -1
    // where a loaded effect of material 0 would return 0, and so there are no shader details to
    // hand out.
    EXPECT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), -1);
    EXPECT_FALSE(m_manager->GetShaderEffectDetails(0, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(GLEffectManager, WithShadersForcedOffTheBuiltInEffectsDrawFixedFunctionColours)
{
    Open("__sphere.kiv");
    // Ambient and specular are set to black so that the diffuse term is all that is left. Green
    // and blue can then be expected to be exactly 0, and red measures the light alone.
    m_scene->SetMaterialAmbient(0, MOXTVec3(0.0f, 0.0f, 0.0f));
    m_scene->SetMaterialDiffuse(0, MOXTVec3(1.0f, 0.0f, 0.0f));
    m_scene->SetMaterialSpecular(0, MOXTVec3(0.0f, 0.0f, 0.0f));
    Init(std::make_shared<CNoShaders>());
    CEffect* effect = m_manager->GetMaterialEffects()[0];
    // The cast tells the fixed-function variant from the shader variant of the same template,
    // CEffectNoEffectFile<COGLShaderEffect>, which the manager uses when shaders are available.
    ASSERT_NE(dynamic_cast<CEffectNoEffectFile<COGLEffectNoEffectFile>*>(effect), nullptr) << Describe();
    EXPECT_TRUE(Rows(TaskListType::eError).empty()) << Describe();

    // No scene light: a white directional light from world (1, 1, 1) lights the facing centre
    // by about 1/sqrt(3) of the red diffuse colour (the centre pixel's normal leans a little
    // towards the light).
    const CPixel lit = Centre(Frame());
    // 1/sqrt(3) is about 0.577, and 0.577 * 255 is about 147. The open range from 140 to 170
    // leaves most of its room above that value, for the normal that leans towards the light.
    EXPECT_GT(lit[0], 140);
    EXPECT_LT(lit[0], 170);
    EXPECT_EQ(lit[1], 0);
    EXPECT_EQ(lit[2], 0);

    // The default effect in the no-effects mode: grey, its 0.8 diffuse under the same light
    // plus at most the ambient terms.
    m_settings->mode = eRenderNoEffects;
    const CPixel grey = Centre(Frame(eRenderNoEffects));
    // With lit[0] at 150, for example, the diffuse part is 0.8 * 150 = 120. The lower bound is
    // then 117 and the upper bound 120 + 30.6 + 3 = 153.6, where 0.12 * 255 = 30.6 allows for the
    // ambient terms and 3 for rounding.
    EXPECT_GE(grey[0], 0.8 * lit[0] - 3);
    EXPECT_LE(grey[0], 0.8 * lit[0] + 0.12 * 255 + 3);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);

    // Depth complexity: both layers of the sphere add up their 0.15 grey.
    m_settings->mode = eRenderEffects;
    // The settings go back to eRenderEffects while the frame itself is asked for depth complexity,
    // so this mode works without the settings being switched to it.
    const CPixel layers = Centre(Frame(eRenderDepthComplexity));
    // One layer gives 0.15 * 255 = 38.25, and the front and back of the sphere together give 76.5,
    // hence 77. A result near 38 would mean that the hidden layer was rejected or that the second
    // layer replaced the first.
    EXPECT_NEAR(layers[0], 77, 2);
    EXPECT_EQ(layers[0], layers[2]);
    // Counting hidden layers needs depth rejection out of the way, yet the frame must leave the
    // depth test enabled, or surfaces drawn afterwards would cover each other in drawing order
    // instead of by distance.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(GLEffectManager, ARenderToTextureChainAToBToCRendersThroughItsPostProcess)
{
    Open("__sphere.kiv");
    const std::string file = m_dir.File("chain.jex");
    // QuadEffect takes the effect's name, its fragment shader, the target it draws and the texture
    // it samples. DrawC samples B and DrawB samples A, so asking for C must pull in B and then A,
    // while DrawA has an empty source and ends the chain.
    WriteText(
        file,
        std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + Target("A") + Target("B") + Target("C") +
            c_objectVertexShader + c_quadVertexShader + ConstantFragmentShader("Object", "1.0") +
            ConstantFragmentShader("First", "0.2, 0.4, 0.6, 1.0") +
            SamplingFragmentShader("AddRed", "c + vec4(0.2, 0.0, 0.0, 0.0)") +
            SamplingFragmentShader("AddGreen", "c + vec4(0.0, 0.2, 0.0, 0.0)") +
            "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
            "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Object\n[/EFFECT]\n" +
            QuadEffect("DrawA", "First", "A", "") + QuadEffect("DrawB", "AddRed", "B", "A") +
            QuadEffect("DrawC", "AddGreen", "C", "B"));
    m_scene->SetMaterialToUseEffectFile(0, file, "Material");
    Init();
    ASSERT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), 0) << Describe();
    ASSERT_EQ(m_passes.size(), 1u); // no post-process yet: the plain scene pass
    EXPECT_EQ(Centre(Frame()), (CPixel{255, 255, 255, 255}));

    const std::vector<SEffectNameInfo> names = m_manager->GetPostProcessNames();
    // Three names for four effects: Material draws into no target and is therefore no
    // post-process.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[2].fileName.c_str(), file.c_str());
    EXPECT_STREQ(names[2].targetName.c_str(), "C");

    // The choice is given by bare file name, while the names listed above carry the full path.
    // Three passes after the reload show that the two still match.
    const SEffectNameInfo chosen = {CMOXTString("chain.jex"), CMOXTString("C")};
    m_manager->SetActivePostProcess(&chosen);
    // The first round loads because the choice is new; the second finds nothing changed and must
    // arrive at the same three passes.
    for (int reload = 0; reload < 2; ++reload)
    {
        m_manager->LoadEffects();
        ASSERT_EQ(m_passes.size(), 3u) << Describe();
        EXPECT_EQ(m_manager->GetPassEffects().size(), 3u); // a reload replaces, never adds
        EXPECT_STREQ(m_passes[0].m_name.c_str(), "A");
        EXPECT_STREQ(m_passes[1].m_name.c_str(), "B");
        EXPECT_STREQ(m_passes[2].m_name.c_str(), "C");
        EXPECT_NE(m_passes[0].m_targetTexture, nullptr);
        EXPECT_NE(m_passes[1].m_targetTexture, nullptr);
        EXPECT_EQ(m_passes[2].m_targetTexture, nullptr); // the final pass draws to the screen
        for (const CRenderPass& pass : m_passes)
            EXPECT_NE(pass.m_postProcessEffect, nullptr);
    }
    const std::vector<SEffectNameInfo>* dependencies = m_manager->GetPostProcessDependencies();
    ASSERT_NE(dependencies, nullptr);
    // C itself is not listed. The dependencies are the targets that must be filled before the
    // chosen one, in drawing order.
    ASSERT_EQ(dependencies->size(), 2u);
    EXPECT_STREQ((*dependencies)[0].targetName.c_str(), "A");
    EXPECT_STREQ((*dependencies)[1].targetName.c_str(), "B");
    EXPECT_STREQ((*dependencies)[0].fileName.c_str(), file.c_str());

    // (0.2, 0.4, 0.6) drawn into A, red added into B, green added on the screen.
    const CPixel centre = Centre(Frame());
    // Red is 0.2 + 0.2 = 0.4, which is 102; green is 0.4 + 0.2 = 0.6, which is 153; blue passes
    // through at 0.6, also 153. The tolerance of 2 absorbs rounding in the intermediate targets. A
    // skipped AddRed would leave red at 51, a skipped AddGreen would leave green at 102.
    EXPECT_NEAR(centre[0], 102, 2);
    EXPECT_NEAR(centre[1], 153, 2);
    EXPECT_NEAR(centre[2], 153, 2);

    // None: the dependency list empties and the next reload draws the scene again.
    m_manager->SetActivePostProcess(nullptr);
    // The list is null at once, before any load, whereas the passes are looked at after
    // LoadEffects. Callers have to accept a null pointer here and not just an empty vector.
    EXPECT_EQ(m_manager->GetPostProcessDependencies(), nullptr);
    m_manager->LoadEffects();
    ASSERT_EQ(m_passes.size(), 1u);
    EXPECT_TRUE(m_passes[0].m_isScenePass);
    EXPECT_EQ(Centre(Frame()), (CPixel{255, 255, 255, 255}));
}

// The chain of targets a post-process draws before the screen names those of the post-process
// drawn: once a reload stops drawing it (its material deleted or given another effect, its
// target renamed, a shader of it broken), the view draws the plain scene, the chain is empty
// and no post-process is said to be drawn, the choice kept; put right, the next reload draws
// it and lists its targets again.
class GLDependencyChain : public GLEffectManager, public testing::WithParamInterface<int>
{
};

TEST_P(GLDependencyChain, EmptiesWhenTheChosenPostProcessIsNoLongerDrawn)
{
    const std::string file = m_dir.File("chain.jex");
    // The two parameters are the places where a case can break the chain. finalTarget is used for
    // the target block and for DrawFinal alike, so a rename stays consistent inside the file and
    // just the stored choice stops matching. addRed goes into the middle effect: an undeclared
    // name there is a compile error in a dependency, not in the chosen effect itself.
    const auto chainFile = [](const std::string& finalTarget, const std::string& addRed)
    {
        return std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + Target("SceneTex") + Target("Bright") +
               Target(finalTarget) + c_objectVertexShader + c_quadVertexShader +
               ConstantFragmentShader("Object", "1.0") + ConstantFragmentShader("First", "0.2, 0.4, 0.6, 1.0") +
               SamplingFragmentShader("AddRed", addRed) +
               SamplingFragmentShader("AddGreen", "c + vec4(0.0, 0.2, 0.0, 0.0)") +
               "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
               "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Object\n[/EFFECT]\n" +
               QuadEffect("DrawScene", "First", "SceneTex", "") + QuadEffect("DrawBright", "AddRed", "Bright", "SceneTex") +
               QuadEffect("DrawFinal", "AddGreen", finalTarget, "Bright");
    };
    const std::string good = chainFile("Final", "c + vec4(0.2, 0.0, 0.0, 0.0)");
    const SEffectNameInfo chosen = {CMOXTString("chain.jex"), CMOXTString("Final")};
    long stamp = 100;
    const auto write = [&](const std::string& text)
    {
        WriteText(file, text);
        // Moves the stamp on with every write, so the good text gets 200 and a broken one after it
        // 300. The second write is then noticed even when it happens within the same second.
        SetStamp(file, stamp += 100);
    };
    // Turns the dependency list into plain target names for comparison. A null list and an empty
    // one both become an empty vector, and a null name becomes an empty string, which keeps a null
    // pointer out of std::string.
    const auto chain = [this]()
    {
        std::vector<std::string> targets;
        if (const std::vector<SEffectNameInfo>* dependencies = m_manager->GetPostProcessDependencies())
            for (const SEffectNameInfo& d : *dependencies)
                targets.push_back(d.targetName.c_str() ? d.targetName.c_str() : "");
        return targets;
    };
    // Final is missing here because the last pass draws to the screen and is no dependency.
    const std::vector<std::string> drawn = {"SceneTex", "Bright"};

    // The test parameter is an index into this table. The order and number of entries must agree
    // with the names in StopName and with the values given to INSTANTIATE_TEST_SUITE_P, so a new
    // case has to be added in all three places.
    const struct
    {
        const char* what;
        // Building the table runs none of these. Each function reads m_scene and the files when it
        // is called, which has to be after Open has made the scene and Init has loaded the good
        // chain.
        std::function<void()> stop;
    } cases[] = {
        {"its material deleted", [&] { m_scene->DeleteMaterial(0); }},
        {"its material given another effect",
         [&]
         {
             // chain.jex stays on disk unchanged. What goes away is the material's use of it, and
             // that alone must stop its post-process.
             const std::string plain = m_dir.File("plain.jex");
             WriteText(plain, ColourFile("1.0, 0.0, 0.0, 1.0"));
             m_scene->SetMaterialToUseEffectFile(0, plain, "Colour");
         }},
        {"its target renamed", [&] { write(chainFile("Renamed", "c + vec4(0.2, 0.0, 0.0, 0.0)")); }},
        {"a shader of it broken", [&] { write(chainFile("Final", "c + undeclared")); }},
    };
    {
        const auto& c = cases[GetParam()];
        SCOPED_TRACE(c.what);
        Open("__sphere.kiv");
        write(good);
        m_scene->SetMaterialToUseEffectFile(0, file, "Material");
        // The choice is made before Init, so the very first load already builds the three passes
        // and no further LoadEffects is needed.
        SetActivePostProcessTmp(&chosen);
        Init();
        // These checks are fatal on purpose: without a chain that was drawn first, the checks
        // after the stop would pass without proving anything.
        ASSERT_EQ(m_passes.size(), 3u) << Describe();
        ASSERT_EQ(chain(), drawn);
        EXPECT_STREQ(m_manager->GetDrawnPostProcess().targetName.c_str(), "Final");

        c.stop();
        m_manager->LoadEffects();
        ASSERT_EQ(m_passes.size(), 1u) << Describe();
        EXPECT_TRUE(m_passes[0].m_isScenePass);
        EXPECT_EQ(chain(), std::vector<std::string>{}) << "no post-process is drawn";
        EXPECT_STREQ(m_manager->GetActivePostProcess().targetName.c_str(), "Final") << "the choice stays";
        EXPECT_STREQ(m_manager->GetDrawnPostProcess().targetName.c_str(), "") << "but is not drawn";
    }
}

static std::string StopName(const testing::TestParamInfo<int>& info)
{
    // googletest accepts only letters, digits and underscores in a parameter name, so the phrases
    // of the case table cannot serve here and have to be repeated in this form, in the same order.
    const char* const names[] = {"MaterialDeleted", "AnotherEffect", "TargetRenamed", "ShaderBroken"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Stops, GLDependencyChain, testing::Values(0, 1, 2, 3), StopName);

// Here the chain starts from the scene itself: a texture with VIEW JEX_CURRENTVIEW receives the
// camera's picture, and the post-process samples it. Unlike in the chain from A to C, the first
// pass therefore draws the scene and has no post-process effect of its own.
TEST_F(GLEffectManager, TheBuiltInPostProcessQuadSceneRendersThroughItsPostProcess)
{
    Open("__postprocessquad.kiv");
    const std::string file = m_dir.File("invert.jex");
    WriteText(
        file,
        std::string(c_header) +
            "[TEXTURES]\n[/TEXTURES]\n"
            "[TEXTURE]\n\tNAME SceneTex\n\tVIEW JEX_CURRENTVIEW\n\tRESOLUTION 32 32\n[/TEXTURE]\n" +
            Target("Final") + c_quadVertexShader + ConstantFragmentShader("Flat", "0.2, 0.6, 1.0, 1.0") +
            SamplingFragmentShader("Invert", "vec4(1.0 - c.rgb, 1.0)") + QuadEffect("Scene", "Flat", "", "") +
            QuadEffect("Inverted", "Invert", "Final", "SceneTex"));
    // Scene is the quad effect without target and without source, so it can serve as an ordinary
    // material effect that paints the quad in the flat colour.
    m_scene->SetMaterialToUseEffectFile(0, file, "Scene");
    const SEffectNameInfo chosen = {CMOXTString("invert.jex"), CMOXTString("Final")};
    SetActivePostProcessTmp(&chosen);
    Init();
    ASSERT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), 0) << Describe();
    ASSERT_EQ(m_passes.size(), 2u) << Describe();
    EXPECT_STREQ(m_passes[0].m_name.c_str(), "SceneTex");
    EXPECT_EQ(m_passes[0].m_type, 1);
    EXPECT_EQ(m_passes[0].m_postProcessEffect, nullptr); // the scene is drawn into the camera texture
    EXPECT_NE(m_passes[0].m_targetTexture, nullptr);
    EXPECT_NE(m_passes[1].m_postProcessEffect, nullptr);

    // The quad drawn flat (0.2, 0.6, 1.0) into the texture comes out inverted.
    const CPixel centre = Centre(Frame());
    // Inverting gives 1 - 0.2 = 0.8, which is 204, then 1 - 0.6 = 0.4, which is 102, and 1 - 1 =
    // 0. Without the second pass the pixel would read 51, 153, 255.
    EXPECT_NEAR(centre[0], 204, 2);
    EXPECT_NEAR(centre[1], 102, 2);
    EXPECT_NEAR(centre[2], 0, 2);
}

// With no effect file set, the material is drawn with a built-in effect text that is adapted to
// the material. The test follows that text and the task-list row from no texture to a first one,
// to a second one, and to the second one saved again.
TEST_F(GLEffectManager, TheBuiltInNoEffectFileTextTakesTheMaterialsTexture)
{
    Open("__sphere.kiv");
    Init();
    auto* effect = dynamic_cast<CEffectNoEffectFile<COGLShaderEffect>*>(m_manager->GetMaterialEffects()[0]);
    ASSERT_NE(effect, nullptr) << Describe();
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_EQ(Rows(TaskListType::eMaterial)[0].text, "Material 'Material' ... passed.");
    std::string text = effect->GetEffectFileContents();
    // Without a texture, neither the texture's declaration nor its binding may be left in the
    // text, and the uniform that switches texturing must be 0 to match.
    EXPECT_EQ(text.find("TEXTUREA"), std::string::npos);
    EXPECT_EQ(text.find("FILE texture"), std::string::npos);
    EXPECT_EQ(text.find("TEXTURE 0 texture"), std::string::npos);
    EXPECT_EQ(effect->ValueUniformUseTexture(), 0);
    EXPECT_EQ(effect->ValueUniformUseDirLight(), 1);

    // Saves an image, adds it to the scene and makes it the material's diffuse texture. The scene
    // is loaded again after that, and the effect follows at the next LoadEffects. ASSERT_TRUE
    // returns from the function it stands in, which is why the lambda has to return nothing.
    const auto useTexture = [&](const std::string& name, QColor colour)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(m_dir.File(name))));
        m_scene->SetMaterialDiffuseTexIndex(0, m_scene->AddTexture(m_dir.File(name).c_str()));
        m_scene->Load();
    };
    useTexture("first.png", QColor(255, 0, 0));
    m_manager->LoadEffects();
    // Fetched again instead of reusing the earlier pointer, because the load may have put another
    // object into the slot.
    effect = dynamic_cast<CEffectNoEffectFile<COGLShaderEffect>*>(m_manager->GetMaterialEffects()[0]);
    ASSERT_NE(effect, nullptr) << Describe();
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_EQ(Rows(TaskListType::eMaterial)[0].text, "Material 'Material' using texture '" +
                                                         m_scene->GetMaterialTextureFileName(0) +
                                                         "' ... passed.");
    text = effect->GetEffectFileContents();
    // The text refers to the texture by the fixed name mytexture and not by its path, so first.png
    // cannot be looked for here. The lines end in \r\n, which the search strings have to include.
    EXPECT_NE(text.find("\tFILE texture mytexture LINEAR-LINEAR-NONE\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tTEXTURE 0 texture\r\n"), std::string::npos);
    EXPECT_EQ(effect->ValueUniformUseTexture(), 1);

    // Unchanged: its row as it was. Another texture: the row of the new one.
    m_manager->LoadEffects();
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_NE(Rows(TaskListType::eMaterial)[0].text.find("first.png"), std::string::npos);
    useTexture("second.png", QColor(0, 255, 0));
    m_manager->LoadEffects();
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_NE(Rows(TaskListType::eMaterial)[0].text.find("second.png"), std::string::npos);

    // The same texture saved again: loaded anew, drawn as it is now, and the row stands.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(m_dir.File("second.png"))));
    // Gives the second save a stamp of its own, so that the texture counts as changed however
    // quickly it follows the first save.
    SetStamp(m_dir.File("second.png"), 300);
    m_manager->LoadEffects();
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    EXPECT_NE(Rows(TaskListType::eMaterial)[0].text.find("second.png"), std::string::npos);
}

// Builds the effects directly instead of through the manager, to compare its two uses: material
// number -1 with an explicit file and effect name for a pass, and a real material number with null
// names for a material.
TEST_F(GLEffectManager, APassEffectReportsNothingAndReloadsAtEveryLoad)
{
    Open("__sphere.kiv");
    const std::string file = m_dir.File("colour.jex");
    WriteText(file, ColourFile("1.0"));
    auto capabilities = m_renderer->Get3DCapabilities();
    CTextureManager textures(&m_context, &m_output);
    // Declared before the effect, like the texture manager, because the effect is given their
    // addresses and locals are destroyed in reverse order.
    const CMOXTString path(file.c_str()), name("Colour");
    CEffectEffectFile<COGLShaderEffect> pass(m_scene.get(), &m_context, capabilities, m_settings, &textures,
                                             &m_passes, &m_output, -1, nullptr, &path, &name);
    EXPECT_TRUE(m_output.items.empty()) << Describe();
    EXPECT_TRUE(pass.CorrectType());
    EXPECT_FALSE(pass.HasAlpha());
    EXPECT_STREQ(pass.GetEffectName()->c_str(), "Colour");
    pass.SetMaterialNumber(4);
    // The number 4 is ignored: an effect created for a pass keeps -1 and cannot be turned into a
    // material's effect afterwards.
    EXPECT_EQ(pass.GetMaterialNumber(), -1);
    EXPECT_EQ(pass.GetTotalPasses(), 1u);
    // With one pass in total, a single SetPassRendered uses it up. A drawing loop that forgets
    // that call would not end.
    EXPECT_TRUE(pass.HasMorePasses());
    pass.SetPassRendered();
    EXPECT_FALSE(pass.HasMorePasses());
    const size_t loads = m_output.loadingFiles.size();
    pass.Load();
    // The file is unchanged, yet the load is recorded again. A pass effect does not compare stamps
    // as a material's effect does, so whoever calls Load pays for a full load.
    EXPECT_EQ(m_output.loadingFiles.size(), loads + 1);
    EXPECT_TRUE(m_output.items.empty()) << Describe();

    // A material effect of a file that does not exist: its failed row, then the exception.
    m_scene->SetMaterialToUseEffectFile(0, m_dir.File("missing.jex"), "Colour");
    // With null path and name, the effect takes both from material 0 of the scene, set just above.
    // The constructor throws, so no object is left to ask afterwards; the failed row has to be
    // written before the exception leaves.
    EXPECT_THROW(CEffectEffectFile<COGLShaderEffect>(m_scene.get(), &m_context, capabilities, m_settings,
                                                     &textures, &m_passes, &m_output, 0, nullptr, nullptr,
                                                     nullptr),
                 std::runtime_error);
    const auto rows = Rows(TaskListType::eMaterial);
    ASSERT_EQ(rows.size(), 1u) << Describe();
    EXPECT_EQ(rows[0].text,
              "Material 'Material' using effect file '" + m_dir.File("missing.jex") + "' ... failed.");
}

// The missing texture is sampled by the post-process effect but not by the material's effect in
// the same file. A failure in one must not take the other down.
TEST_F(GLEffectManager, APostProcessWhoseTextureFailsLeavesThePlainScenePass)
{
    Open("__sphere.kiv");
    const std::string file = m_dir.File("broken.jex");
    WriteText(
        file,
        std::string(c_header) + "[TEXTURES]\n\tFILE missing " + m_dir.File("missing.png") +
            " LINEAR-LINEAR-NONE\n[/TEXTURES]\n" + Target("Out") + c_objectVertexShader + c_quadVertexShader +
            ConstantFragmentShader("Object", "1.0") + SamplingFragmentShader("Sample", "c") +
            "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
            "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Object\n[/EFFECT]\n" +
            QuadEffect("DrawOut", "Sample", "Out", "missing"));
    m_scene->SetMaterialToUseEffectFile(0, file, "Material");
    const SEffectNameInfo chosen = {CMOXTString("broken.jex"), CMOXTString("Out")};
    SetActivePostProcessTmp(&chosen);
    // The exception that a failing effect raises has to be dealt with during the load. If it got
    // out of Init, the view would be left without the scene pass checked below.
    ASSERT_NO_THROW(Init());
    EXPECT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), 0) << Describe();
    ASSERT_EQ(m_passes.size(), 1u);
    EXPECT_TRUE(m_passes[0].m_isScenePass);
    // Either way of reporting will do: the failure may arrive as parsed compiler text or as an
    // error row, and the check fails when both are empty.
    EXPECT_FALSE(m_output.parsed.empty() && Rows(TaskListType::eError).empty())
        << "the compile error is reported";
    EXPECT_EQ(Centre(Frame()), (CPixel{255, 255, 255, 255}));
}

// User semantics on a loaded effect file: each is registered under the lowest id above the
// program's own that is free, so one added after a removal is accepted; the name passes as its
// bytes are; the scene's stored value of the id reaches the uniform bound to the name.
TEST_F(GLEffectManager, UserSemanticsAreAddedRemovedAndAddedAgain)
{
    Open("__sphere.kiv");
    const std::string file = m_dir.File("tint.jex");
    WriteText(file, std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" + c_objectVertexShader +
                        "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
                        "\t\tuniform vec4 Tint;\n\t\tvoid main() { gl_FragColor = Tint; }\n"
                        "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                        "[EFFECT]\n\tNAME Tinted\n\tATTRIBUTE inVertex POSITION\n"
                        "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tUNIFORM Tint TINT\n"
                        "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n");
    m_scene->SetMaterialToUseEffectFile(0, file, "Tinted");
    Init();
    // TINT is no known semantic at this point, and the effect still loads for the material.
    // Registering the name later is therefore enough to bring the uniform to life.
    ASSERT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), 0) << Describe();

    // Stores a colour for material 0 under a semantic's id. The value starts zeroed and alpha is
    // fixed at 1, so the drawn pixel is the given colour with full opacity.
    const auto store = [this](unsigned id, float r, float g, float b)
    {
        SGenericUniform value{};
        value.desc = {SGenericUniformDesc::eColour, SGenericUniformDesc::eFloat, 4, 1};
        value.values[0].f = r;
        value.values[1].f = g;
        value.values[2].f = b;
        value.values[3].f = 1.0f;
        m_scene->SetClientData(0, id, value);
    };
    // C3 9C is the UTF-8 form of U+00DC. The N that follows is no hexadecimal digit, so the escape
    // ends before it and the string needs no splitting.
    const std::string green = "GR\xC3\x9CN";
    struct Step
    {
        const char* what;
        bool add;                            // false: remove
        std::string name;                    // add: the name
        unsigned id;                         // add: the id expected (0 refused); remove: the id
        std::vector<std::string> registered; // names of ids 73, 74, 75 afterwards ("" none)
    };
    // The steps build on each other, so their order matters. With 73 and 74 taken, removing 73
    // makes it the lowest free id, and the next name gets 73 and not 75. Only when both are in use
    // again does BETA get 75. Removing 20, an id of the program's own, or 90, which nobody holds,
    // must leave the three names as they were.
    const Step steps[] = {
        {"first", true, "ALPHA", 73, {"ALPHA", "", ""}},
        {"second", true, "TINT", 74, {"ALPHA", "TINT", ""}},
        {"remove the first", false, "", 73, {"", "TINT", ""}},
        {"again after a removal, in UTF-8", true, green, 73, {green, "TINT", ""}},
        {"third", true, "BETA", 75, {green, "TINT", "BETA"}},
        {"a fixed id is kept", false, "", 20, {green, "TINT", "BETA"}},
        {"an unknown id", false, "", 90, {green, "TINT", "BETA"}},
        {"remove the one in the middle", false, "", 74, {green, "", "BETA"}},
        {"fills the gap", true, "TINT", 74, {green, "TINT", "BETA"}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        if (s.add)
            EXPECT_EQ(m_manager->RegisterUniformSemantic(0, CMOXTString(s.name.c_str())), s.id);
        else
            m_manager->RemoveUniformSemantic(0, s.id);
        for (unsigned k = 0; k < 3; ++k)
        {
            // The name is filled in beforehand because a query for a free id leaves it untouched.
            // An unregistered id can then be told from one registered with an empty name.
            CMOXTString name("<none>");
            m_manager->QueryUniformSemantic(0, 73 + k, name);
            const std::string expected = s.registered[k].empty() ? "<none>" : s.registered[k];
            EXPECT_EQ(std::string(name.c_str()), expected) << 73 + k;
            if (!s.registered[k].empty())
            {
                EXPECT_TRUE(m_manager->DoesUniformSemanticExist(0, CMOXTString(s.registered[k].c_str())));
            }
        }
        // Checked after every step: no registration or removal of a user semantic may disturb the
        // built-in ones.
        EXPECT_TRUE(m_manager->DoesUniformSemanticExist(0, CMOXTString("WORLD")));
    }
    EXPECT_FALSE(m_manager->DoesUniformSemanticExist(0, CMOXTString("ALPHA")));
    // TINT is registered at this point, so this shows that names are compared with regard to case.
    EXPECT_FALSE(m_manager->DoesUniformSemanticExist(0, CMOXTString("tint")));

    // The uniform bound to TINT follows the value stored under TINT's current id.
    store(74, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(Centre(Frame()), (CPixel{0, 255, 0, 255}));
    // No LoadEffects comes between the two stores. The value is looked up when the frame is drawn,
    // so a changed value needs no reload.
    store(74, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(Centre(Frame()), (CPixel{255, 0, 255, 255}));

    // No shader effect to take the name: refused, with id 0, and nothing is registered.
    EXPECT_EQ(m_manager->RegisterUniformSemantic(7, CMOXTString("OTHER")), 0u);
    EXPECT_FALSE(m_manager->DoesUniformSemanticExist(7, CMOXTString("OTHER")));
    CMOXTString untouched("<none>");
    m_manager->QueryUniformSemantic(7, 73, untouched);
    EXPECT_STREQ(untouched.c_str(), "<none>");
}

// The built-in texts are written in GLSL ES. Whatever API type the user previews for, they
// load on the desktop GL the view draws with (its GLSL takes no precision qualifiers) and the
// sphere is drawn with them: lit by the default effect in the no-effects mode, textured by the
// no-effect-file effect otherwise.
TEST_F(GLEffectManager, TheBuiltInEffectsLoadAndDrawForEveryGLAPIType)
{
    for (EAPIType api : {OGLES3, OGLES2, OGLES1, OGL, DX9, DX10})
    {
        SCOPED_TRACE(testing::Message() << "API type " << api);
        // Called by hand to drop what the previous round set up before Open builds it again.
        // googletest calls TearDown once more at the end, and the first round calls it before any
        // scene is open, so it has to cope with both.
        TearDown();
        // Starts each API type with an empty record, so that an error row found below belongs to
        // the round named in the trace.
        m_output.items.clear();
        m_settings->api = api;
        Open("__sphere.kiv");
        ASSERT_NO_THROW(Init());
        EXPECT_TRUE(Rows(TaskListType::eError).empty()) << Describe();
        ASSERT_NE(dynamic_cast<CEffectNoEffectFile<COGLShaderEffect>*>(m_manager->GetMaterialEffects()[0]),
                  nullptr)
            << Describe();
        // Cleared to black; the sphere covers the centre.
        const auto drawn = [](const CPixel& p) { return p[0] + p[1] + p[2] > 60; };
        EXPECT_TRUE(drawn(Centre(Frame())));
        m_settings->mode = eRenderNoEffects;
        // The mode is set in the settings and passed to the frame as well. This is a separate
        // effect with its own text, so it has to be drawn in its own right to show that it loaded.
        EXPECT_TRUE(drawn(Centre(Frame(eRenderNoEffects))));
        // Puts the mode back, so that the next API type is first drawn with the no-effect-file
        // effect again.
        m_settings->mode = eRenderEffects;
    }
}

// A reload that keeps the effects (another material added, the post-process changed) lists each
// as a check would: what the effect said of its file, its texture warnings once, and its
// material's row, also when a texture it samples was saved again since, which loads the texture
// anew but not the effect.
TEST_F(GLEffectManager, AKeptEffectListsItsRowsOnceWhateverItsTexturesDid)
{
    Open("__sphere.kiv");
    const std::string texture = m_dir.File("tex.png");
    const auto paint = [&texture](const QColor& colour)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(texture)));
    };
    paint(QColor(0, 0, 255));
    // Mipmapped sampling of a texture without mip levels: a warning the effect writes at every load.
    const std::string file = m_dir.File("mipped.txt");
    WriteText(file, std::string(c_header) + "[TEXTURES]\n\tFILE tex " + texture +
                        " LINEAR-LINEAR-LINEAR\n[/TEXTURES]\n" + c_objectVertexShader +
                        "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
                        "\t\tuniform sampler2D Source;\n"
                        "\t\tvoid main() { gl_FragColor = texture2D(Source, vec2(0.5)); }\n"
                        "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                        "[EFFECT]\n\tNAME Mipped\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
                        "\tUNIFORM Source TEXTURE0\n\tTEXTURE 0 tex\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n");
    m_scene->SetMaterialToUseEffectFile(0, file, "Mipped");
    Init();
    // A copy and not a reference, because the loads below refill m_output and the comparison needs
    // the rows as the first load left them.
    const std::vector<CRecordingOutput::SItem> checked = m_output.items;
    // Reduces the items to type, text and file. Comparing the resulting vectors also compares
    // order and number, so a warning listed twice or a row that moved fails the test.
    const auto texts = [](const std::vector<CRecordingOutput::SItem>& items)
    {
        std::vector<std::string> all;
        for (const auto& item : items)
            all.push_back(std::to_string(item.type) + " " + item.text + " @" + item.file);
        return all;
    };
    // Both warnings are provoked: the effect file is named .txt, and the third LINEAR asks for
    // filtering between mip levels that the plain PNG does not have.
    ASSERT_EQ(Rows(TaskListType::eWarning).size(), 2u) << Describe(); // the extension, the mip levels
    ASSERT_EQ(Rows(TaskListType::eMaterial).size(), 1u) << Describe();
    CEffect* loaded = m_manager->GetMaterialEffects()[0];

    const struct
    {
        const char* what;
        QColor texture; // invalid: the texture untouched
    } reloads[] = {
        {"nothing changed", QColor()},
        {"again", QColor()},
        {"the texture saved again", QColor(255, 0, 0)},
        {"after it", QColor()},
    };
    // The order matters: the last round follows the texture's change and shows that the extra
    // texture load leaves no second copy of its warning behind.
    for (const auto& reload : reloads)
    {
        SCOPED_TRACE(reload.what);
        if (reload.texture.isValid())
        {
            paint(reload.texture);
            SetStamp(texture, 300);
        }
        m_manager->LoadEffects();
        EXPECT_EQ(m_manager->GetMaterialEffects()[0], loaded);
        EXPECT_EQ(texts(m_output.items), texts(checked)) << Describe();
    }
    // Red is the colour of the repainted texture, while the effect is still the object from the
    // first load. The new texture therefore reaches the drawing without the effect being replaced.
    EXPECT_EQ(Centre(Frame()), (CPixel{255, 0, 0, 255}));
}
