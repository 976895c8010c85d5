#pragma once

#include "toolkit/MOXTString.h"

#include <cstdint>

struct SMOXTContext;

/** Texture flag: six faces, bound to the cube-map target. */
const uint32_t c_uiTextureCubeMap = 0x1000;
/** Texture flag: a file texture whose file holds levels below the top one, all uploaded. */
const uint32_t c_uiTextureMipLevels = 0x100;

/**
 * One texture the engine draws with: an image file named by an effect or material, or a
 * render target declared by a JEX file. Textures are made by CTextureManager, which shares them
 * by file name and filters (render targets also by size and flags). The GUI thread only, with
 * the view's GL context current.
 */
class CTexture
{
public:
    /**
     * For a file texture (renderTexture false) the file must exist, or its file name (the part
     * after the last '/' or '\') must name a built-in file of the memory-file registry, which
     * is then read instead: otherwise throws std::runtime_error
     * "Cannot open texture file '<name>'. Check file exists.".
     * The filter values only form part of the sharing key.
     */
    CTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
             SMOXTContext* context, bool renderTexture, uint32_t width, uint32_t height, uint32_t flags,
             bool viewportSize);
    virtual ~CTexture();

    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    /** Redefines a render target's storage at the new size. */
    virtual void Resize(uint32_t width, uint32_t height) = 0;

    /** A new GL texture with the constructor's arguments; owned by the caller. Throws
     *  std::runtime_error when the texture cannot be made. */
    static CTexture* Factory(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
                             SMOXTContext* context, bool renderTexture, uint32_t width, uint32_t height,
                             uint32_t flags, bool viewportSize);

    /** The path of a file texture, the target NAME of a render target. */
    CMOXTString GetFilename() const { return m_fileName; }
    bool IsRenderTexture() const { return m_renderTexture; }
    /** c_uiTextureCubeMap for a cube map, c_uiTextureMipLevels for a file texture with levels
     *  below the top one; a render target's low byte is its legacy pixel code. */
    uint32_t GetFlags() const { return m_flags; }
    uint64_t GetTimeStamp() const { return m_timeStamp; }
    bool Used() const { return m_used; }
    /** Holds content: always for a file texture, after its first pass for a render target. */
    bool Written() const { return m_written; }
    uint32_t GetMin() const { return m_minFilter; }
    uint32_t GetMag() const { return m_magFilter; }
    uint32_t GetMip() const { return m_mipFilter; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    /** A render target that follows the viewport's size. */
    bool UsingViewportSize() const { return m_viewportSize; }
    SMOXTContext* GetContext() const { return m_context; }

    void FlagUsed() { m_used = true; }
    /** Also clears a render target's written flag. */
    void FlagUnused();
    void SetWrittenFlag() { m_written = true; }

    /** A file texture whose file's modification time differs from the one at load, or can no
     *  longer be read. Always false for a render target and a built-in file. */
    bool TimeStampOld() const;

protected:
    CMOXTString m_fileName;
    /** Where a file texture's bytes are read: the file name, or the built-in file's registered
     *  name. */
    CMOXTString m_source;
    bool m_builtIn = false;
    bool m_renderTexture;
    uint32_t m_flags;
    uint64_t m_timeStamp;
    bool m_used;
    bool m_written;
    SMOXTContext* m_context;
    uint32_t m_minFilter;
    uint32_t m_magFilter;
    uint32_t m_mipFilter;
    uint32_t m_width;
    uint32_t m_height;
    bool m_viewportSize;
};
