#pragma once

class CMOXTStringHash;

/// Loads the GL texture of one texture file an effect samples.
class MOXTJEXEffectDelegate
{
public:
    virtual ~MOXTJEXEffectDelegate() = default;

    /// Writes the GL texture object to `handle` and its flags (0x1000: cube map) to
    /// `flags`; returns 0 on success, non-zero on failure.
    virtual unsigned LoadEffectTexture(const CMOXTStringHash& fileName, unsigned& handle,
                                       unsigned& flags) = 0;
};
