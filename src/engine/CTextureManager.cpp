/*
 * Keeps the textures in one vector in load order and hands out raw pointers to them. LoadTexture
 * searches by sharing key, makes a texture when needed and marks the result used. A reload calls
 * FlagAllUnused, then LoadTexture for what is still wanted, then CleanUpUnused, which invalidates
 * pointers to the textures it deletes.
 */
#include "engine/CTextureManager.h"

#include "engine/COutputController.h"

#include <algorithm>
#include <stdexcept>

// A null output is replaced by the shared null controller, so LoadTexture can report without a
// check.
CTextureManager::CTextureManager(SMOXTContext* context, COutputController* output)
    : m_context(context), m_output(output ? output : COutputControllerNull::Instance())
{
}

CTextureManager::~CTextureManager()
{
    Empty();
}

CTexture* CTextureManager::Find(const CMOXTString& name) const
{
    for (const auto& t : m_textures)
        if (t->GetFilename() == name)
            return t.get();
    return nullptr;
}

CTexture* CTextureManager::FindTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter,
                                       uint32_t mipFilter, uint32_t width, uint32_t height, uint32_t flags) const
{
    for (const auto& t : m_textures)
    {
        if (!(t->GetFilename() == name) || t->GetMin() != minFilter || t->GetMag() != magFilter ||
            t->GetMip() != mipFilter)
            continue;
        // For a file texture the requested size and flags are ignored; name and filters suffice.
        if (!t->IsRenderTexture())
            return t.get();
        if (t->GetWidth() == width && t->GetHeight() == height && t->GetFlags() == flags)
            return t.get();
    }
    return nullptr;
}

CTexture* CTextureManager::LoadTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter,
                                       uint32_t mipFilter, bool renderTexture, uint32_t width, uint32_t height,
                                       uint32_t flags, bool viewportSize)
{
    if (name.empty())
        throw std::runtime_error("Filename empty.");
    CTexture* texture = FindTexture(name, minFilter, magFilter, mipFilter, width, height, flags);
    if (!texture || (!texture->IsRenderTexture() && texture->TimeStampOld()))
    {
        m_output->StatusLoadingEffectsFile(name);
        // The local owner frees the texture if adding it to the vector throws. A throw from
        // Factory leaves the vector as it was.
        std::unique_ptr<CTexture> made(CTexture::Factory(name, minFilter, magFilter, mipFilter, m_context,
                                                         renderTexture, width, height, flags, viewportSize));
        // Taken before the move empties made. The pointer stays valid when the vector grows, since
        // only the owning pointers move.
        texture = made.get();
        m_textures.push_back(std::move(made));
    }
    texture->FlagUsed();
    return texture;
}

bool CTextureManager::ResizeTexture(CTexture* texture, uint32_t width, uint32_t height)
{
    for (const auto& t : m_textures)
    {
        // Compares addresses only, so a pointer this manager does not own is never dereferenced.
        if (t.get() == texture)
        {
            texture->Resize(width, height);
            return true;
        }
    }
    return false;
}

void CTextureManager::FlagAllUnused()
{
    for (const auto& t : m_textures)
        t->FlagUnused();
}

void CTextureManager::CleanUpUnused()
{
    m_textures.erase(std::remove_if(m_textures.begin(), m_textures.end(),
                                    [](const std::unique_ptr<CTexture>& t) { return !t->Used(); }),
                     m_textures.end());
}

void CTextureManager::Empty()
{
    // Front to back, in load order.
    for (auto& t : m_textures)
        t.reset();
    // Removes the null entries that the resets left behind.
    m_textures.clear();
}
