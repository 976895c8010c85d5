// A frame of the render-pass manager over a scene of about a million triangles, beside a bare
// loop that draws the same vertices and indices from vertex buffers with the program the
// manager draws the mesh with (its shader, its uniform values and texture bindings as the
// manager's frame left them) and nothing else. Both finish the GL every frame, so the times
// include Mesa's rasterisation and shading; the manager's run reports its ratio to the bare
// loop's, in process CPU time and in wall time.
#include "support/TestGLContext.h"
#include "support/scene_fixture.h"

#include "engine/COGLShaderEffect.h"
#include "engine/CRenderPassManager.h"
#include "engine/CScene.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace scenefixture;

namespace
{

const int c_size = 512;
// 708 x 708 quads: 1,002,528 triangles.
const uint32_t c_quads = 708;

// CPU time summed over all threads of the process, so rasteriser threads inside it are counted and
// the figure can exceed the elapsed time.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Elapsed time from a clock that does not jump when the system time is set.
double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One grid mesh in the z = 0 plane, positions and normals from the C allocator as the reader
// leaves them.
void MakeGrid(SKIVMesh& mesh)
{
    // 708 quads need 709 vertices along each side, 502,681 in all; neighbouring quads share
    // theirs.
    const uint32_t side = c_quads + 1;
    const uint32_t vertices = side * side;
    auto* positions = static_cast<float*>(std::malloc(vertices * 3 * sizeof(float)));
    auto* normals = static_cast<float*>(std::malloc(vertices * 3 * sizeof(float)));
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
        {
            float* p = positions + 3 * (y * side + x);
            // Maps column 0 to -100, 354 to 0 and 708 to 100, so the grid is centred on the
            // origin.
            p[0] = -100.0f + 200.0f * static_cast<float>(x) / c_quads;
            p[1] = -100.0f + 200.0f * static_cast<float>(y) / c_quads;
            p[2] = 0.0f;
            float* n = normals + 3 * (y * side + x);
            n[0] = 0.0f;
            n[1] = 0.0f;
            n[2] = 1.0f;
        }
    auto* indices =
        static_cast<uint32_t*>(std::malloc(static_cast<size_t>(c_quads) * c_quads * 6 * sizeof(uint32_t)));
    uint32_t* i = indices;
    for (uint32_t y = 0; y < c_quads; ++y)
        for (uint32_t x = 0; x < c_quads; ++x)
        {
            // `a` is the quad's lower left vertex and a + side the one above it. The first quad
            // gives 0, 1, 709 and 1, 710, 709: both triangles run counter-clockwise seen from +z,
            // the side the normals point to and the camera stands on.
            const uint32_t a = y * side + x;
            const uint32_t quad[6] = {a, a + 1, a + side, a + 1, a + side + 1, a + side};
            for (uint32_t k : quad)
                *i++ = k;
        }
    // The arrays the mesh came with are released before their pointers are overwritten. The new
    // ones are handed over to the mesh and must not be freed here.
    std::free(mesh.vertex.data);
    std::free(mesh.faces.data);
    mesh.numVertices = vertices;
    mesh.numFaces = c_quads * c_quads * 2;
    // Three floats per vertex, 12 bytes apart; the faces below are single 4-byte indices. The bare
    // loop relies on this tight packing when it uploads the arrays.
    mesh.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, positions};
    mesh.normals = CKIVData{EMOXTDataTypeFloat, 3, 12, normals};
    mesh.faces = CKIVData{EMOXTDataTypeUnsignedInt, 1, 4, indices};
}

// The scene, the manager and the "window" (a framebuffer of the bench's own), made once.
struct SWorld
{
    // Members are destroyed in reverse order, so the context declared first outlives the manager
    // and the scene, and the manager goes before the scene whose pointer it was given.
    CTestGLContext gl;
    FakeHost host;
    TempDir dir;
    std::unique_ptr<CScene> scene;
    std::unique_ptr<CRenderPassManager> manager;
    SCamera camera;
    GLuint screen = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    // Seconds per frame of the bare loop, left here for the manager's benchmark to divide by; zero
    // means that the loop has not been measured.
    double bareCpu = 0.0;
    double bareWall = 0.0;

    SWorld()
    {
        if (!gl.Failure().empty())
            throw std::runtime_error(gl.Failure() + " (run under xvfb-run)");
        // Set before the manager is created. With the grid, the axis helper and the light and
        // camera drawings off, the frame keeps to the mesh that the bare loop draws as well.
        host.settings->viewportWidth = c_size;
        host.settings->viewportHeight = c_size;
        host.settings->showGrid = false;
        host.settings->showAxisHelper = false;
        host.settings->drawLightsAndCameras = false;
        {
            // The record is needed just long enough to write the file; the scene is then loaded
            // from disk.
            SceneRecord record(1, 1, 0, 0, 0);
            MakeGrid(record.scene.meshes[0]);
            record.scene.nodes[0].materialIndex = 0;
            if (!record.Write(dir.File("grid.kiv")))
                throw std::runtime_error("cannot write the scene");
        }
        scene = std::make_unique<CScene>(dir.File("grid.kiv"));
        scene->Load();
        manager = std::make_unique<CRenderPassManager>(scene.get(), host);
        manager->NotifyViewportResized();
        // The grid lies 300 units in front of the camera, well between the near plane at 1 and the
        // far plane at 1000.
        camera.position = MOXTVec3(0, 0, 300);
        camera.up = MOXTVec3(0, 1, 0);
        camera.fov = camera.effectiveFov = 1.0f;
        camera.nearPlane = 1.0f;
        camera.farPlane = 1000.0f;

        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c_size, c_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffersEXT(1, &depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, c_size, c_size);
        // Both benchmarks draw into this framebuffer of c_size by c_size, with 8-bit colour and
        // 24-bit depth, so they fill the same kind of target.
        glGenFramebuffersEXT(1, &screen);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, screen);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }

    // Draws one complete frame into `screen`. The last render pass is pointed at that framebuffer
    // for the length of the call and set back to -1 afterwards.
    void ManagerFrame()
    {
        CRenderPass& pass = manager->GetRenderPasses().back();
        pass.SetCameraPtr(&camera);
        pass.m_width = c_size;
        pass.m_height = c_size;
        pass.m_framebuffer = static_cast<int>(screen);
        manager->DoAllRenders(c_size, c_size, &camera, SMouseData(), std::vector<bool>(1, false));
        pass.m_framebuffer = -1;
        // Waits until the GL has carried out the frame; otherwise the clocks could stop while
        // drawing is still queued.
        glFinish();
    }
};

