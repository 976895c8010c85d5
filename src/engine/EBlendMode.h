#pragma once

/// Blend mode of a material, kept beside the KIV file.
enum EBlendMode : int
{
    eBlendModeDisabled = 0,
    eBlendModeTranslucent = 1,
    eBlendModeAdditive = 2,
    eBlendModeModulate = 3,
    eBlendModeCustom = 4,
};
