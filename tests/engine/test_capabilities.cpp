/*
 * Checks the capabilities object used without a GL context, which claims unlimited resources, and
 * the reading of a renderer version from GL's version text.
 */
#include "engine/C3DCapabilities.h"
#include "engine/COGLCapabilities.h"

#include <gtest/gtest.h>

#include <memory>

TEST(Capabilities, NullObject)
{
    std::unique_ptr<C3DCapabilities> caps(C3DCapabilities::Null());
    ASSERT_NE(dynamic_cast<CNull3DCapabilities*>(caps.get()), nullptr);
    EXPECT_TRUE(caps->CanRenderShaders());
    // Each limit is the largest 32-bit signed int, so a comparison of a need against a limit
    // always passes.
    for (int limit : {caps->MaxTextureSize(), caps->MaxVertexAttribs(), caps->MaxVertexUniformComponents(),
                      caps->MaxFragmentUniformComponents(), caps->MaxVaryingComponents(),
                      caps->MaxVertexTextureImageUnits(), caps->MaxTextureImageUnits()})
        EXPECT_EQ(limit, 2147483647);
    EXPECT_FALSE(caps->CanMultisample());
    EXPECT_EQ(caps->GetRendererVersion(), 0.0f);
}

TEST(Capabilities, RendererVersionFromTheVersionText)
{
    EXPECT_FLOAT_EQ(COGLCapabilities::VersionFromString("2.1 Mesa 22.3.6"), 2.1f);
    EXPECT_FLOAT_EQ(COGLCapabilities::VersionFromString("3.3 (Compatibility Profile) Mesa 22.3.6"), 3.3f);
    EXPECT_FLOAT_EQ(COGLCapabilities::VersionFromString("4.5"), 4.5f);
    // Only a number at the very start counts: text that begins with letters gives 0 even though
    // 3.2 follows, and so does a null pointer.
    EXPECT_EQ(COGLCapabilities::VersionFromString("OpenGL ES 3.2"), 0.0f);
    EXPECT_EQ(COGLCapabilities::VersionFromString(nullptr), 0.0f);
}
