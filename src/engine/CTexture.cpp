#include "engine/CTexture.h"

#include "engine/COGLTexture.h"
#include "engine/FileStamp.h"
#include "engine/KalmirUtils.h"

#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>

CTexture::CTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
                   SMOXTContext* context, bool renderTexture, uint32_t width, uint32_t height, uint32_t flags,
                   bool viewportSize)
    : m_fileName(name), m_renderTexture(renderTexture), m_flags(flags), m_timeStamp(0), m_used(false),
      m_written(false), m_context(context), m_minFilter(minFilter), m_magFilter(magFilter),
      m_mipFilter(mipFilter), m_width(width), m_height(height), m_viewportSize(viewportSize)
{
    if (m_renderTexture)
        return;
    if (!QFile::exists(QString::fromUtf8(name.c_str())))
        throw std::runtime_error(std::string("Cannot open texture file '") + name.c_str() +
                                 "'. Check file exists.");
    m_written = true;
    try
    {
        m_timeStamp = KalmirUtils::GetFileStamp(name);
    }
    catch (const std::exception&)
    {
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
    if (m_renderTexture)
        m_written = false;
}

bool CTexture::TimeStampOld() const
{
    if (m_renderTexture)
        return false;
    try
    {
        return KalmirUtils::GetFileStamp(m_fileName) != m_timeStamp;
    }
    catch (const std::exception&)
    {
        return true;
    }
}
