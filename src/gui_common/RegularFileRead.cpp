#include "gui_common/RegularFileRead.h"

#include "toolkit/MOXTRegularFile.h"

#include <QFile>

#include <cerrno>
#include <limits>
#include <string>

QString RegularFileErrorText(int error)
{
    QString text = QString::fromStdString(MOXTFileErrorText(error));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* reason)
{
    bytes->clear();
    std::string read;
    int error = 0;
    if (MOXTReadRegularFile(QFile::encodeName(path).constData(), read, &error))
    {
        // A QByteArray holds at most what an int counts.
        if (read.size() <= static_cast<size_t>(std::numeric_limits<int>::max()))
        {
            *bytes = QByteArray(read.data(), static_cast<int>(read.size()));
            return true;
        }
        error = EFBIG;
    }
    if (reason)
        *reason = RegularFileErrorText(error);
    return false;
}
