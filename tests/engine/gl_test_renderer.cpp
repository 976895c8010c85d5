/*
 * Draws with COGLRenderer on a real GL context into a 32 x 32 off-screen target, then judges the
 * result by pixels read back and by GL state queries. The fixture creates the texture, depth
 * buffer and framebuffer, binds and clears them, and leaves both fixed-function matrices at
 * identity. A test changes state or draws, reads the target through Pixels, and inspects the copy
 * with At or CountRed. The renderer's messages land in m_output, so tests can also check what was
 * reported. Drawing tests depend on m_framebuffer being bound, so a test that binds something else
 * has to bind it again before reading.
 */
#include "support/GLToolkitFixture.h"
#include "support/RecordingOutput.h"

#include "engine/CKalmirText.h"
#include "engine/COGLCapabilities.h"
#include "engine/COGLRenderer.h"
#include "engine/COGLTexture.h"
#include "engine/CTextureManager.h"
#include "engine/OGLUtils.h"
#include "engine/SLineVertex.h"
#include "engine/SMatrixData.h"
#include "toolkit/MOXTModelKIV.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{

// Side of the square target in pixels. A frame covered completely in red therefore counts 32 * 32
// = 1024 in CountRed.
const int c_size = 32;
using CPixel = std::array<int, 4>;

// A renderer after APIInit, drawing into a c_size x c_size render target with a depth buffer.
class GLRenderer : public CGLToolkitTest
{
protected:
    // The order matters: APIInit comes before the other renderer calls, and the framebuffer needs
    // its texture and depth buffer to exist. InitRender then binds the framebuffer, so the Clear
    // after it reaches the target and not the default framebuffer.
    void SetUp() override
    {
        CGLToolkitTest::SetUp();
        m_renderer.APIInit(false, nullptr);
        m_target = m_textures.LoadTexture("Target", 1, 1, 3, true, c_size, c_size, 0x12, false);
        ASSERT_TRUE(m_renderer.CreateDepthBuffer(m_depth, c_size, c_size));
        ASSERT_TRUE(m_renderer.CreateFBO(m_framebuffer, m_target, m_depth));
        m_renderer.InitRender(c_size, c_size, m_framebuffer);
        m_renderer.Clear(0.0f, 0.0f, 0.0f);
        // With both matrices at identity, vertex coordinates are clip coordinates: x = -1 is the
        // left edge of the target and x = 1 the right one. The square in c_corners covers the
        // target for that reason.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // A test may already have destroyed the framebuffer. DestroyFBO then finds -1 in m_framebuffer
    // and has nothing to do.
    void TearDown() override
    {
        m_renderer.DestroyFBO(m_framebuffer);
        m_renderer.DestroyDepthBuffer(m_depth);
    }

    // Copies the target into 32 * 32 * 4 = 4096 bytes, four per pixel in the order red, green,
    // blue, alpha. A failed read marks the test as failed but does not end it.
    std::vector<uint8_t> Pixels()
    {
        std::vector<uint8_t> pixels(c_size * c_size * 4);
        EXPECT_TRUE(m_renderer.GetScreenshotData(pixels.data(), c_size, c_size));
        return pixels;
    }

    // Rows follow each other from the bottom of the target upwards. Pixel (5, 5) starts at byte (5
    // * 32 + 5) * 4 = 660. Nothing checks the range, so x and y must lie in 0..31.
    static CPixel At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[(y * c_size + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // The limits leave room for rounding while still excluding white, whose green and blue are
    // high, and black, whose red is low. Alpha is not looked at.
    static int CountRed(const std::vector<uint8_t>& pixels)
    {
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            n += pixels[i] > 200 && pixels[i + 1] < 50 && pixels[i + 2] < 50 ? 1 : 0;
        return n;
    }

    // For states with a single value. A query such as GL_VIEWPORT writes four integers and would
    // run past v, which is why the viewport is read into an array of its own. An enumerant GL
    // rejects leaves v at 0.
    static GLint Integer(GLenum what)
    {
        GLint v = 0;
        glGetIntegerv(what, &v);
        return v;
    }

    // Declared before the renderer and the texture manager because both are given its address:
    // members are built in this order and destroyed in reverse, so the output outlives its users.
    CRecordingOutput m_output;
    COGLRenderer m_renderer{nullptr, nullptr, &m_output};
    CTextureManager m_textures{&m_context, &m_output};
    CTexture* m_target = nullptr;
    unsigned m_depth = 0;
    // -1 means that there is no framebuffer. DestroyFBO writes this value back once it has deleted
    // one.
    int m_framebuffer = -1;
};

// A square over the whole target: four corners, then two triangles.
const float c_corners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};

} // namespace

// SetUp has already run APIInit once, so an empty output here shows that this first initialisation
// had nothing to complain about.
TEST_F(GLRenderer, InitAndCapabilities)
{
    EXPECT_TRUE(m_output.items.empty()) << "Mesa offers GL_EXT_framebuffer_object";
    EXPECT_NE(m_renderer.APIInit(true, &m_renderer), nullptr);
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));

    const std::shared_ptr<C3DCapabilities> caps = m_renderer.Get3DCapabilities();
    ASSERT_NE(caps, nullptr);
    EXPECT_TRUE(caps->CanRenderShaders());
    // The capability is one eighth of the driver's figure: a driver that reports 4096 components
    // is expected to give 512. The check for more than 0 below therefore needs a driver figure of
    // at least 8.
    EXPECT_EQ(caps->MaxVertexUniformComponents(), Integer(GL_MAX_VERTEX_UNIFORM_COMPONENTS) / 8);
    EXPECT_EQ(caps->MaxFragmentUniformComponents(), Integer(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS) / 8);
    EXPECT_GT(caps->MaxVertexUniformComponents(), 0);
    // This is the largest 32-bit signed integer, so the capability sets no practical limit and
    // does not pass on the driver's GL_MAX_TEXTURE_SIZE.
    EXPECT_EQ(caps->MaxTextureSize(), 2147483647);
    EXPECT_EQ(caps->CanMultisample(), CMOXTglExt::IsGLExtensionSupported("GL_ARB_multisample"));
    EXPECT_FLOAT_EQ(caps->GetRendererVersion(),
                    COGLCapabilities::VersionFromString(reinterpret_cast<const char*>(glGetString(GL_VERSION))));
    EXPECT_GE(caps->GetRendererVersion(), 2.0f);
}

