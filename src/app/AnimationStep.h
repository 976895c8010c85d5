#pragma once

#include <cstdint>

/** Playback directions of the animation-mode combo box. */
enum EAnimationMode : int32_t
{
    eAnimationForward = 0,
    eAnimationReverse = 1,
    eAnimationPingPong = 2,
};

/** Where one playback step goes: the frame to show and the ping-pong direction after it. */
struct SAnimationStep
{
    float frame = 0.0f;
    /** 0 toward the last frame, 1 toward frame 0. */
    int32_t direction = 0;
};

/**
 * The frame after current, step frames on in mode (an EAnimationMode; any other gives
 * frame 0) in a scene of frames frames. Ping-pong turns at the last frame and at frame 0,
 * taking the step from there; the other modes leave wrapping to the scene.
 */
SAnimationStep NextAnimationFrame(int32_t mode, int32_t direction, float current, float frames, float step);

/** The frame number shown for a frame: truncated toward zero, within the range of int. */
int AnimationFrameNumber(float frame);
