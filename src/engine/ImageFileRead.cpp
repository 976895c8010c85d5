#include "engine/ImageFileRead.h"

#include "toolkit/MOXTRegularFile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <limits>

bool ReadImageFile(const std::string& path, QImage& image, int* error, uint64_t* size)
{
    image = QImage();
    std::string bytes;
    int reason = 0;
    // Qt's readers take what an int counts.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int>::max());
    const bool read = MOXTReadRegularFile(path.c_str(), bytes, &reason, limit, size);
    if (error)
        *error = reason;
    if (!read)
        return false;
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    const QByteArray suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && image.loadFromData(data, suffix.constData()))
        return true;
    return image.loadFromData(data);
}
