#pragma once

#include "engine/CTexture.h"

/** A texture held by a GL texture object, which it deletes. */
class COGLTexture : public CTexture
{
public:
    /** A render target gets empty storage of its size and pixel code; a file texture is read
     *  and uploaded (LoadTextureFromFile). Throws std::runtime_error and leaves no GL texture
     *  behind when that fails. Ends with the texture bound to its target. */
    COGLTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
                SMOXTContext* context, bool renderTexture, uint32_t width, uint32_t height, uint32_t flags,
                bool viewportSize);
    ~COGLTexture() override;

    void Resize(uint32_t width, uint32_t height) override;

    uint32_t GetHandle() const { return m_handle; }

private:
    uint32_t m_handle;
};

/**
 * Reads a texture file into a new GL texture: "mox" files through the toolkit's MOX upload, and
 * "bmp", "gif", "tga", "pcx", "jpg" and "png" (suffixes compared case-sensitively) through
 * QImage. Sets the GL name, the file's time stamp, the size, and flags (c_uiTextureCubeMap for
 * a cube-map MOX file, c_uiTextureMipLevels for a MOX file with more than one level, which a
 * QImage upload never has; a QImage upload takes the uploaded header's flags). Throws
 * std::runtime_error naming the path on every failure ("Cannot open texture file '<path>': not a
 * regular file." for a folder, pipe or device, which is never waited on), leaving no GL texture behind. A
 * built-in file (path is its registered name) has no time stamp: 0.
 */
void LoadTextureFromFile(const CMOXTString& path, uint32_t& name, uint64_t& timeStamp, uint32_t& width,
                         uint32_t& height, uint32_t& flags, bool builtIn = false);

/**
 * (Re)defines level 0 of the GL texture name with no data: every face of a cube map
 * (c_uiTextureCubeMap in flags), otherwise the 2D image. The low byte of flags picks the
 * format: 0x10 RGBA 4444, 0x11 RGBA 5551, 0x13 RGB 565, 0x15 RGB 888, 0x16 luminance, else
 * RGBA 8888. GL errors of the definition are cleared; a failed bind is reported on stderr.
 */
void CreateTextureForRender(uint32_t name, uint32_t width, uint32_t height, uint32_t flags);

/** Generates one GL texture name into name (0 first). */
void GenerateTextureForRender(uint32_t& name);
