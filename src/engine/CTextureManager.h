#pragma once

#include "engine/CTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class COutputController;
struct SMOXTContext;

/**
 * Owns every texture of one GL context and shares them: a file texture by its file name and
 * three filter values, a render target also by its size and flags. A file changed on disk is
 * loaded anew; the effect manager flags every texture unused before a reload and deletes the
 * ones no effect asked for afterwards. The GUI thread only, with the GL context current.
 */
class CTextureManager
{
public:
    /** output may be null (nothing is reported). Neither is owned. */
    CTextureManager(SMOXTContext* context, COutputController* output);
    ~CTextureManager();

    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    /** The first texture whose file name equals name exactly; null when none. */
    CTexture* Find(const CMOXTString& name) const;

    /** The first texture in load order matching the sharing key; null when none. */
    CTexture* FindTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
                          uint32_t width, uint32_t height, uint32_t flags) const;

    /**
     * The shared texture for the request, marked used; made (and reported as the file being
     * loaded) when none matches or the match's file changed since it was loaded. The stale one
     * stays until the next clean-up. Throws std::runtime_error "Filename empty." for an empty
     * name and lets the texture's own errors through, adding nothing.
     */
    CTexture* LoadTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
                          bool renderTexture, uint32_t width, uint32_t height, uint32_t flags, bool viewportSize);

    /** Resizes a texture of this manager; false for any other pointer. */
    bool ResizeTexture(CTexture* texture, uint32_t width, uint32_t height);

    void FlagAllUnused();
    /** Deletes every texture not flagged used, keeping the order of the rest. */
    void CleanUpUnused();
    /** Deletes every texture. */
    void Empty();

    /** Every texture in load order. */
    const std::vector<std::unique_ptr<CTexture>>& GetTextures() const { return m_textures; }

private:
    SMOXTContext* m_context;
    COutputController* m_output;
    std::vector<std::unique_ptr<CTexture>> m_textures;
};
