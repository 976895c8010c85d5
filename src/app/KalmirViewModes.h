#pragma once

/** What a drag in the scene view does. */
enum EMouseMoveMode : int
{
    eMouseSelect = 0,
    eMouseRotate = 1,
    eMousePan = 2,
    eMouseZoom = 3,
};

/** A persisted view number that nothing else interprets. */
enum EViewMode : int
{
    eViewDefault = 0,
};
