/*
 * Finds the bundle folder afresh on each call, so a replaced path counts from the next call on.
 */
#include "gui_common/MOXBundlePath.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

namespace
{
QString& overridePath()
{
    static QString path;
    return path;
}
} // namespace

QString MOXApplicationBundlePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    if (!QCoreApplication::instance())
        return QString();
    QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    // "/opt/Tool/Contents/MacOS" gives "/opt/Tool"; a folder without this ending is returned
    // whole.
    const QString inBundle = "/Contents/MacOS";
    if (folder.endsWith(inBundle))
        folder.chop(inBundle.size());
    return folder;
}

void MOXSetApplicationBundlePath(const QString& path)
{
    overridePath() = path;
}
