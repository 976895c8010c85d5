#include "panels/CContainerTreePanel.h"

#include "engine/IEngineHost.h"
#include "engine/ImageFileRead.h"
#include "panels/TreePanelFormat.h"
#include "texture/CMOXTexture.h"
#include "transcode/Flip.h"
#include "transcode/Transcode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

// Row icons made from image files: MOX textures through the texture library (decoded and
// converted to 8-bit BGRA), other images read as the engine reads image textures. Neither
// waits on a pipe or reads a device under the name.

namespace
{
// An icon of a MOX file, or an empty icon when the file cannot be read or converted.
QIcon MoxIcon(const QString& path)
{
    QIcon icon;
    moxtexture::CMOXTexture texture(QFile::encodeName(path).constData());
    moxtexture::STranscodeOptions options;
    options.pixelFormat = moxtexture::PixelType('b', 'g', 'r', 'a', 8, 8, 8, 8);
    for (LumakitVariableType& type : options.channelTypes)
        type = static_cast<LumakitVariableType>(0);
    options.colourSpace = static_cast<LumakitColourSpace>(0);
    options.quality = static_cast<LumakitCompressorQuality>(3);
    options.doDither = false;
    options.maxRange = 0.0f;
    options.maxThreads = 0;
    if (!moxtexture::Transcode(texture, options))
        return icon;
    // Without orientation data a texture is stored bottom row first.
    if (texture.getOrientation(LA_Y) == 0)
        moxtexture::Flip(texture, LA_Y);
    const uint8_t* data = texture.getDataPtr(0, 0, 0, 0);
    const uint32_t width = texture.getWidth(0);
    const uint32_t height = texture.getHeight(0);
    if (!data || width == 0 || height == 0 || width > 16384u || height > 16384u)
        return icon;
    const QImage image(data, static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4),
                       QImage::Format_ARGB32);
    // The pixmap copies the pixels, so the texture may go.
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    return icon;
}
} // namespace

QIcon CContainerTreePanel::GetImageIcon(const std::string& name)
{
    QString path = QString::fromUtf8(name.c_str(), static_cast<int>(name.size()));
    if (QFileInfo(path).isRelative())
    {
        const std::shared_ptr<IEngineSettings> settings = GetKalmirData();
        const std::string folder = settings ? settings->GetKivDirectory() : std::string();
        path = QString::fromUtf8(folder.c_str(), static_cast<int>(folder.size())) + QDir::separator() + path;
    }
    for (const SImageIcon& cached : m_imageIcons)
    {
        if (cached.fileName == path)
            return cached.icon;
    }
    // A folder, pipe or device counts as missing (the reads below refuse one put in its place
    // meanwhile).
    if (!QFileInfo(path).isFile())
        return PlaceholderIcon();
    if (QFileInfo(path).suffix().toLower() == QLatin1String("mox"))
    {
        // A file that cannot be decoded keeps its empty icon: it is not read again.
        const QIcon icon = MoxIcon(path);
        m_imageIcons.push_back(SImageIcon{icon, path});
        return icon;
    }
    // Read here rather than by the icon, which would open a pipe under the name and wait on it.
    QImage image;
    if (!ReadImageFile(QFile::encodeName(path).toStdString(), image) || image.isNull())
        return PlaceholderIcon();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    m_imageIcons.push_back(SImageIcon{icon, path});
    return icon;
}
