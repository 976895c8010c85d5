/*
 * Sets up an offscreen GL scene for tests, draws it through an effect manager and reads back the
 * pixels. A test calls Open first, which builds the scene, renderer, screen target and manager,
 * then Init, which gives the manager its context and capabilities. Frame walks m_passes, the list
 * whose address the manager was given, and sends each pass to DrawPostProcess or DrawObjects.
 * Messages collect in m_output, where Rows and Describe read them. ColourFile and SetStamp supply
 * effect text and file times.
 */
#pragma once

// The effect manager of one scene with the renderer that draws it, frame by frame, as the GL
// tests of effect loading drive them.

#include "support/GLToolkitFixture.h"
#include "support/JexPieces.h"
#include "support/RecordingOutput.h"
#include "support/ShaderEffectHarness.h"
#include "support/scene_fixture.h"

#include "engine/CEffect.h"
#include "engine/CEffectManager.h"
#include "engine/COGLRenderer.h"
#include "engine/CRenderPass.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/SMatrixData.h"
#include "engine/SceneMisc.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

// Side in pixels of the viewport and of the screen and pass targets. The readback buffer and
// Centre are computed from it too, so they must all change together.
inline const int c_size = 32;
using CPixel = std::array<int, 4>;

// Gives the file a modification time of the same whole second with another fraction, as two
// saves within one second do.
inline void SetStamp(const std::string& path, long nanoseconds)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value. Successive stamps differ only if nanoseconds does, and it must lie in 0 to 999999999.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 1700000000;
    times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class CModeSettings : public scenefixture::FakeSettings
{
public:
    // Read anew on each GetRenderingMode call, so a test can change it after Open.
    ERenderMode mode = eRenderEffects;
    ERenderMode GetRenderingMode() const override { return mode; }
};

// The effect manager and the renderer of one scene, driven frame by frame the way the render
// loop does: each render pass into its target (or the screen target), the post-process passes
// with their own effects over the built-in quad, the others with every object's effect.
class GLEffectManager : public CGLToolkitTest
{
protected:
    void TearDown() override
    {
        if (m_renderer)
        {
            m_renderer->DestroyFBO(m_screen);
            m_renderer->DestroyDepthBuffer(m_screenDepth);
        }
        // The manager holds raw pointers to the scene, passes and output, so it goes while they
        // still exist. The renderer goes after it, once the screen buffers made through it have
        // been destroyed.
        m_manager.reset();
        m_screenTextures.reset();
        m_renderer.reset();
        // This setting lives outside the fixture, so it is cleared lest it carry over into the
        // next test.
        SetActivePostProcessTmp(nullptr);
    }

    void Open(const std::string& kiv)
    {
        m_settings->viewportWidth = m_settings->viewportHeight = c_size;
        m_scene = scenefixture::LoadWithMaterial(kiv);
        m_renderer = std::make_unique<COGLRenderer>(m_scene.get(), m_settings, &m_output);
        m_renderer->APIInit(false, nullptr);
        m_screenTextures = std::make_unique<CTextureManager>(&m_context, &m_output);
        CTexture* screen =
            m_screenTextures->LoadTexture("Screen", 1, 1, 3, true, c_size, c_size, 0x12, false);
        ASSERT_TRUE(m_renderer->CreateDepthBuffer(m_screenDepth, c_size, c_size));
        ASSERT_TRUE(m_renderer->CreateFBO(m_screen, screen, m_screenDepth));
        m_manager =
            std::make_unique<CEffectManager>(m_scene.get(), m_settings, &m_passes, &m_output, nullptr);
    }

    void Init(std::shared_ptr<C3DCapabilities> capabilities = nullptr)
    {
        // Null capabilities fall back to the renderer's own; a test passes others to imitate a
        // different device. Open must have succeeded, as both pointers are used here.
        m_manager->Init(&m_context, capabilities ? capabilities : m_renderer->Get3DCapabilities());
    }

    SMatrixData Data(unsigned object) const { return SphereInViewMatrices(*m_scene, object, c_size); }

    void DrawObjects(const CRenderPass& pass, ERenderMode mode)
    {
        for (int object = 0; object < m_scene->NumberOfObjects(); ++object)
        {
            CEffect* effect = m_manager->GetEffectForObject(static_cast<unsigned>(object));
            SMatrixData data = Data(static_cast<unsigned>(object));
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(data.projection.f);
            glMatrixMode(GL_MODELVIEW);
            effect->InitNode(&data, mode, pass, 0);
            // InitNode runs once per object, InitPass once per pass of its effect. The body runs
            // before HasMorePasses is asked, so even a single-pass effect is drawn once.
            do
            {
                effect->InitPass(&data);
                effect->InitBoneBatch(&data, 0);
                const SKIVMesh* mesh = effect->GetMesh(static_cast<unsigned>(object));
                m_renderer->SetVertexBufferForMesh(*mesh, effect->RequiesDefaultVertexLayout());
                // The count is in indices, three to a triangle: 12 faces give 36.
                m_renderer->DrawIndexedTriangleLists(mesh->numFaces * 3, 0, mesh->faces.dataType);
            } while (effect->HasMorePasses());
            effect->Disable();
        }
    }

