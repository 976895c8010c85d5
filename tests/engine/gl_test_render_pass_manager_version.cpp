#include "support/GLToolkitFixture.h"
#include "support/RecordingOutput.h"
#include "support/scene_fixture.h"

#include "../support/DecimalCommaLocale.h"

#include "engine/CRenderPassManager.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace scenefixture;

namespace
{

// Mesa reports the version it is told to, but reads the override once per process: each case
// runs in a process of its own. A case with a language runs under that decimal-comma locale,
// where the driver's "3.3" and the message's version still have their point.
struct SVersionCase
{
    const char* glVersion;
    EAPIType api;
    bool builds;
    const char* language = nullptr;
};

class GLRenderPassManagerVersion : public testing::TestWithParam<SVersionCase>
{
protected:
    // Made once here; each case's own process finds them through the inherited LOCPATH.
    static void SetUpTestSuite()
    {
        for (const char* language : {"de_DE", "fr_FR"})
            s_locales = moxtest::DecimalCommaLocales::Use(language) && s_locales;
        std::setlocale(LC_ALL, "C");
    }
    static void TearDownTestSuite() { moxtest::DecimalCommaLocales::Drop(); }

    static inline bool s_locales = true;
};

/** A host whose task list keeps its rows in groups, as the window's does. */
class GroupedHost : public FakeHost
{
public:
    COutputController* GetOutputController() override { return &list; }
    CRecordingOutput list;
};

/** How many rows of the list say the renderer cannot start; -1 when one is not an error. */
int FatalRows(const CRecordingOutput& list)
{
    int n = 0;
    for (const CRecordingOutput::SItem& row : list.items)
        if (row.text == "Fatal error with renderer.")
            n = row.type == TaskListType::eError && n >= 0 ? n + 1 : -1;
    return n;
}

/** What differs from the case's expectation; empty when nothing does. The manager is built
 *  twice, as the view builds it again (Anti-Alias); one that could not start is built once
 *  more for GL ES 2, which any version serves. */
std::string Check(const SVersionCase& c)
{
    setenv("MESA_GL_VERSION_OVERRIDE", c.glVersion, 1);
    CTestGLContext gl;
    if (!gl.Failure().empty())
        return gl.Failure();
    // After the context, whose application object takes the locale of the environment.
    if (c.language && !moxtest::DecimalCommaLocales::Use(c.language))
        return std::string("no locale ") + c.language;
    GroupedHost host;
    host.settings->api = c.api;
    CScene scene("__sphere.kiv");
    scene.Load();
    const auto build = [&] { return ErrorOf([&] { CRenderPassManager manager(&scene, host); }); };
    for (int i = 0; i < 2; ++i)
    {
        const std::string error = build();
        if (c.builds && !error.empty())
            return error;
        if (!c.builds && error != "The OpenGL version required for OpenGL:ES 3.0 support is too low.\n"
                                  "Required: OpenGL 3.3\nFound: OpenGL 3.2")
            return "message: " + error;
        const int said = FatalRows(host.list);
        if (said != (c.builds ? 0 : 1))
            return "build " + std::to_string(i + 1) + ": " + std::to_string(said) + " fatal rows";
    }
    if (c.builds)
        return "";
    host.settings->api = OGLES2;
    const std::string error = build();
    if (!error.empty())
        return "GL ES 2: " + error;
    return FatalRows(host.list) == 0 ? "" : "the fatal row stays after a build that starts";
}

TEST_P(GLRenderPassManagerVersion, OpenGLES3NeedsOpenGL33)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SVersionCase c = GetParam();
    ASSERT_TRUE(s_locales) << "the decimal-comma locales cannot be had (package locales)";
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
                                         SVersionCase{"3.2COMPAT", OGLES2, true},
                                         SVersionCase{"3.3COMPAT", OGLES3, true, "de_DE"},
                                         SVersionCase{"3.2COMPAT", OGLES3, false, "de_DE"},
                                         SVersionCase{"3.3COMPAT", OGLES3, true, "fr_FR"}));

} // namespace
