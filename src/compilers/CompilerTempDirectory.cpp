#include "compilers/CompilerTempDirectory.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace
{

QMutex& folderLock()
{
    static QMutex lock;
    return lock;
}

QString& folderSetting()
{
    static QString folder;
    return folder;
}

} // namespace

namespace CompilerWisdom
{

void setTempDirectory(const QString& folder)
{
    QMutexLocker locker(&folderLock());
    folderSetting() = folder;
}

QString tempDirectory()
{
    QString folder;
    {
        QMutexLocker locker(&folderLock());
        folder = folderSetting();
    }
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

} // namespace CompilerWisdom