    void DrawPostProcess(const CRenderPass& pass)
    {
        const SMeshExt* quad = GetMiscKIVMesh(eKivMiscPostProcessQuad, 0);
        ASSERT_NE(quad, nullptr);
        SMatrixData data;
        // Only the viewport size is filled in, as the quad's vertex shader in jexpieces uses the
        // vertex positions directly, without a matrix.
        data.viewportWidth = data.viewportHeight = c_size;
        CEffect* effect = pass.m_postProcessEffect;
        effect->InitNode(&data, eRenderEffects, pass, 0);
        effect->InitPass(&data);
        m_renderer->SetVertexBufferForMesh(quad->preparedMesh, false);
        m_renderer->DrawIndexedTriangleLists(quad->preparedMesh.numFaces * 3, 0,
                                             quad->preparedMesh.faces.dataType);
        effect->Disable();
    }

    // One frame of every render pass; the screen target's pixels, bottom row first.
    std::vector<uint8_t> Frame(ERenderMode mode = eRenderEffects)
    {
        for (const CRenderPass& pass : m_passes)
        {
            // A pass without a target texture draws to the screen target. One with a texture gets
            // a framebuffer and depth buffer for this pass alone; the texture outlives them, so a
            // later pass can sample the result.
            int framebuffer = m_screen;
            unsigned depth = 0;
            if (pass.m_targetTexture)
            {
                EXPECT_TRUE(m_renderer->CreateDepthBuffer(depth, c_size, c_size));
                EXPECT_TRUE(m_renderer->CreateFBO(framebuffer, pass.m_targetTexture, depth));
            }
            // The target has to be set before Clear, or the clear would hit the previous pass's
            // target.
            m_renderer->InitRender(c_size, c_size, framebuffer);
            m_renderer->Clear(0.0f, 0.0f, 0.0f);
            m_renderer->EnableDepthTest();
            if (pass.m_postProcessEffect)
                DrawPostProcess(pass);
            else
                DrawObjects(pass, mode);
            if (pass.m_targetTexture)
            {
                m_renderer->DestroyFBO(framebuffer);
                m_renderer->DestroyDepthBuffer(depth);
            }
        }
        // The last pass drew to the screen target, which is still bound.
        std::vector<uint8_t> pixels(c_size * c_size * 4);
        // EXPECT is used because gtest's ASSERT macros cannot return from a function with a
        // result. The buffer holds 32 * 32 * 4 = 4096 bytes.
        EXPECT_TRUE(m_renderer->GetScreenshotData(pixels.data(), c_size, c_size));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }

    static CPixel Centre(const std::vector<uint8_t>& pixels)
    {
        // Four bytes per pixel, rows of c_size: (16 * 32 + 16) * 4 = 2112 is the first byte of
        // column 16, row 16.
        const uint8_t* p = &pixels[(c_size / 2 * c_size + c_size / 2) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    std::vector<CRecordingOutput::SItem> Rows(TaskListType::EType type) const
    {
        // Copies in the order of m_output.items, so they stay valid when later loading clears or
        // replaces those rows. Parse messages are kept apart in parsed and are not included.
        std::vector<CRecordingOutput::SItem> rows;
        for (const auto& item : m_output.items)
            if (item.type == type)
                rows.push_back(item);
        return rows;
    }
    std::string Describe() const
    {
        std::string text;
        for (const auto& item : m_output.items)
            text += std::to_string(item.type) + ": " + item.text + "\n";
        for (const auto& item : m_output.parsed)
            text += "parsed: " + item.text + "\n";
        return text;
    }

    scenefixture::FakeHost m_host;
    std::shared_ptr<CModeSettings> m_settings = std::make_shared<CModeSettings>();
    CRecordingOutput m_output;
    scenefixture::TempDir m_dir;
    std::unique_ptr<CScene> m_scene;
    std::unique_ptr<COGLRenderer> m_renderer;
    std::unique_ptr<CTextureManager> m_screenTextures;
    std::vector<CRenderPass> m_passes;
    std::unique_ptr<CEffectManager> m_manager;
    int m_screen = -1;
    unsigned m_screenDepth = 0;
};

// An effect file of one effect: the vertex shader that places the object and a fragment
// shader that writes colour.
inline std::string ColourFile(const std::string& colour)
{
    // The colour goes unchanged between the brackets of vec4, so it must be GLSL arguments such as
    // "1.0, 0.0, 0.0, 1.0". VS, inVertex and WVP must match the names in c_objectVertexShader.
    return std::string(jexpieces::c_header) + "[TEXTURES]\n[/TEXTURES]\n" + jexpieces::c_objectVertexShader +
           jexpieces::ConstantFragmentShader("FS", colour) +
           "[EFFECT]\n\tNAME Colour\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}
