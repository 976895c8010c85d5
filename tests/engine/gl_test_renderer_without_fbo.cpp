// Mesa reads its extension override once per process, before the first context; this file
// is its own test program so the override touches no other test.
#include "support/GLToolkitFixture.h"
#include "support/RecordingOutput.h"

#include "engine/CKalmirText.h"
#include "engine/COGLRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const int c_override = setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_framebuffer_object", 1);
} // namespace

TEST(GLRendererWithoutFBO, MissingExtensionIsReportedAndRenderingGoesOn)
{
    ASSERT_EQ(c_override, 0);
    CTestGLContext gl;
    ASSERT_EQ(gl.Failure(), "");
    ASSERT_FALSE(CMOXTglExt::IsGLExtensionSupported("GL_EXT_framebuffer_object"));
    CRecordingOutput output;
    COGLRenderer renderer(nullptr, nullptr, &output);
    EXPECT_NE(renderer.APIInit(false, nullptr), nullptr);
    ASSERT_EQ(output.items.size(), 1u);
    EXPECT_EQ(output.items[0].text, "Failed to load required extension 'GL_EXT_framebuffer_object'");
    EXPECT_EQ(output.items[0].text, CKalmirText::Text(CKalmirText::eMissingFramebufferObject).c_str());
    EXPECT_EQ(output.items[0].type, TaskListType::eError);
    renderer.InitRender(16, 16, -1);
    renderer.Clear(0, 0, 0);
}
