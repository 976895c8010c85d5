#pragma once

#include <cstdint>

/** The scene view's mouse state, handed to every frame for the mouse semantics. */
struct SMouseData
{
    bool leftDown = false;
    bool middleDown = false;
    bool rightDown = false;
    /** Widget coordinates of the last move. */
    int x = 0;
    int y = 0;
    /** Milliseconds since the program started when the button went down; 0 while it is up. */
    uint64_t leftDownTime = 0;
    uint64_t middleDownTime = 0;
    uint64_t rightDownTime = 0;
};
