#include "gui_common/WholeFileWrite.h"

#include "gui_common/KernelPath.h"

#include "toolkit/MOXTSaveTemp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0)
    {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool CanWrite(const QByteArray& format)
{
    return !format.isEmpty() && QImageWriter::supportedImageFormats().contains(format);
}
} // namespace

namespace WholeFileWrite
{
bool WriteBytes(const QString& path, const QByteArray& bytes, QString& error)
{
    if (path.isEmpty())
    {
        error = QStringLiteral("No file name");
        return false;
    }
    // Replace the file a symbolic link names, not the link: also where that file was deleted,
    // which the save makes again.
    // A relative path means the file in the current folder, and ".." after a linked folder the
    // parent of where the link leads: the file written is the one a read of the same path reads.
    const std::string absolutePath = QFile::encodeName(KernelPath(path)).toStdString();
    MOXTSaveTemp::STarget target;
    if (!MOXTSaveTemp::SaveTarget(absolutePath, target))
    {
        error = SystemError(errno);
        return false;
    }
    // Where a link led elsewhere, a failure names the file it was about.
    const QString linked = target.path == absolutePath
                               ? QString()
                               : QStringLiteral(": ") + QString::fromLocal8Bit(target.path.c_str());
    const std::string& targetPath = target.path;
    struct stat st;
    if (::stat(targetPath.c_str(), &st) == 0)
    {
        if (!S_ISREG(st.st_mode))
        {
            error = QStringLiteral("Not a regular file") + linked;
            return false;
        }
        // Renaming would replace a file its owner made read-only: refuse as an in-place write
        // would, by the rule the scene's and the settings' saves keep.
        if (!MOXTSaveTemp::MayReplace(targetPath))
        {
            error = SystemError(errno) + linked;
            return false;
        }
    }

    MOXTSaveTemp::CSave save;
    const int fd = save.Begin(targetPath, target.tempPrefix);
    if (fd < 0)
    {
        error = SystemError(errno) + linked;
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    int code = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
    {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        code = errno;
    }
    if (ok && !save.Commit())
    {
        ok = false;
        code = errno;
    }
    if (!ok)
    {
        error = SystemError(code) + linked +
                QString::fromLocal8Bit(MOXTSaveTemp::CSave::KeptCopyNote(save.KeptCopy()).c_str());
        return false;
    }
    return true;
}

bool WriteImage(const QString& path, const QImage& image, QString& error)
{
    const QString suffix = QFileInfo(path).suffix();
    const QByteArray format = suffix.toLower().toLatin1();
    if (!CanWrite(format))
    {
        error = suffix.isEmpty() ? QStringLiteral("The file name has no suffix that names an image format")
                                 : QStringLiteral("Images cannot be written as .") + suffix;
        return false;
    }
    if (image.isNull())
    {
        error = QStringLiteral("There is no image to write");
        return false;
    }
    // The whole file is made in memory first: the image writers drop some of their own write
    // errors, which a buffer cannot have.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
    {
        error = writer.errorString();
        return false;
    }
    buffer.close();
    return WriteBytes(path, bytes, error);
}

QStringList WritableImageFormats(const QStringList& formats)
{
    QStringList writable;
    for (const QString& format : formats)
        if (CanWrite(format.toLower().toLatin1()))
            writable << format.toLower();
    return writable;
}
} // namespace WholeFileWrite
