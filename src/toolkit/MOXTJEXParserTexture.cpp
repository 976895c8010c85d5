/*
 * Defines the filter and wrap name lists, whose positions are the values texture records store,
 * and the record's defaults.
 */
#include "toolkit/MOXTJEXParserTexture.h"

const char* const c_pszNearest = "NEAREST";
const char* const c_pszLinear = "LINEAR";
const char* const c_pszCubic = "CUBIC";
const char* const c_pszNone = "NONE";
const char* const c_pszClamp = "CLAMP";
const char* const c_pszRepeat = "REPEAT";
const char* const c_pszCurrentView = "JEX_CURRENTVIEW";
const char* const c_ppszFilters[4] = {"NEAREST", "LINEAR", "CUBIC", "NONE"};
const char* const c_ppszWraps[2] = {"CLAMP", "REPEAT"};

// Index 1 gives LINEAR for minFilter and magFilter and REPEAT for the wraps; 3 gives NONE for
// mipFilter.
SMOXTJEXParserTexture::SMOXTJEXParserTexture()
    : renderToTexture(false), minFilter(1), magFilter(1), mipFilter(3), wrapS(1), wrapT(1), wrapR(1),
      width(0xAAAA), height(0xAAAA), surfaceFlags(eMOXTJEXSurface_Default)
{
}
