#pragma once

#include "toolkit/MOXTStringHash.h"

#include <cstdint>

/** Filter names in index order: "NEAREST", "LINEAR", "CUBIC", "NONE". */
extern const char* const c_ppszFilters[4];
/** Wrap names in index order: "CLAMP", "REPEAT". */
extern const char* const c_ppszWraps[2];
extern const char* const c_pszNearest;
extern const char* const c_pszLinear;
extern const char* const c_pszCubic;
extern const char* const c_pszNone;
extern const char* const c_pszClamp;
extern const char* const c_pszRepeat;
/** The view name that means the scene's current view. */
extern const char* const c_pszCurrentView;

/** Surface flag bits: colour or depth kind, with a legacy pixel-type code in the low bits. */
enum EMOXTJEXSurfaceFlags : uint32_t
{
    eMOXTJEXSurface_Colour = 0x40000000u,
    eMOXTJEXSurface_Depth = 0x80000000u,
    eMOXTJEXSurface_Default = 0x40000012u
};

/** One texture ([TEXTURES] entry or [TEXTURE]) or render target ([TARGET]). */
struct SMOXTJEXParserTexture
{
    SMOXTJEXParserTexture();

    CMOXTStringHash name;
    /** PATH (or FILE); the name itself for camera textures and render targets. */
    CMOXTStringHash fileName;
    bool renderToTexture;
    /** Indices into c_ppszFilters. */
    uint32_t minFilter, magFilter, mipFilter;
    /** Indices into c_ppszWraps. */
    uint32_t wrapS, wrapT, wrapR;
    /** Pixels; CMOXTJEXParser::VIEWPORT_SIZE stands for the viewport's size. */
    uint32_t width, height;
    uint32_t surfaceFlags;
};
