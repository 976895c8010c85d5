#include "support/GLToolkitFixture.h"
#include "support/scene_fixture.h"

#include "engine/CAPIRenderer.h"
#include "engine/COGLTexture.h"
#include "engine/CRenderPassManager.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using namespace scenefixture;

namespace
{

const int c_size = 128;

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
        m_scene->SetBackgroundColour(MOXTVec3(0.2f, 0.3f, 0.4f));
        m_manager = std::make_unique<CRenderPassManager>(m_scene.get(), m_host);
        m_manager->NotifyViewportResized();
        if (m_screen == -1)
            MakeScreen();
    }

    void MakeScreen()
    {
        GLuint framebuffer = 0;
        glGenFramebuffersEXT(1, &framebuffer);
        glGenRenderbuffersEXT(1, &m_screenDepth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_screenDepth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, c_size, c_size);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                  static_cast<COGLTexture*>(m_screenTexture)->GetHandle(), 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     m_screenDepth);
        ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        m_screen = static_cast<int>(framebuffer);
    }

    /** One frame; the pixels of the on-screen pass, bottom row first. */
    std::vector<uint8_t> Frame(std::vector<bool> hidden = {})
    {
        std::vector<CRenderPass>& passes = m_manager->GetRenderPasses();
        EXPECT_FALSE(passes.empty());
        if (passes.empty())
            return {};
        // As the view does before every frame: its camera and size for the on-screen pass.
        passes.back().SetCameraPtr(&m_camera);
        passes.back().m_width = c_size;
        passes.back().m_height = c_size;
        passes.back().m_framebuffer = m_screen;
        EXPECT_TRUE(m_manager->DoAllRenders(c_size, c_size, &m_camera, SMouseData(), hidden));
        // The list's last pass never owns a framebuffer: give ours back before any rebuild.
        passes.back().m_framebuffer = -1;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(m_screen));
        std::vector<uint8_t> pixels(c_size * c_size * 4);
        EXPECT_TRUE(m_manager->GetScreenshotData(pixels.data(), c_size, c_size));
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return pixels;
    }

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

    static int CountRed(const std::vector<uint8_t>& pixels)
    {
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            n += pixels[i] > 200 && pixels[i + 1] < 60 && pixels[i + 2] < 60 ? 1 : 0;
        return n;
    }

    static int LiveTextures()
    {
        int n = 0;
        for (GLuint name = 1; name < 4096; ++name)
            n += glIsTexture(name) ? 1 : 0;
        return n;
    }

    FakeHost m_host;
    CTextureManager m_screenTextures{&m_context, nullptr};
    CTexture* m_screenTexture = nullptr;
    int m_screen = -1;
    GLuint m_screenDepth = 0;
    SCamera m_camera;
    std::unique_ptr<CScene> m_scene;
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
        const int drawn = CountNotBackground(pixels);
        // Wireframes cover less of the view than the solid sphere, but never nothing.
        EXPECT_GT(drawn, mode == eRenderWireframe || mode == eRenderWireframeNoEffects ? 50 : 1000);
        // The sphere stays inside the view: the corners keep the background.
        EXPECT_LT(drawn, c_size * c_size / 2);
    }
    // Hidden objects are skipped.
    m_host.settings->renderingMode = eRenderEffects;
    EXPECT_EQ(CountNotBackground(Frame(std::vector<bool>(m_scene->NumberOfObjects(), true))), 0);
}

TEST_F(GLRenderPassManager, TheAxisHelperShowsItsRedOnlyWhileOn)
{
    Open("__sphere.kiv");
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
    m_host.settings->gridColourB = 0xFF00FF00u;
    m_host.settings->gridColourA = 0xFF00FF00u;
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
    EXPECT_EQ(m_manager->GetGridLinesB()[0].colour[0], 0);
    m_manager->HelperObjectsChanged();
    Frame(hidden);
    EXPECT_EQ(m_manager->GetGridLinesB()[0].colour[0], 255);
}

TEST_F(GLRenderPassManager, ReloadsLeakNoTexturesAndTheManagerReleasesItsOwn)
{
    const int before = LiveTextures();
    Open("__teapot.kiv");
    EXPECT_NE(m_manager->GetDefaultTexture(), 0u);
    Frame();
    const int loaded = LiveTextures();
    EXPECT_GT(loaded, before);
    for (int i = 0; i < 4; ++i)
    {
        m_manager->LoadEffects();
        Frame();
        EXPECT_EQ(LiveTextures(), loaded) << "reload " << i;
    }
    m_manager.reset();
    EXPECT_EQ(LiveTextures(), before);
}

TEST_F(GLRenderPassManager, AnEmptyPassListDrawsNothing)
{
    Open("__sphere.kiv");
    m_manager->DestroyAllFBOs();
    m_manager->GetRenderPasses().clear();
    EXPECT_TRUE(m_manager->DoAllRenders(c_size, c_size, &m_camera, SMouseData(), {}));
}

} // namespace
