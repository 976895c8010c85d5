/*
 * Runs a render-pass manager over small scenes and judges it by the pixels it draws, the textures
 * it keeps alive and the pass list it builds. SetUp fills the settings and the camera, Open loads
 * a scene and creates the manager, and Frame lends the last pass the fixture's framebuffer,
 * renders, and reads the pixels back for the counting helpers. Open has to come before Frame,
 * because it creates both the manager and that framebuffer. Tests steer the manager through the
 * settings in m_host, which they change between frames.
 */
#include "support/GLToolkitFixture.h"
#include "support/JexPieces.h"
#include "support/scene_fixture.h"

#include "engine/CAPIRenderer.h"
#include "engine/COGLShaderEffect.h"
#include "engine/COGLTexture.h"
#include "engine/CRenderPassManager.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/RenderPassLoader.h"
#include "toolkit/MOXTJEXParser.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

using namespace scenefixture;
using namespace jexpieces;

namespace
{

// Side of the square view in pixels. A frame has 128 * 128 = 16384 pixels, the total against which
// the pixel counts in the tests are to be read, and takes 65536 bytes at four bytes each.
const int c_size = 128;

// JEX pieces: a quad vertex shader, fragment shaders that write a constant or add one to what
// they sample, targets of the view's size and effects that draw the quad into a target.

// Counts the wait cursors the manager asks for.
class CCursorHost : public FakeHost
{
public:
    void BeginWaitCursor() override { ++begun; }
    void EndWaitCursor() override { ++ended; }
    // Counted apart from ended, so that a wait cursor begun but not ended shows up as a
    // difference.
    int begun = 0;
    int ended = 0;
};

// A render-pass manager over a built-in scene, its on-screen pass drawn into a target of the
// test's own (the "window"), looked at from a camera in front of the scene.
class GLRenderPassManager : public CGLToolkitTest
{
protected:
    void SetUp() override
    {
        CGLToolkitTest::SetUp();
        m_host.settings->api = OGLES2;
        m_host.settings->viewportWidth = c_size;
        m_host.settings->viewportHeight = c_size;
        // The helpers start switched off so that pixels differing from the background come from
        // the scene. A test that wants the grid or the axes turns them on itself.
        m_host.settings->showGrid = false;
        m_host.settings->showAxisHelper = false;
        m_host.settings->drawLightsAndCameras = false;
        m_host.settings->cullBack = false;
        m_screenTexture = m_screenTextures.LoadTexture("Screen", 1, 1, 3, true, c_size, c_size, 0x12, false);
        m_camera.position = MOXTVec3(0, 0, 200);
        m_camera.target = MOXTVec3(0, 0, 0);
        m_camera.up = MOXTVec3(0, 1, 0);
        m_camera.fov = m_camera.effectiveFov = 0.8f;
        m_camera.nearPlane = 1.0f;
        m_camera.farPlane = 1000.0f;
    }

    void TearDown() override
    {
        // The manager was given a raw pointer to the scene, so it goes first, while m_scene is
        // still alive.
        m_manager.reset();
        if (m_screen != -1 || m_screenDepth != 0)
        {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            const GLuint framebuffer = static_cast<GLuint>(m_screen);
            glDeleteFramebuffersEXT(1, &framebuffer);
            glDeleteRenderbuffersEXT(1, &m_screenDepth);
        }
    }

    void Open(const char* sceneName)
    {
        m_scene = std::make_unique<CScene>(sceneName);
        m_scene->Load();
        // A background with three different, non-black channels keeps unlit black surfaces and
        // swapped channels from passing as background. In bytes it is (51, 77, 102).
        m_scene->SetBackgroundColour(MOXTVec3(0.2f, 0.3f, 0.4f));
        m_manager = std::make_unique<CRenderPassManager>(m_scene.get(), m_host);
        m_manager->NotifyViewportResized();
        // The framebuffer does not depend on the scene, so it is made once, by the first Open.
        if (m_screen == -1)
            MakeScreen();
    }

