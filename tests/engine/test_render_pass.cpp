/*
 * Exercises the render pass record through construction, comparison, copying and camera handling.
 * A pass is built either from null, which makes it the scene pass, or from a JEX pass that it
 * keeps as its source. Its camera is either owned or only referred to, and m_ownsCamera says
 * which; the copy and camera tests follow that flag through each operation. Effect and texture
 * pointers are made-up addresses that the tests only compare.
 */
#include "engine/CRenderPass.h"
#include "engine/SCamera.h"
#include "toolkit/MOXTJEXParserTexture.h"
#include "toolkit/MOXTJEXRenderPass.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// The pass points at the texture member beside it, so a copied SJEXPass would still refer to the
// original's texture. Build each one in place, and keep it alive as long as a CRenderPass uses it
// as source.
struct SJEXPass
{
    SJEXPass(const char* name, uint32_t width, uint32_t height, uint32_t surfaceFlags, uint32_t type = 1)
    {
        texture.width = width;
        texture.height = height;
        pass.texture = &texture;
        pass.textureName = name;
        pass.surfaceFlags = surfaceFlags;
        pass.renderPassType = type;
    }

    SMOXTJEXParserTexture texture;
    SMOXTJEXRenderPass pass;
};

SCamera Camera(float fov)
{
    SCamera c;
    c.number = 2;
    c.fov = fov;
    c.position = MOXTVec3(1, 2, 3);
    return c;
}

} // namespace

TEST(RenderPass, ScenePassAndJEXPass)
{
    const CRenderPass scene(nullptr);
    EXPECT_TRUE(scene.m_isScenePass);
    EXPECT_EQ(scene.m_type, 0);
    EXPECT_EQ(scene.m_width, 0u);
    EXPECT_EQ(scene.m_height, 0u);
    EXPECT_EQ(scene.m_pixelCode, 18u);
    EXPECT_EQ(scene.m_framebuffer, -1);
    EXPECT_EQ(scene.m_depthBuffer, 0u);
    EXPECT_EQ(scene.m_targetTexture, nullptr);
    EXPECT_EQ(scene.m_camera, nullptr);
    EXPECT_EQ(scene.m_source, nullptr);
    EXPECT_TRUE(scene.m_name.empty());

    SJEXPass jex("Glow", 0xAAAA, 256, 0x40000015, 2);
    const CRenderPass pass(&jex.pass);
    EXPECT_FALSE(pass.m_isScenePass);
    EXPECT_EQ(pass.m_type, 2);
    EXPECT_EQ(pass.m_width, 0xAAAAu);
    EXPECT_EQ(pass.m_height, 256u);
    // The pixel code is the low part of the surface flags: 0x40000015 yields 0x15, with the high
    // bit left out.
    EXPECT_EQ(pass.m_pixelCode, 0x15u);
    EXPECT_STREQ(pass.m_name.c_str(), "Glow");
    EXPECT_EQ(pass.m_source, &jex.pass);
}

TEST(RenderPass, SamePassComparesNameWrittenSizeAndPixelCode)
{
    SJEXPass jex("Glow", 128, 64, 0x40000012);
    const CRenderPass pass(&jex.pass);
    EXPECT_TRUE(pass.ArePassesTheSame(jex.pass));
    // Camera, type and effect play no part.
    SJEXPass otherType("Glow", 128, 64, 0x80000012, 2);
    // The flags 0x80000012 and 0x40000012 differ only in their high bits, so both give pixel code
    // 0x12 and still match.
    EXPECT_TRUE(pass.ArePassesTheSame(otherType.pass));
    EXPECT_FALSE(pass.ArePassesTheSame(SJEXPass("Glow", 256, 64, 0x40000012).pass));
    EXPECT_FALSE(pass.ArePassesTheSame(SJEXPass("Glow", 128, 32, 0x40000012).pass));
    EXPECT_FALSE(pass.ArePassesTheSame(SJEXPass("Glow", 128, 64, 0x40000013).pass));
    EXPECT_FALSE(pass.ArePassesTheSame(SJEXPass("glow", 128, 64, 0x40000012).pass));
}

