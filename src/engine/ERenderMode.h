#pragma once

/** How the scene view draws: with effects, as wireframe, without effects or as overdraw. */
enum ERenderMode : int
{
    eRenderEffects = 0,
    eRenderWireframe = 1,
    eRenderWireframeNoEffects = 2,
    eRenderNoEffects = 3,
    eRenderDepthComplexity = 4,
};