    void MakeScreen()
    {
        GLuint framebuffer = 0;
        glGenFramebuffersEXT(1, &framebuffer);
        glGenRenderbuffersEXT(1, &m_screenDepth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_screenDepth);
        // The EXT framebuffer extension wants all attachments to have the same size, so the depth
        // buffer must match the c_size colour texture.
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, c_size, c_size);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                  static_cast<COGLTexture*>(m_screenTexture)->GetHandle(), 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     m_screenDepth);
        // A failed ASSERT returns from this helper alone, not from the test, and leaves m_screen
        // at -1.
        ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        m_screen = static_cast<int>(framebuffer);
    }

    /** One frame; the pixels of the on-screen pass, bottom row first. */
    std::vector<uint8_t> Frame(std::vector<bool> hidden = {})
    {
        std::vector<CRenderPass>& passes = m_manager->GetRenderPasses();
        // ASSERT macros need a function returning void, so this one records the failure with
        // EXPECT and then leaves by hand. Calling back() on an empty list would be undefined.
        EXPECT_FALSE(passes.empty());
        if (passes.empty())
            return {};
        // As the view does before every frame: its camera and size for the on-screen pass.
        passes.back().SetCameraPtr(&m_camera);
        passes.back().m_width = c_size;
        passes.back().m_height = c_size;
        // The last pass normally holds -1 and draws to the window. Lending it this framebuffer
        // sends the picture into m_screenTexture, where it can be read back.
        passes.back().m_framebuffer = m_screen;
        EXPECT_TRUE(m_manager->DoAllRenders(c_size, c_size, &m_camera, SMouseData(), hidden));
        // The list's last pass never owns a framebuffer: give ours back before any rebuild.
        passes.back().m_framebuffer = -1;
        // The screenshot has to be read from the fixture's framebuffer, so it is bound again after
        // rendering and unbound once the pixels are copied.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(m_screen));
        std::vector<uint8_t> pixels(c_size * c_size * 4);
        EXPECT_TRUE(m_manager->GetScreenshotData(pixels.data(), c_size, c_size));
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return pixels;
    }

    // Counts pixels whose red, green and blue differences from the background add up to more than
    // 6; alpha is ignored. The slack absorbs rounding: against (51, 77, 102), a pixel of (53, 79,
    // 104) differs by 6 and is not counted, while (53, 79, 105) differs by 7 and is.
    int CountNotBackground(const std::vector<uint8_t>& pixels) const
    {
        const MOXTVec3 b = m_scene->GetBackgroundColour();
        const int bg[3] = {int(b.x * 255 + 0.5f), int(b.y * 255 + 0.5f), int(b.z * 255 + 0.5f)};
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            n += std::abs(pixels[i] - bg[0]) + std::abs(pixels[i + 1] - bg[1]) +
                     std::abs(pixels[i + 2] - bg[2]) >
                 6;
        return n;
    }

    // The limits accept blended or slightly dimmed red but not the background, whose red is just
    // 51.
    static int CountRed(const std::vector<uint8_t>& pixels)
    {
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            n += pixels[i] > 200 && pixels[i + 1] < 60 && pixels[i + 2] < 60 ? 1 : 0;
        return n;
    }

    // GL offers no list of its textures, so this probes the names 1 to 4095. It relies on the
    // driver handing out small names. Textures of the fixture are counted too, so tests compare
    // two counts instead of expecting a fixed one.
    static int LiveTextures()
    {
        int n = 0;
        for (GLuint name = 1; name < 4096; ++name)
            n += glIsTexture(name) ? 1 : 0;
        return n;
    }

    CCursorHost m_host;
    // Separate from the texture manager inside m_manager, so the screen texture outlives
    // m_manager.reset().
    CTextureManager m_screenTextures{&m_context, nullptr};
    CTexture* m_screenTexture = nullptr;
    // -1 means that no framebuffer has been made yet, the same mark that a render pass uses.
    int m_screen = -1;
    GLuint m_screenDepth = 0;
    SCamera m_camera;
    std::unique_ptr<CScene> m_scene;
    // Declared after m_scene, so that by C++ member order it is destroyed before the scene it
    // points to.
    std::unique_ptr<CRenderPassManager> m_manager;
};

TEST_F(GLRenderPassManager, ABuiltInSceneDrawsInEveryRenderMode)
{
    Open("__sphere.kiv");
    ASSERT_GT(m_scene->NumberOfObjects(), 0);
    const ERenderMode modes[] = {eRenderEffects, eRenderWireframe, eRenderWireframeNoEffects,
                                 eRenderNoEffects, eRenderDepthComplexity};
    for (ERenderMode mode : modes)
    {
        SCOPED_TRACE(mode);
        m_host.settings->renderingMode = mode;
        const std::vector<uint8_t> pixels = Frame();
        // The bounds are 50 or 1000 pixels from below and 8192, half the view, from above. An
        // empty frame fails the first and a frame flooded with one colour fails the second.
        const int drawn = CountNotBackground(pixels);
        // Wireframes cover less of the view than the solid sphere, but never nothing.
        EXPECT_GT(drawn, mode == eRenderWireframe || mode == eRenderWireframeNoEffects ? 50 : 1000);
        // The sphere stays inside the view: the corners keep the background.
        EXPECT_LT(drawn, c_size * c_size / 2);
    }
    // Hidden objects are skipped.
    m_host.settings->renderingMode = eRenderEffects;
    // One flag per object, all set. Grid, axes, lights and cameras are off as well, so not one
    // pixel may differ from the background.
    EXPECT_EQ(CountNotBackground(Frame(std::vector<bool>(m_scene->NumberOfObjects(), true))), 0);
}