TEST(RenderPass, CopiesOwnTheirOwnCamerasAndShareReferredOnes)
{
    SJEXPass jex("Target", 64, 64, 0x12);
    auto owner = std::make_unique<CRenderPass>(&jex.pass);
    owner->CreateCamera(Camera(0.5f));
    owner->m_framebuffer = 7;
    owner->m_depthBuffer = 9;
    owner->m_postProcessEffect = reinterpret_cast<CEffect*>(0x10);

    const CRenderPass copy(*owner);
    ASSERT_NE(copy.m_camera, nullptr);
    EXPECT_NE(copy.m_camera, owner->m_camera);
    EXPECT_TRUE(copy.m_ownsCamera);
    EXPECT_EQ(copy.m_postProcessEffect, nullptr) << "the post-process effect is not taken over";
    EXPECT_EQ(copy.m_framebuffer, 7);
    EXPECT_EQ(copy.m_depthBuffer, 9u);
    EXPECT_EQ(copy.m_source, &jex.pass);
    // Destroying the original first shows that the copy's camera does not depend on it.
    owner.reset();
    EXPECT_EQ(copy.m_camera->fov, 0.5f);
    EXPECT_EQ(copy.m_camera->number, 2);

    SCamera view = Camera(1.0f);
    CRenderPass referring(nullptr);
    referring.SetCameraPtr(&view);
    CRenderPass assigned(&jex.pass);
    assigned.CreateCamera(Camera(2.0f));
    assigned.m_postProcessEffect = reinterpret_cast<CEffect*>(0x20);
    assigned = referring;
    EXPECT_EQ(assigned.m_camera, &view);
    EXPECT_FALSE(assigned.m_ownsCamera);
    EXPECT_TRUE(assigned.m_isScenePass);
    // Assignment replaces the camera and its ownership but leaves the target's own effect pointer,
    // here 0x20, in place.
    EXPECT_EQ(assigned.m_postProcessEffect, reinterpret_cast<CEffect*>(0x20));

    // A list that grows copies its records; every copy keeps a camera of its own.
    std::vector<CRenderPass> list;
    for (int i = 0; i < 20; ++i)
    {
        list.emplace_back(&jex.pass);
        list.back().CreateCamera(Camera(static_cast<float>(i)));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(list[i].m_camera->fov, static_cast<float>(i));
    // Self-assignment must not release the owned camera before reading from it.
    list[3] = list[3];
    EXPECT_EQ(list[3].m_camera->fov, 3.0f);
}

TEST(RenderPass, CameraOperations)
{
    CRenderPass pass(nullptr);
    pass.CreateCamera(Camera(0.25f));
    SCamera* own = pass.m_camera;
    pass.SetCameraPtr(own);
    EXPECT_TRUE(pass.m_ownsCamera) << "handing back its own camera changes nothing";
    // The argument is the very camera being replaced, so its values have to be taken before the
    // old one is released.
    pass.CreateCamera(*pass.m_camera);
    EXPECT_EQ(pass.m_camera->fov, 0.25f);
    pass.SetCameraPtr(nullptr);
    EXPECT_EQ(pass.m_camera, nullptr);
    EXPECT_FALSE(pass.m_ownsCamera);

    SCamera view = Camera(1.0f);
    pass.SetCameraPtr(&view);
    // Writing through a referred camera would change the view, so the pass first gets an owned
    // copy; position.y stays 2 from the view.
    pass.SetSphMapCam(MOXTVec3(4, 5, 6), 180.0f);
    ASSERT_NE(pass.m_camera, &view);
    EXPECT_TRUE(pass.m_ownsCamera);
    EXPECT_EQ(pass.m_camera->target.x, 4.0f);
    EXPECT_EQ(pass.m_camera->target.z, 6.0f);
    EXPECT_EQ(pass.m_camera->fov, 180.0f);
    EXPECT_EQ(pass.m_camera->position.y, 2.0f);
    EXPECT_EQ(view.fov, 1.0f) << "the view's camera is left alone";
    pass.DestroyCamera();
    EXPECT_EQ(pass.m_camera, nullptr);

    pass.m_framebuffer = 5;
    pass.m_targetTexture = reinterpret_cast<CTexture*>(0x30);
    pass.DestroyTexture();
    // Only the framebuffer number is reset, to -1; the target texture pointer survives.
    EXPECT_EQ(pass.m_framebuffer, -1);
    EXPECT_EQ(pass.m_targetTexture, reinterpret_cast<CTexture*>(0x30));
}
