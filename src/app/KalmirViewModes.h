#pragma once

#include "engine/EMouseMoveMode.h"

/** A persisted view number that nothing else interprets. */
enum EViewMode : int
{
    eViewDefault = 0,
};