TEST_F(GLRenderPassManager, TheAxisHelperShowsItsRedOnlyWhileOn)
{
    Open("__sphere.kiv");
    // With all objects hidden, red pixels can come from the axis helper alone. The same flags
    // serve both frames, so the setting is the one thing that changes.
    const std::vector<bool> hidden(m_scene->NumberOfObjects(), true);
    m_host.settings->showAxisHelper = true;
    const std::vector<uint8_t> on = Frame(hidden);
    EXPECT_GT(CountRed(on), 3);
    m_host.settings->showAxisHelper = false;
    EXPECT_EQ(CountRed(Frame(hidden)), 0);
}

TEST_F(GLRenderPassManager, TheGridIsBuiltOnceAndDrawnInItsColours)
{
    Open("__sphere.kiv");
    EXPECT_TRUE(m_manager->IsGridDirty());
    m_host.settings->showGrid = true;
    // The highest byte is alpha, followed by red, green and blue. Both grid colours are set to
    // pure green so that one pixel test finds lines of either colour.
    m_host.settings->gridColourB = 0xFF00FF00u;
    m_host.settings->gridColourA = 0xFF00FF00u;
    // From here the camera looks down on the origin at 45 degrees instead of from height 0.
    m_camera.position = MOXTVec3(0, 150, 150);
    const std::vector<bool> hidden(m_scene->NumberOfObjects(), true);
    const std::vector<uint8_t> pixels = Frame(hidden);
    EXPECT_FALSE(m_manager->IsGridDirty());
    ASSERT_EQ(m_manager->GetGridLinesB().size(), 180u);
    int green = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        green += pixels[i] < 60 && pixels[i + 1] > 200 && pixels[i + 2] < 60;
    EXPECT_GT(green, 200);
    // A colour change shows only after the grid is marked changed.
    m_host.settings->gridColourB = 0xFFFF0000u;
    Frame(hidden);
    // The setting now says red, but the stored lines still hold the red channel 0 of the earlier
    // green. After HelperObjectsChanged the next frame rebuilds them and the channel becomes 255.
    EXPECT_EQ(m_manager->GetGridLinesB()[0].colour[0], 0);
    m_manager->HelperObjectsChanged();
    Frame(hidden);
    EXPECT_EQ(m_manager->GetGridLinesB()[0].colour[0], 255);
}

TEST_F(GLRenderPassManager, ReloadsLeakNoTexturesAndTheManagerReleasesItsOwn)
{
    // Taken before Open, so it holds the fixture's screen texture but nothing of the manager's.
    // The last check of the test comes back to this number.
    const int before = LiveTextures();
    Open("__teapot.kiv");
    EXPECT_NE(m_manager->GetDefaultTexture(), 0u);
    Frame();
    // The baseline is taken after a frame, so textures created while drawing are part of it and do
    // not look like a leak in the first reload.
    const int loaded = LiveTextures();
    EXPECT_GT(loaded, before);
    for (int i = 0; i < 4; ++i)
    {
        m_manager->LoadEffects();
        Frame();
        EXPECT_EQ(LiveTextures(), loaded) << "reload " << i;
    }
    // The counters run from the start of the test, so this also shows that opening the scene and
    // drawing the first frame asked for no wait cursor; the four reloads account for all of them.
    EXPECT_EQ(m_host.begun, 4);
    EXPECT_EQ(m_host.ended, 4);
    m_manager.reset();
    EXPECT_EQ(LiveTextures(), before);
}

