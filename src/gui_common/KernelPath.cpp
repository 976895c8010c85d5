#include "gui_common/KernelPath.h"

#include <QDir>
#include <QFileInfo>

QString KernelPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isRelative())
        return path;
    const QString current = QDir::currentPath();
    if (current.isEmpty())
        return path;
    return current.endsWith(QLatin1Char('/')) ? current + path : current + QLatin1Char('/') + path;
}
