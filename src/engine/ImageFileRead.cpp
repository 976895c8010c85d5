/*
 * Loads the file's bytes under a size limit, then has Qt decode them from memory.
 */
#include "engine/ImageFileRead.h"

#include "texture/CMOXTexture.h"
#include "toolkit/MOXTRegularFile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

bool ReadImageFile(const std::string& path, QImage& image, int* error, uint64_t* size)
{
    // Cleared first, so a failed read leaves no earlier picture behind.
    image = QImage();
    std::string bytes;
    int reason = 0;
    // Every texture file's limit: what an int counts, the most Qt's readers take.
    const uint64_t limit = moxtexture::CMOXTexture::FileSizeLimit();
    const bool read = MOXTReadRegularFile(path.c_str(), bytes, &reason, limit, size);
    if (error)
        *error = reason;
    if (!read)
        return false;
    // Shares the buffer without copying, so bytes must outlive data; the limit keeps the int cast
    // in range.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    const QByteArray suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && image.loadFromData(data, suffix.constData()))
        return true;
    return image.loadFromData(data);
}