TEST_F(GLRenderPassManager, ViewportSizedTargetsOfMaterialEffectsFollowTheView)
{
    TempDir dir;
    const std::string file = dir.File("target.jex");
    {
        // Draws the diffuse colour and samples a render target of the view's size that no pass
        // of the post-process chain depends on.
        std::ofstream out(file, std::ios::binary);
        // The stream lives in a block of its own, so its destructor has flushed and closed the
        // file before LoadEffects reads it.
        out << "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION colour\n\tCOPYRIGHT test\n[/HEADER]\n\n"
               "[TEXTURES]\n[/TEXTURES]\n[TARGET]\n\tNAME Shot\n[/TARGET]\n\n"
               "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
               "\t\tattribute highp vec3 inVertex;\n\t\tuniform highp mat4 WVP;\n"
               "\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
               "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n\n"
               "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
               "\t\tuniform lowp vec3 Diffuse;\n\t\tvoid main() { gl_FragColor = vec4(Diffuse, 1.0); }\n"
               "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n\n"
               "[EFFECT]\n\tNAME Colour\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
               "\tUNIFORM Diffuse MATERIALCOLORDIFFUSE\n\tTEXTURE 0 Shot\n\tUNIFORM Shot "
               "TEXTURE0\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
    }
    // One triangle with one material, filling the view.
    SceneRecord record(1, 1, 0, 0, 0);
    // Ties the node to the material that gets the effect below; without a user of the material the
    // effect would not show in the frame.
    record.scene.nodes[0].materialIndex = 0;
    ASSERT_TRUE(record.Write(dir.File("one.kiv")));
    Open(dir.File("one.kiv").c_str());
    m_camera.position = MOXTVec3(0.25f, 0.25f, 1.0f);
    m_camera.target = MOXTVec3(0.25f, 0.25f, 0.0f);
    m_scene->SetMaterialToUseEffectFile(0, file, "Colour");
    // Assigning the effect file changes the scene after the manager was created, so the effects
    // have to be loaded again for it to count.
    m_manager->LoadEffects();
    // Looks the targets up afresh on each call instead of keeping pointers across a resize, which
    // may replace the textures.
    const auto targets = [&]
    {
        std::vector<const CTexture*> found;
        for (const auto& texture : m_manager->GetEffectManager()->GetTextureManager()->GetTextures())
            if (texture->IsRenderTexture() && texture->UsingViewportSize())
                found.push_back(texture.get());
        return found;
    };
    // Gathers what the manager reported, so that a failed load of the effect explains itself in
    // the message of the assertion below.
    std::string rows;
    for (const auto& row : m_host.output.rows)
        rows += row.first + "\n";
    ASSERT_EQ(targets().size(), 1u) << rows;
    EXPECT_EQ(targets()[0]->GetWidth(), unsigned(c_size));
    // Width and height differ from each other and from 128, so a stale size or a swapped pair
    // would be noticed. The targets are checked after NotifyViewportResized, which applies the new
    // settings.
    m_host.settings->viewportWidth = 96;
    m_host.settings->viewportHeight = 40;
    m_manager->NotifyViewportResized();
    ASSERT_EQ(targets().size(), 1u);
    EXPECT_EQ(targets()[0]->GetWidth(), 96u);
    EXPECT_EQ(targets()[0]->GetHeight(), 40u);
    // The effect itself still draws.
    EXPECT_GT(CountNotBackground(Frame()), 1000);
}

