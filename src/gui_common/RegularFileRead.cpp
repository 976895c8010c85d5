#include "gui_common/RegularFileRead.h"

#include "toolkit/MOXTRegularFile.h"

#include <QFile>

#include <cerrno>
#include <limits>
#include <new>
#include <unistd.h>

namespace
{

bool Fail(int error, QByteArray* bytes, QString* reason)
{
    bytes->clear();
    if (reason)
        *reason = RegularFileErrorText(error);
    return false;
}

} // namespace

QString RegularFileErrorText(int error)
{
    QString text = QString::fromStdString(MOXTFileErrorText(error));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* reason)
{
    int error = 0;
    uint64_t size = 0;
    const int fd = MOXTOpenRegularFile(QFile::encodeName(path).constData(), &error, &size);
    if (fd < 0)
        return Fail(error, bytes, reason);
    if (size > static_cast<uint64_t>(std::numeric_limits<int>::max()))
    {
        ::close(fd);
        return Fail(EFBIG, bytes, reason);
    }
    bool read = false;
    errno = 0;
    try
    {
        bytes->resize(static_cast<int>(size));
        read = MOXTReadFully(fd, bytes->data(), static_cast<size_t>(size));
        error = errno != 0 ? errno : EIO;
    }
    catch (const std::bad_alloc&)
    {
        error = ENOMEM;
    }
    ::close(fd);
    return read || Fail(error, bytes, reason);
}
