#pragma once

#include "engine/SMatrixData.h"

class CMOXTJEXEffect;
class CMOXTJEXParser;

/** One compiled form of an effect text: the parse, the effect bound to GL and the per-draw
 *  data last drawn with it. Loaded when both pointers are set; the owner deletes them. */
struct CJEXEffect
{
    CMOXTJEXParser* parser = nullptr;
    CMOXTJEXEffect* effect = nullptr;
    SMatrixData data;

    bool IsLoaded() const { return parser && effect; }
};