TEST_F(GLRenderPassManager, ACameraPassThatNamesNoSceneCameraLeavesThePlainScenePass)
{
    // The effect samples a texture drawn from the scene's camera. Loading the effect checks
    // the name; the passes are built from what the parse holds when they are built, here a
    // name no camera has, or none.
    TempDir dir;
    SceneRecord record(1, 1, 0, 0, 1);
    record.scene.nodes[0].materialIndex = 0;
    ASSERT_TRUE(record.Write(dir.File("one.kiv")));
    Open(dir.File("one.kiv").c_str());
    const std::string file = dir.File("camera.jex");
    {
        std::ofstream out(file, std::ios::binary);
        // The view carries the real name of the scene's camera, so the effect loads and a camera
        // pass exists. The name is spoiled later, in the parser's own data.
        out << "[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n\n"
               "[TEXTURES]\n[/TEXTURES]\n[TEXTURE]\n\tNAME Shot\n\tVIEW \""
            << m_scene->GetCameraName(0)
            << "\"\n[/TEXTURE]\n\n"
               "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
               "\t\tattribute highp vec3 inVertex;\n\t\tuniform highp mat4 WVP;\n"
               "\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
               "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n\n"
               "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
               "\t\tuniform lowp vec3 Diffuse;\n\t\tvoid main() { gl_FragColor = vec4(Diffuse, 1.0); }\n"
               "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n\n"
               "[EFFECT]\n\tNAME Colour\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
               "\tUNIFORM Diffuse MATERIALCOLORDIFFUSE\n\tTEXTURE 0 Shot\n\tUNIFORM Shot "
               "TEXTURE0\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
    }
    m_scene->SetMaterialToUseEffectFile(0, file, "Colour");
    m_manager->LoadEffects();
    ASSERT_EQ(m_manager->GetRenderPasses().size(), 2u) << "the camera pass, then the scene pass";
    auto* effect = dynamic_cast<COGLShaderEffect*>(m_manager->GetEffectManager()->GetEffectByMaterialId(0));
    ASSERT_NE(effect, nullptr);
    // The effect hands out its parser as const, but the test has to change a pass inside it. The
    // reference taken from it below points into that parser, so LoadRenderPassesTmp sees the new
    // name.
    auto* parser = const_cast<CMOXTJEXParser*>(effect->GetJEXParser());
    ASSERT_EQ(parser->GetNumberRenderPasses(), 1u);
    SMOXTJEXRenderPass& pass = parser->GetRenderPass(0);
    ASSERT_EQ(pass.viewType, eMOXTJEXView_Camera);

    for (const char* camera : {"", "Nowhere"})
    {
        SCOPED_TRACE(camera);
        pass.cameraName = CMOXTString(camera);
        // Fresh lists for each name receive the result, so the manager's own passes stay as they
        // were and nothing carries over from the previous round.
        std::vector<CEffect*> passEffects;
        std::vector<CRenderPass> passes;
        CMOXTString error("");
        // False reports the refused name, yet the lists are still filled: the scene pass has to be
        // there despite the failure, and no effect may be left without its pass.
        EXPECT_FALSE(LoadRenderPassesTmp(m_manager->GetEffectManager()->GetMaterialEffects(), passEffects, passes,
                                         *m_manager->GetEffectManager()->GetTextureManager(), *m_scene,
                                         m_host.settings, &m_context, nullptr, nullptr, nullptr, error));
        EXPECT_STREQ(error.c_str(), "Unrecognised parameter name given.");
        ASSERT_EQ(passes.size(), 1u) << "the refused pass is not drawn";
        EXPECT_TRUE(passes.back().m_isScenePass) << "the scene still reaches the screen";
        EXPECT_TRUE(passEffects.empty());
    }
}

TEST_F(GLRenderPassManager, APassIntoAnIncompleteFramebufferIsReportedAndSkipped)
{
    Open("__sphere.kiv");
    // A camera pass ahead of the scene pass whose target has no image: its framebuffer cannot
    // be complete.
    CTexture* empty = m_screenTextures.LoadTexture("Empty", 1, 1, 3, true, 0, 0, 0x12, false);
    CRenderPass broken;
    broken.m_type = 1;
    broken.m_width = broken.m_height = 16;
    broken.m_targetTexture = empty;
    broken.SetCameraPtr(&m_camera);
    // Inserted at the front because the last pass must remain the one that draws to the screen.
    // The list stores a copy, so the checks below look at element 0 and not at the local variable.
    m_manager->GetRenderPasses().insert(m_manager->GetRenderPasses().begin(), broken);
    // Drops the rows written while opening the scene, so the count below covers CreateAllFBOs
    // alone.
    m_host.output.rows.clear();
    m_manager->CreateAllFBOs();
    ASSERT_NE(m_manager->GetRenderPasses()[0].m_framebuffer, -1);
    ASSERT_EQ(m_host.output.rows.size(), 1u);
    // Searching backwards from position 0 makes this a test of the beginning, leaving the rest of
    // the message free.
    EXPECT_EQ(m_host.output.rows[0].first.rfind("Cannot render into 'Empty'", 0), 0u)
        << m_host.output.rows[0].first;
    EXPECT_EQ(m_host.output.rows[0].second, int(TaskListType::eError));

    // The scene pass after it still draws, and the broken pass's target is not marked written.
    EXPECT_GT(CountNotBackground(Frame()), 1000);
    // A target that was skipped must not pass for one that holds a picture.
    EXPECT_FALSE(empty->Written());
    m_manager->DestroyAllFBOs();
}