TEST_F(GLRenderer, InitRenderClearsWithTheLastClearColourAndSetsTheViewport)
{
    m_renderer.Clear(0.0f, 1.0f, 0.0f);
    // -1 selects the default framebuffer, which GL reports as binding 0. The size passed here
    // becomes the viewport, even though it differs from that of the test target.
    m_renderer.InitRender(640, 480, -1);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 640, 480}));
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    // Clear takes three components, so the alpha of 1 comes from the renderer.
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{0, 1, 0, 1}));

    m_renderer.InitRender(c_size, c_size, m_framebuffer);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), m_framebuffer);
    EXPECT_EQ(At(Pixels(), 5, 5), (CPixel{0, 255, 0, 255}));

    // Given -1, SwapBuffers leaves the current binding alone. Given a framebuffer name, it ends
    // with the default framebuffer bound.
    m_renderer.SwapBuffers(-1);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), m_framebuffer);
    m_renderer.SwapBuffers(m_framebuffer);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(GLRenderer, StateOperations)
{
    // Both cull calls keep GL_BACK as the culled side and change which winding counts as the
    // front. With GL_CW in front, the counter-clockwise triangles are the ones dropped.
    m_renderer.EnableCullClockwise();
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    m_renderer.EnableCullCounterClockwise();
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
    m_renderer.DisableCull();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    m_renderer.EnableDepthTest();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    m_renderer.DisableDepthTest();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    m_renderer.DisableDepthWrite();
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    m_renderer.EnableDepthWrite();
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    // TearDown still destroys the framebuffer and the depth buffer through this renderer, so those
    // calls have to work after APIExit.
    m_renderer.APIExit();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// The leading indices all name corner 0 and give triangles without area. A draw that starts at the
// wrong place or steps by the wrong index size therefore shows up in the number of red pixels.
TEST_F(GLRenderer, IndexedDrawsStartAtTheFirstIndexInTheirIndexSize)
{
    // Six indices that draw nothing, then the square.
    std::vector<uint16_t> shorts = {0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 2, 3};
    std::vector<uint32_t> ints(shorts.begin(), shorts.end());
    // Just the index pointer of this mesh is filled in. The positions come from the
    // glVertexPointer call below, so the renderer's index handling is tested apart from its vertex
    // setup.
    SKIVMesh mesh{};
    mesh.faces.data = shorts.data();

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, c_corners);
    glColor4f(1, 0, 0, 1);

    m_renderer.SetVertexBufferForMesh(mesh, true);
    EXPECT_EQ(m_renderer.IndexData(), reinterpret_cast<const uint8_t*>(shorts.data()));
    m_renderer.DrawIndexedTriangleLists(6, 0, EMOXTDataTypeUnsignedShort);
    EXPECT_EQ(CountRed(Pixels()), 0);
    // Starting at index 6 with 2-byte indices means 12 bytes into the data, where 0, 1, 2 and 0,
    // 2, 3 form the whole square.
    m_renderer.DrawIndexedTriangleLists(6, 6, EMOXTDataTypeUnsignedShort);
    EXPECT_EQ(CountRed(Pixels()), c_size * c_size);

    // 4-byte indices through the scene object's mesh: the same call starts 24 bytes in.
    m_renderer.Clear(0, 0, 0);
    mesh.faces.data = ints.data();
    // The source maps an object number to its mesh and knows object 3 alone. Asking for object 4
    // must clear the index pointer; otherwise a later draw would read the indices of the previous
    // mesh.
    m_renderer.SetMeshSource([&](unsigned object) { return object == 3 ? &mesh : nullptr; });
    m_renderer.SetVertexBuffers(3, false);
    EXPECT_EQ(m_renderer.IndexData(), reinterpret_cast<const uint8_t*>(ints.data()));
    m_renderer.DrawIndexedTriangleLists(6, 6, EMOXTDataTypeUnsignedInt);
    EXPECT_EQ(CountRed(Pixels()), c_size * c_size);
    m_renderer.SetVertexBuffers(4, false);
    EXPECT_EQ(m_renderer.IndexData(), nullptr);

    // Strips and plain arrays.
    m_renderer.Clear(0, 0, 0);
    // The two 9s name no corner and must be skipped by the start index of 2. The strip 1, 2, 0, 3
    // then gives two triangles that together fill the square.
    std::vector<uint16_t> strip = {9, 9, 1, 2, 0, 3};
    mesh.faces.data = strip.data();
    m_renderer.SetVertexBufferForMesh(mesh, false);
    m_renderer.DrawIndexedTriangleStrips(4, 2, EMOXTDataTypeUnsignedShort);
    EXPECT_EQ(CountRed(Pixels()), c_size * c_size);
    m_renderer.Clear(0, 0, 0);
    // Corners 0, 1 and 2 cover the half below the diagonal, about 512 of 1024 pixels; the bounds
    // of 341 and 682 leave room for how the diagonal is rasterised. The strip from corner 1 adds
    // the triangle 1, 2, 3, which reaches pixels the first one left black.
    m_renderer.DrawTriangleLists(3, 0);
    const int half = CountRed(Pixels());
    EXPECT_GT(half, c_size * c_size / 3);
    EXPECT_LT(half, c_size * c_size * 2 / 3);
    m_renderer.DrawTriangleStrips(3, 1);
    EXPECT_GT(CountRed(Pixels()), half);
    glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(GLRenderer, FramebufferAndDepthBufferNames)
{
    // An arbitrary value, to show that a refused CreateFBO does not touch the caller's variable.
    int name = 77;
    EXPECT_FALSE(m_renderer.CreateFBO(name, nullptr, m_depth));
    EXPECT_EQ(name, 77);
    int none = -1;
    m_renderer.DestroyFBO(none);
    EXPECT_EQ(none, -1);

    unsigned depth = 0;
    ASSERT_TRUE(m_renderer.CreateDepthBuffer(depth, 8, 8));
    EXPECT_NE(depth, 0u);
    // GL knows a generated name as a renderbuffer once it has been bound, so this checks more than
    // the reservation of a number.
    EXPECT_TRUE(m_table.glIsRenderbufferEXT(depth));
    m_renderer.DestroyDepthBuffer(depth);
    EXPECT_EQ(depth, 0u);

    // Kept as a copy because DestroyFBO overwrites m_framebuffer with -1, and the old name is
    // needed to ask GL whether the object is gone.
    const int made = m_framebuffer;
    EXPECT_TRUE(m_renderer.IsFramebufferUsable(made));
    m_renderer.DestroyFBO(m_framebuffer);
    EXPECT_EQ(m_framebuffer, -1);
    EXPECT_FALSE(m_table.glIsFramebufferEXT(made));
}

TEST_F(GLRenderer, AnIncompleteFramebufferIsUnboundMarkedAndReported)
{
    // A texture of 0 x 0 cannot be a complete attachment. CreateFBO returns false for it but still
    // hands out the name, so the caller has something to destroy.
    CTexture* empty = m_textures.LoadTexture("Empty", 1, 1, 3, true, 0, 0, 0x12, false);
    int name = -1;
    EXPECT_FALSE(m_renderer.CreateFBO(name, empty, 0));
    EXPECT_NE(name, -1);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_FALSE(m_renderer.IsFramebufferUsable(name));
    ASSERT_EQ(m_output.items.size(), 1u);
    EXPECT_EQ(m_output.items[0].type, TaskListType::eError);
    EXPECT_EQ(m_output.items[0].text.rfind("Cannot render into 'Empty': its framebuffer is incomplete", 0), 0u)
        << m_output.items[0].text;

    // A pass into it draws nothing, neither into it nor into the target bound before it.
    m_renderer.InitRender(c_size, c_size, m_framebuffer);
    m_renderer.Clear(0, 0, 1);
    m_renderer.InitRender(c_size, c_size, name);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), name);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, c_corners);
    glColor4f(1, 0, 0, 1);
    m_renderer.DrawTriangleStrips(4, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Drawing into an incomplete framebuffer raises a GL error. Emptying the queue here keeps that
    // error from being blamed on a later call.
    OGLUtils::PrintGLErrors("test");
    // Bound directly and not through InitRender, which would clear the target to blue again and
    // wipe out any red that had strayed into it.
    m_table.glBindFramebufferEXT(GL_FRAMEBUFFER, m_framebuffer);
    EXPECT_EQ(CountRed(Pixels()), 0);
    EXPECT_EQ(At(Pixels(), 4, 4), (CPixel{0, 0, 255, 255}));

    m_renderer.DestroyFBO(name);
    // DestroyFBO has set name to -1, so this asks about the default framebuffer.
    EXPECT_TRUE(m_renderer.IsFramebufferUsable(name));
}

