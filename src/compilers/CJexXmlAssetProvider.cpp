/*
 * Turns the file names of an XML effect into paths under the effect's folder and opens them as
 * streams. openAsset passes each name through resolve first, so both agree on the path.
 */
#include "compilers/CJexXmlAssetProvider.h"

#include "effectreader/FileStream.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

CJexXmlAssetProvider::CJexXmlAssetProvider(const QString& directory) : m_directory(directory) {}

QString CJexXmlAssetProvider::resolve(const std::string& fileName) const
{
    const QString name = QString::fromStdString(fileName);
    if (m_directory.isEmpty() || name.isEmpty() || !QDir::isRelativePath(name))
        return name;
    return QDir(m_directory).filePath(name);
}

std::unique_ptr<mox::Stream> CJexXmlAssetProvider::openAsset(const std::string& fileName,
                                                             bool errorIfFileNotFound) const
{
    const QByteArray path = QFile::encodeName(resolve(fileName));
    struct stat info;
    // A failed stat falls through on purpose: FileStream then deals with the missing file as
    // errorIfFileNotFound asks. stat follows links, so a link to a regular file is accepted.
    if (!path.isEmpty() && ::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return nullptr;
    return std::make_unique<mox::FileStream>(path.toStdString(), "r", errorIfFileNotFound);
}
