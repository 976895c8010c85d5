#pragma once

/** What a left-button drag in the scene view does. */
enum EMouseMoveMode : int
{
    eMouseSelect = 0,
    eMouseRotate = 1,
    eMousePan = 2,
    eMouseZoom = 3,
};
