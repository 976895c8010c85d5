#include "engine/ImageFileRead.h"

#include "toolkit/MOXTRegularFile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <limits>

bool ReadImageFile(const std::string& path, QImage& image, int* error)
{
    image = QImage();
    std::string bytes;
    int reason = 0;
    const bool read = MOXTReadRegularFile(path.c_str(), bytes, &reason);
    if (read && bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        reason = EFBIG;
    if (error)
        *error = reason;
    if (!read || reason != 0)
        return false;
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    const QByteArray suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && image.loadFromData(data, suffix.constData()))
        return true;
    return image.loadFromData(data);
}