TEST_F(GLRenderPassManager, APostProcessChainDrawsThroughViewportSizedTargets)
{
    TempDir dir;
    const std::string file = dir.File("chain.jex");
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(c_header) + "[TEXTURES]\n[/TEXTURES]\n" +
                   "[TARGET]\n\tNAME A\n[/TARGET]\n[TARGET]\n\tNAME B\n[/TARGET]\n[TARGET]\n\tNAME "
                   "C\n[/TARGET]\n" +
                   c_objectVertexShader + c_quadVertexShader + ConstantFragmentShader("Object", "1.0") +
                   ConstantFragmentShader("First", "0.2, 0.4, 0.6, 1.0") +
                   SamplingFragmentShader("AddRed", "c + vec4(0.2, 0.0, 0.0, 0.0)") +
                   SamplingFragmentShader("AddGreen", "c + vec4(0.0, 0.2, 0.0, 0.0)") +
                   "[EFFECT]\n\tNAME Material\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP "
                   "WORLDVIEWPROJECTION\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER Object\n[/EFFECT]\n" +
                   QuadEffect("DrawA", "First", "A", "") + QuadEffect("DrawB", "AddRed", "B", "A") +
                   QuadEffect("DrawC", "AddGreen", "C", "B");
    }
    SceneRecord record(1, 1, 0, 0, 0);
    record.scene.nodes[0].materialIndex = 0;
    ASSERT_TRUE(record.Write(dir.File("one.kiv")));
    Open(dir.File("one.kiv").c_str());
    m_scene->SetMaterialToUseEffectFile(0, file, "Material");
    // The choice names the target C. Following what each effect samples leads back through B to A,
    // which gives three passes; the material's constant colour has no part in the result.
    const SEffectNameInfo chosen = {CMOXTString("chain.jex"), CMOXTString("C")};
    m_manager->GetEffectManager()->SetActivePostProcess(&chosen);
    m_manager->LoadEffects();
    std::vector<CRenderPass>& passes = m_manager->GetRenderPasses();
    ASSERT_EQ(passes.size(), 3u);
    // Written as i + 1 < size() to leave out the last pass without the unsigned wrap that size() -
    // 1 would give for an empty list.
    for (size_t i = 0; i + 1 < passes.size(); ++i)
    {
        EXPECT_EQ(passes[i].m_type, 2);
        EXPECT_NE(passes[i].m_framebuffer, -1) << i;
        ASSERT_NE(passes[i].m_targetTexture, nullptr);
        EXPECT_EQ(passes[i].m_targetTexture->GetWidth(), unsigned(c_size));
    }
    EXPECT_EQ(passes.back().m_framebuffer, -1); // the last pass draws to the screen

    // (0.2, 0.4, 0.6) drawn into A, red added into B, green added on the screen, all over.
    const std::vector<uint8_t> pixels = Frame();
    // Byte offsets of the first, the middle and the last pixel: 0, (64 * 128 + 64) * 4 = 33024 and
    // 16383 * 4 = 65532. Red is 0.2 + 0.2 = 0.4, or 102; green is 0.4 + 0.2 = 0.6, or 153; blue
    // stays 0.6. The tolerance of 2 covers rounding to 8 bits in each target.
    for (int at : {0, (c_size / 2 * c_size + c_size / 2) * 4, (c_size * c_size - 1) * 4})
    {
        EXPECT_NEAR(pixels[at], 102, 2);
        EXPECT_NEAR(pixels[at + 1], 153, 2);
        EXPECT_NEAR(pixels[at + 2], 153, 2);
    }
    EXPECT_TRUE(passes[0].m_targetTexture->Written());

    m_host.settings->viewportWidth = 50;
    m_host.settings->viewportHeight = 30;
    m_manager->NotifyViewportResized();
    // Resizing must leave every intermediate pass with both a target of the new size and a
    // framebuffer to draw into.
    for (size_t i = 0; i + 1 < passes.size(); ++i)
    {
        EXPECT_EQ(passes[i].m_targetTexture->GetWidth(), 50u);
        EXPECT_EQ(passes[i].m_targetTexture->GetHeight(), 30u);
        EXPECT_NE(passes[i].m_framebuffer, -1);
    }
    // The chosen name is local to this test, so the selection is withdrawn before it goes out of
    // scope.
    m_manager->GetEffectManager()->SetActivePostProcess(nullptr);
}

TEST_F(GLRenderPassManager, AnEmptyPassListDrawsNothing)
{
    Open("__sphere.kiv");
    // The passes hold the framebuffer names, so these are released before the list is cleared and
    // the names are lost.
    m_manager->DestroyAllFBOs();
    m_manager->GetRenderPasses().clear();
    // Called directly because Frame needs a last pass to set up. An empty list counts as success,
    // not as an error.
    EXPECT_TRUE(m_manager->DoAllRenders(c_size, c_size, &m_camera, SMouseData(), {}));
}

} // namespace
