/*
 * Converts Qt paths to the file system's encoding for the toolkit's path functions, and back,
 * while resource paths bypass the toolkit.
 */
#include "gui_common/KernelPath.h"

#include "toolkit/MOXTKernelPath.h"

#include <QFile>

QString KernelPath(const QString& path)
{
    // Qt's resource paths (":/…") name no file of the kernel's.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')))
        return path;
    return QFile::decodeName(MOXTKernelPath(QFile::encodeName(path).toStdString()).c_str());
}

SMOXTFileIdentity FileIdentity(const QString& path)
{
    // Unlike in KernelPath, an empty path is not caught here and goes on to MOXTFileIdentity.
    if (path.startsWith(QLatin1Char(':')))
    {
        SMOXTFileIdentity identity;
        identity.path = QFile::encodeName(path).toStdString();
        return identity;
    }
    return MOXTFileIdentity(QFile::encodeName(path).toStdString());
}