TEST_F(GLRenderer, LineBatchRestoresTheStateItChanges)
{
    SLineVertex lines[2] = {{{-1, 0, 0}, {255, 0, 0, 255}}, {{1, 0, 0}, {255, 0, 0, 255}}};
    const MOXTMat4 identity;
    // These differ from GL's initial state, which has the depth test off, depth writes on and a
    // line width of 1. A batch that reset the state to defaults, not to what it found, would fail
    // here.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glLineWidth(3.0f);
    m_renderer.DrawLineBatch(lines, 2, identity, identity, identity, 1.0f, 1.0f, false, false);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    // A horizontal line across the target gives about 32 pixels. It lies at y = 0, on the border
    // between two pixel rows, so up to two full rows are accepted.
    const int drawn = CountRed(Pixels());
    EXPECT_GE(drawn, c_size - 2);
    EXPECT_LE(drawn, 2 * c_size);

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    m_renderer.DrawLineBatch(lines, 2, identity, identity, identity, 0.5f, 1.0f, true, true);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
}

TEST_F(GLRenderer, ScreenQuadPutsTheTexturesTopRowAtY)
{
    QTemporaryDir dir;
    QImage image(1, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255)); // top row
    image.setPixel(0, 1, qRgba(0, 0, 255, 255));
    const QString path = dir.path() + "/quad.png";
    ASSERT_TRUE(image.save(path));
    CTexture* texture = m_textures.LoadTexture(path.toUtf8().constData(), 0, 0, 3, false, 0, 0, 0, false);
    glBindTexture(GL_TEXTURE_2D, static_cast<COGLTexture*>(texture)->GetHandle());
    // Without nearest filtering the two texels would blend into each other and the exact colours
    // below would not hold. GL_REPLACE likewise keeps the current vertex colour out of the result.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    // Framebuffer y grows upwards, so the quad's y is the bottom of the target.
    MOXTMat4 ortho;
    // Maps 0..32 to -1..1 on both axes: x = 16 becomes 16 * 2 / 32 - 1 = 0. Elements 12 and 13 are
    // the translation of a column-major matrix.
    ortho.f[0] = 2.0f / c_size;
    ortho.f[5] = 2.0f / c_size;
    ortho.f[12] = -1.0f;
    ortho.f[13] = -1.0f;
    m_renderer.DrawScreenAlignedQuad(texture, 0, 0, c_size, c_size, MOXTMat4(), ortho);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(At(pixels, 3, 2), (CPixel{255, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 3, c_size - 3), (CPixel{0, 0, 255, 255}));

    m_renderer.Clear(0, 0, 0);
    // Without a texture the quad comes out white. It is half as wide as the target, so x = 3 lies
    // inside it and x = 29 still shows the clear colour.
    m_renderer.DrawScreenAlignedQuad(nullptr, 0, 0, c_size / 2, c_size, MOXTMat4(), ortho);
    EXPECT_EQ(At(Pixels(), 3, 3), (CPixel{255, 255, 255, 255}));
    EXPECT_EQ(At(Pixels(), c_size - 3, 3), (CPixel{0, 0, 0, 255}));
}

