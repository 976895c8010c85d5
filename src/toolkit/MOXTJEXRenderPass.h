#pragma once

#include "toolkit/MOXTString.h"

#include <cstdint>

struct SMOXTJEXParserEffect;
struct SMOXTJEXParserTexture;

/** Kinds of render pass. */
enum EMOXTJEXRenderPassType : uint32_t
{
    eMOXTJEXRenderPass_None = 0,
    eMOXTJEXRenderPass_Camera = 1,
    eMOXTJEXRenderPass_PostProcess = 2
};

/** What a pass is rendered from. */
enum EMOXTJEXViewType : uint32_t
{
    eMOXTJEXView_Current = 0,
    eMOXTJEXView_Camera = 1,
    eMOXTJEXView_None = 2
};

/** One render pass: a camera texture or a render target. The pointers are not owned. */
struct SMOXTJEXRenderPass
{
    SMOXTJEXRenderPass()
        : renderPassType(eMOXTJEXRenderPass_None), viewType(eMOXTJEXView_None), surfaceFlags(0),
          effect(nullptr), texture(nullptr)
    {
    }

    uint32_t renderPassType;
    uint32_t viewType;
    uint32_t surfaceFlags;
    /** The effect that draws into this pass, linked when the parse completes; null otherwise. */
    SMOXTJEXParserEffect* effect;
    /** The texture record this pass renders. */
    SMOXTJEXParserTexture* texture;
    /** VIEW or CAMERA value of a named camera. */
    CMOXTString cameraName;
    /** NAME of the texture or target. */
    CMOXTString textureName;
};
