#include "compilers/CompilerTempDirectory.h"

#include <QDir>

#include <mutex>
#include <string>

namespace
{

std::mutex& folderLock()
{
    static std::mutex lock;
    return lock;
}

// Kept as plain bytes rather than a shared QString, so a reader on another
// thread never shares string data with the writer.
std::string& folderSetting()
{
    static std::string folder;
    return folder;
}

} // namespace

namespace CompilerWisdom
{

void setTempDirectory(const QString& folder)
{
    std::lock_guard<std::mutex> locker(folderLock());
    folderSetting() = folder.toStdString();
}

QString tempDirectory()
{
    QString folder;
    {
        std::lock_guard<std::mutex> locker(folderLock());
        folder = QString::fromStdString(folderSetting());
    }
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

} // namespace CompilerWisdom
