#include "gui_common/KernelPath.h"

#include "toolkit/MOXTKernelPath.h"

#include <QFile>
#include <QFileInfo>

QString KernelPath(const QString& path)
{
    // Qt's resource paths (":/…") count as absolute here, as everywhere in Qt.
    if (path.isEmpty() || !QFileInfo(path).isRelative())
        return path;
    return QFile::decodeName(MOXTKernelPath(QFile::encodeName(path).toStdString()).c_str());
}
