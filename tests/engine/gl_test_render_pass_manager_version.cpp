#include "support/GLToolkitFixture.h"
#include "support/scene_fixture.h"

#include "engine/CRenderPassManager.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace scenefixture;

namespace
{

// Mesa reports the version it is told to, but reads the override once per process: each case
// runs in a process of its own.
struct SVersionCase
{
    const char* glVersion;
    EAPIType api;
    bool builds;
};

class GLRenderPassManagerVersion : public testing::TestWithParam<SVersionCase>
{
};

/** What differs from the case's expectation; empty when nothing does. */
std::string Check(const SVersionCase& c)
{
    setenv("MESA_GL_VERSION_OVERRIDE", c.glVersion, 1);
    CTestGLContext gl;
    if (!gl.Failure().empty())
        return gl.Failure();
    FakeHost host;
    host.settings->api = c.api;
    CScene scene("__sphere.kiv");
    scene.Load();
    const std::string error = ErrorOf([&] { CRenderPassManager manager(&scene, host); });
    if (c.builds)
        return error;
    if (error != "The OpenGL version required for OpenGL:ES 3.0 support is too low.\nRequired: OpenGL 3.3\n"
                 "Found: OpenGL 3.2")
        return "message: " + error;
    if (host.output.rows.empty() ||
        host.output.rows.back() != std::make_pair(std::string("Fatal error with renderer."), 0))
        return "no task-list error";
    return "";
}

TEST_P(GLRenderPassManagerVersion, OpenGLES3NeedsOpenGL33)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SVersionCase c = GetParam();
    EXPECT_EXIT(
        {
            const std::string failure = Check(c);
            std::fprintf(stderr, "result: %s.", failure.empty() ? "as expected" : failure.c_str());
            std::exit(failure.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "result: as expected\\.");
}

INSTANTIATE_TEST_SUITE_P(Versions, GLRenderPassManagerVersion,
                         testing::Values(SVersionCase{"3.2COMPAT", OGLES3, false},
                                         SVersionCase{"3.3COMPAT", OGLES3, true},
                                         // Only the OGLES3 API type asks for a version.
                                         SVersionCase{"3.2COMPAT", OGLES2, true}));

} // namespace