// Built on the first call, by whichever benchmark runs first, and shared after that. Both
// benchmarks call it before reading their clocks, so the setup is in neither figure.
SWorld& World()
{
    static SWorld world;
    return world;
}

void BM_BareShaderLoop(benchmark::State& state)
{
    SWorld& w = World();
    // One frame of the manager first: the program then holds the uniform values the manager
    // draws with, and the textures the effect samples are bound.
    w.ManagerFrame();
    // Any other kind of effect leaves the program at 0 and both locations at -1, which ends the
    // benchmark below instead of comparing different shading.
    const auto* effect = dynamic_cast<const COGLShaderEffect*>(w.manager->GetEffectForObject(0));
    const GLuint program = effect ? effect->GetShaderProgram() : 0;
    const GLint position = program ? glGetAttribLocation(program, "inVertex") : -1;
    const GLint normal = program ? glGetAttribLocation(program, "inNormal") : -1;
    if (position < 0 || normal < 0)
    {
        state.SkipWithError("the mesh is not drawn with the expected shader");
        return;
    }
    const SKIVMesh& mesh = *w.scene->GetObjectMeshRaw(0);
    GLuint buffers[3] = {0, 0, 0};
    glGenBuffers(3, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, mesh.numVertices * 12, mesh.vertex.data, GL_STATIC_DRAW);
    // The pointer refers to the buffer bound to GL_ARRAY_BUFFER at this moment, with null meaning
    // offset 0. Each buffer must therefore be bound before its attribute is described, and the
    // next one may be bound after it.
    glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, mesh.numVertices * 12, mesh.normals.data, GL_STATIC_DRAW);
    glVertexAttribPointer(static_cast<GLuint>(normal), 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(normal));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    // Three 4-byte indices make 12 bytes per triangle, 12,030,336 bytes for this grid.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.numFaces) * 12, mesh.faces.data,
                 GL_STATIC_DRAW);
    // Uniform values are stored in the program object, so those set by the manager's frame still
    // apply.
    glUseProgram(program);
    glEnable(GL_DEPTH_TEST);
    // Read after the uploads, so the figures hold drawing alone.
    const double cpu0 = ProcessSeconds();
    const double wall0 = WallSeconds();
    for (auto _ : state)
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, w.screen);
        glViewport(0, 0, c_size, c_size);
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Takes an index count, not a triangle count: 1,002,528 * 3 = 3,007,584.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.numFaces * 3), GL_UNSIGNED_INT, nullptr);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glFinish();
    }
    // Average per frame: 2 s over the 100 iterations is stored as 0.02 and shown as 20 ms.
    w.bareCpu = (ProcessSeconds() - cpu0) / static_cast<double>(state.iterations());
    w.bareWall = (WallSeconds() - wall0) / static_cast<double>(state.iterations());
    // The context is shared with the manager, so the program, the attribute arrays and the buffer
    // bindings are reset before its next frame.
    glUseProgram(0);
    glDisableVertexAttribArray(static_cast<GLuint>(position));
    glDisableVertexAttribArray(static_cast<GLuint>(normal));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(3, buffers);
    state.counters["triangles"] = mesh.numFaces;
    state.counters["frame_cpu_ms"] = 1e3 * w.bareCpu;
    state.counters["frame_wall_ms"] = 1e3 * w.bareWall;
}
// Registered ahead of the manager's benchmark, which needs the averages stored by this one.
BENCHMARK(BM_BareShaderLoop)->Iterations(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_RenderPassManagerFrame(benchmark::State& state)
{
    SWorld& w = World();
    // One frame outside the clocks takes the work done only on a first draw; the bare loop also
    // starts after such a frame.
    w.ManagerFrame();
    const double cpu0 = ProcessSeconds();
    const double wall0 = WallSeconds();
    for (auto _ : state)
        w.ManagerFrame();
    const double cpu = (ProcessSeconds() - cpu0) / static_cast<double>(state.iterations());
    const double wall = (WallSeconds() - wall0) / static_cast<double>(state.iterations());
    state.counters["triangles"] = w.scene->GetObjectMeshRaw(0)->numFaces;
    state.counters["frame_cpu_ms"] = 1e3 * cpu;
    state.counters["frame_wall_ms"] = 1e3 * wall;
    // Without a measured bare loop, for instance when a filter leaves it out, the ratios are
    // omitted, which also avoids dividing by zero.
    if (w.bareCpu > 0.0)
    {
        // 12 ms against 10 ms gives 1.2, that is, 20 percent on top of the bare drawing.
        state.counters["cpu_ratio_to_bare"] = cpu / w.bareCpu;
        state.counters["wall_ratio_to_bare"] = wall / w.bareWall;
    }
}
// The same fixed count of frames as the bare loop, so both averages rest on 100 frames.
BENCHMARK(BM_RenderPassManagerFrame)->Iterations(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
