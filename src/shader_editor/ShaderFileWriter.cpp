#include "shader_editor/ShaderFileWriter.h"

#include "toolkit/MOXTSaveTemp.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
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

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

bool ShaderFileWriter::WriteText(const QString& path, const QString& text, QString& error)
{
    return WriteBytes(path, text.toUtf8(), error);
}

bool ShaderFileWriter::WriteBytes(const QString& path, const QByteArray& bytes, QString& error)
{
    if (path.isEmpty())
    {
        error = QStringLiteral("No file name");
        return false;
    }
    // Replace the file a symbolic link names, not the link.
    QFileInfo info(path);
    const bool exists = info.exists();
    const QString target = exists ? info.canonicalFilePath() : info.absoluteFilePath();
    const std::string targetPath = QFileInfo(target).absoluteFilePath().toLocal8Bit().toStdString();
    int targetMode = -1;
    if (exists)
    {
        struct stat st;
        if (::stat(targetPath.c_str(), &st) != 0)
        {
            error = SystemError(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode))
        {
            error = QStringLiteral("Not a regular file");
            return false;
        }
        // Renaming would replace a file its owner made read-only: refuse as an
        // in-place write would.
        if (::access(targetPath.c_str(), W_OK) != 0)
        {
            error = SystemError(errno);
            return false;
        }
        targetMode = int(st.st_mode & 07777);
    }

    const size_t slash = targetPath.rfind('/');
    const std::string folder = slash == 0 ? "/" : targetPath.substr(0, slash);
    const std::string prefix =
        (slash == 0 ? std::string() : folder) + "/." + targetPath.substr(slash + 1) + ".";

    MOXTSaveTemp::RemoveStale(prefix);
    std::string temp;
    const int fd = MOXTSaveTemp::Create(prefix, targetMode, temp);
    if (fd < 0)
    {
        error = SystemError(errno);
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
    if (ok && std::rename(temp.c_str(), targetPath.c_str()) != 0)
    {
        ok = false;
        code = errno;
    }
    if (!ok)
    {
        ::unlink(temp.c_str());
        error = SystemError(code);
        return false;
    }
    SyncFolder(folder);
    return true;
}
