#include "gui_common/RegularFileRead.h"

#include "toolkit/MOXTRegularFile.h"

#include <QFile>

#include <algorithm>
#include <limits>

QString RegularFileErrorText(int error)
{
    QString text = QString::fromStdString(MOXTFileErrorText(error));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString RegularFileTooLargeText(uint64_t size)
{
    // The toolkit's text, which the scene's load gives too, so both say a size alike.
    QString text = QString::fromStdString(MOXTFileTooLargeText(size));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

uint64_t RegularFileReadLimit()
{
    // A QByteArray's block, its header and the NUL after the bytes included, stays within what an
    // int counts.
    return static_cast<uint64_t>(std::numeric_limits<int>::max()) - sizeof(QArrayData) - 1;
}

bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* reason, int* error, uint64_t limit)
{
    bytes->clear();
    // Read straight into the array: a copy would hold the file twice. An array that cannot grow
    // throws std::bad_alloc, which the read takes for room it cannot have (ENOMEM).
    const MOXTReadRoom room = [bytes](size_t n) -> char*
    {
        bytes->resize(static_cast<int>(n));
        return bytes->size() == static_cast<int>(n) ? bytes->data() : nullptr;
    };
    uint64_t size = 0;
    int code = 0;
    if (MOXTReadRegularFileInto(QFile::encodeName(path).constData(), std::min(limit, RegularFileReadLimit()), room,
                                &size, &code))
    {
        // Room grown for a file that went on past its count is given back.
        if (bytes->capacity() - bytes->size() > bytes->size() / 8)
            bytes->squeeze();
        if (error)
            *error = 0;
        return true;
    }
    *bytes = QByteArray();
    if (reason)
        *reason = code == c_iMOXTFileTooLarge ? RegularFileTooLargeText(size) : RegularFileErrorText(code);
    if (error)
        *error = code;
    return false;
}
