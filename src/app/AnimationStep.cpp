/*
 * Moves playback on by one step and turns a fractional frame into an int for display. Neither
 * function keeps state, so a ping-pong caller has to pass the returned direction back in with the
 * next step.
 */
#include "app/AnimationStep.h"

#include <cmath>
#include <limits>

SAnimationStep NextAnimationFrame(int32_t mode, int32_t direction, float current, float frames, float step)
{
    SAnimationStep next;
    next.direction = direction;
    switch (mode)
    {
    case eAnimationForward:
        next.frame = current + step;
        break;
    case eAnimationReverse:
        next.frame = current - step;
        break;
    case eAnimationPingPong:
        next.frame = direction == 0 ? current + step : direction == 1 ? current - step : 0.0f;
        break;
    default:
        next.frame = 0.0f;
        break;
    }
    if (mode != eAnimationPingPong)
        return next;

    const float last = frames - 1.0f;
    // With 10 frames and a step of 2, going up from 8 gives 10, which is past 9, so the next frame
    // is 7 with direction 1.
    if (next.frame >= last)
    {
        // The overshoot past the last frame is dropped: the step is taken back from it.
        next.direction = 1;
        next.frame = last - step;
    }
    else if (next.frame < 0.0f)
    {
        next.direction = 0;
        next.frame = step;
    }
    return next;
}

int AnimationFrameNumber(float frame)
{
    if (!std::isfinite(frame))
        return 0;
    const float t = std::trunc(frame);
    // With a 32-bit int the limit rounds up to 2147483648 as a float, so equality must be caught
    // here: casting that value would be undefined.
    if (t >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}
