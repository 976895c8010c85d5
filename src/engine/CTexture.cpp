/*
 * Holds the state shared by file textures and render targets, and decides where a file texture's
 * bytes come from. The constructor tries the path on disk first, then the memory-file registry,
 * and records a file stamp only for a disk file. TimeStampOld later compares that stamp with the
 * current one. m_fileName keeps the name as it was given, while m_source holds the resolved one.
 */
#include "engine/CTexture.h"

#include "engine/COGLTexture.h"
#include "engine/FileStamp.h"
#include "engine/KalmirUtils.h"
#include "toolkit/MOXTFolderSeparators.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>

namespace
{
// The registered name of the built-in file that path names by its file name; empty when none.
std::string RegisteredName(const std::string& path)
{
    // Either separator counts, whichever comes last: "a/b\c.pvr" gives "c.pvr", and a path ending
    // in a separator gives an empty name, which is not looked up.
    const size_t separator = path.find_last_of("/\\");
    const std::string bare = separator == std::string::npos ? path : path.substr(separator + 1);
    const void* data = nullptr;
    size_t size = 0;
    return !bare.empty() && CMOXTMemoryFileSystem::GetFile(bare.c_str(), &data, &size) ? bare : std::string();
}
} // namespace

CTexture::CTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
                   SMOXTContext* context, bool renderTexture, uint32_t width, uint32_t height, uint32_t flags,
                   bool viewportSize)
    : m_fileName(name), m_renderTexture(renderTexture), m_flags(flags), m_timeStamp(0), m_used(false),
      m_written(false), m_context(context), m_minFilter(minFilter), m_magFilter(magFilter),
      m_mipFilter(mipFilter), m_width(width), m_height(height), m_viewportSize(viewportSize)
{
    // A render target has no file, so its source stays empty, its stamp 0 and its written flag
    // false.
    if (m_renderTexture)
        return;
    // A name written on Windows separates folders with '\'.
    m_source = CMOXTString(MOXTResolveFolderSeparators(name.c_str() ? name.c_str() : "").c_str());
    if (!QFile::exists(QString::fromUtf8(m_source.c_str())))
    {
        // Effects name the built-in textures as files beside themselves; the registry holds
        // them under their bare names.
        const std::string registered = RegisteredName(name.c_str() ? name.c_str() : "");
        if (registered.empty())
            throw std::runtime_error(std::string("Cannot open texture file '") + name.c_str() +
                                     "'. Check file exists.");
        m_source = CMOXTString(registered.c_str());
        // Makes TimeStampOld skip the stamp check, as m_source is now a registry name and not a
        // path on disk.
        m_builtIn = true;
        m_written = true;
        return;
    }
    m_written = true;
    try
    {
        m_timeStamp = KalmirUtils::GetFileStamp(m_source);
    }
    catch (const std::exception&)
    {
        // An unreadable stamp does not stop the load. With 0 kept, a later nonzero stamp makes the
        // texture count as old.
        m_timeStamp = 0;
    }
}

CTexture::~CTexture() = default;

CTexture* CTexture::Factory(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter,
                            uint32_t mipFilter, SMOXTContext* context, bool renderTexture, uint32_t width,
                            uint32_t height, uint32_t flags, bool viewportSize)
{
    return new COGLTexture(name, minFilter, magFilter, mipFilter, context, renderTexture, width, height,
                           flags, viewportSize);
}

void CTexture::FlagUnused()
{
    m_used = false;
    // A file texture keeps its written flag because its content does not depend on a rendering
    // pass.
    if (m_renderTexture)
        m_written = false;
}

bool CTexture::TimeStampOld() const
{
    if (m_renderTexture || m_builtIn)
        return false;
    try
    {
        // Compares for inequality, so a file replaced by one with an earlier stamp is also old.
        return KalmirUtils::GetFileStamp(m_source) != m_timeStamp;
    }
    catch (const std::exception&)
    {
        return true;
    }
}