TEST_F(GLRenderer, BoundingBoxAndGizmo)
{
    MOXTVec3 corners[8];
    // Bits 0, 1 and 2 of i choose the sign of x, y and z. For i = 5 the corner is (0.5, -0.5,
    // 0.5).
    for (int i = 0; i < 8; ++i)
        corners[i] = MOXTVec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    SMatrixData data;
    m_renderer.DrawBoundingBox(corners, data);
    const std::vector<uint8_t> box = Pixels();
    EXPECT_GT(CountRed(box), c_size);
    EXPECT_EQ(At(box, c_size / 2, c_size / 2), (CPixel{0, 0, 0, 255})) << "only the edges are drawn";

    m_renderer.Clear(0, 0, 0);
    CMOXTModelKIV gizmo;
    ASSERT_EQ(gizmo.ReadFromFile("__light_direction.kiv"), 0);
    MOXTMat4 projection;
    // Scales depth by -0.1, so geometry with z between -10 and 10 stays inside the clip volume.
    projection.f[10] = -0.1f;
    m_renderer.DrawInfoObject(&gizmo, MOXTMat4(), MOXTMat4(), projection, 0.5f,
                              [](int part) { return part == 0 ? MOXTVec4(1, 1, 0, 1) : MOXTVec4(0, 1, 1, 1); },
                              false);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    const std::vector<uint8_t> drawn = Pixels();
    int lit = 0;
    for (size_t i = 0; i < drawn.size(); i += 4)
        lit += drawn[i] + drawn[i + 1] + drawn[i + 2] > 0 ? 1 : 0;
    EXPECT_GT(lit, 0);
    gizmo.Destroy();
}

TEST_F(GLRenderer, GLUtilsEmptyTheErrorQueueAndSetSeparateBlending)
{
    // Both calls pass values GL rejects, so there is an error waiting when PrintGLErrors runs. It
    // has to read until GL reports none.
    glEnable(0x1234);
    glBindTexture(0x4321, 0);
    OGLUtils::PrintGLErrors("test");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The four factors differ from one another, so exchanging any two of them on the way to GL
    // would fail a check.
    OGLUtils::glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ZERO);
    OGLUtils::glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
    EXPECT_EQ(Integer(GL_BLEND_EQUATION_ALPHA), GL_MAX);
    OGLUtils::glBlendColor(0.25f, 0.5f, 0.75f, 1.0f);
    GLfloat colour[4] = {};
    glGetFloatv(GL_BLEND_COLOR, colour);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));
}
