#pragma once

#include "engine/SCamera.h"
#include "engine/SMatrixData.h"
#include "engine/SMouseData.h"

class CMOXTJEXParser;
class CMOXTJEXEffect;

/** One compiled form of an effect text: the parse, the effect bound to GL and the per-draw
 *  data last drawn with it. Loaded when both pointers are set; the owner deletes them. */
struct CJEXEffect
{
    CMOXTJEXParser* parser = nullptr;
    CMOXTJEXEffect* effect = nullptr;

    bool IsLoaded() const { return parser && effect; }

    /** Keeps a draw's record for describing the uniforms later. The mouse state and camera it
     *  points at belong to the draw (the camera to a render pass that a reload replaces), so
     *  they are kept as copies. */
    void KeepDrawData(const SMatrixData& drawn)
    {
        m_data = drawn;
        m_data.mouse = nullptr;
        m_data.camera = nullptr;
        m_hasMouse = drawn.mouse != nullptr;
        m_mouse = m_hasMouse ? *drawn.mouse : SMouseData();
        m_hasCamera = drawn.camera != nullptr;
        m_camera = m_hasCamera ? *drawn.camera : SCamera();
    }
    /** The kept record, its pointers on this form's copies: valid while the form lives and
     *  until the next KeepDrawData. */
    SMatrixData KeptDrawData()
    {
        SMatrixData data = m_data;
        data.mouse = m_hasMouse ? &m_mouse : nullptr;
        data.camera = m_hasCamera ? &m_camera : nullptr;
        return data;
    }

private:
    SMatrixData m_data;
    SMouseData m_mouse;
    SCamera m_camera;
    bool m_hasMouse = false;
    bool m_hasCamera = false;
};
