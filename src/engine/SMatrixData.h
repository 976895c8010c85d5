#pragma once

#include "toolkit/MOXTVector.h"

#include <cstdint>

struct SCamera;
struct SMouseData;

/** The per-draw record the render-pass manager fills for one pass and hands to every effect
 *  operation and to the renderer's drawing helpers. */
struct SMatrixData
{
    MOXTMat4 world;
    MOXTMat4 view;
    MOXTMat4 projection;
    /** world followed by view. */
    MOXTMat4 worldView;
    uint32_t objectIndex = 0;
    /** The pass's camera; null for a post-process pass. */
    SCamera* camera = nullptr;
    int viewportWidth = 0;
    int viewportHeight = 0;
    /** Milliseconds since the program started, when the pass began. */
    uint64_t time = 0;
    /** The time of the previously drawn pass; 0 before the first. */
    uint64_t previousTime = 0;
    SMouseData* mouse = nullptr;
    float randomNumber = 0.0f;
};
