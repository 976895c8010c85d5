/*
 * Implements the platform layer with Qt: create() hands out this class, the file dialogs are
 * QFileDialog's static functions, and a file's folder is opened by URL. The bookmark calls do
 * nothing.
 */
#include "gui_common/NativeFunctionsImpl_Qt.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>

// The caller owns the new object and must delete it.
NativeFunctionsImpl* NativeFunctionsImpl::create()
{
    return new NativeFunctionsImpl_Qt;
}

QStringList NativeFunctionsImpl_Qt::openFileDialog(QWidget* parent, const QString& title,
                                                   const QString& folder, const QString& filter,
                                                   bool multiple, QString* selectedFilter, int options)
{
    const QFileDialog::Options flags(options);
    if (multiple)
        return QFileDialog::getOpenFileNames(parent, title, folder, filter, selectedFilter, flags);
    const QString chosen = QFileDialog::getOpenFileName(parent, title, folder, filter, selectedFilter, flags);
    // A cancelled dialog returns an empty string; it becomes an empty list, not a list holding one
    // empty path.
    return chosen.isEmpty() ? QStringList() : QStringList{chosen};
}

QString NativeFunctionsImpl_Qt::saveFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                               const QString& filter, const QString* defaultName,
                                               QString* selectedFilter, int options)
{
    if (!defaultName)
        return QString();
    // Folder "/home/a" with default name "b.txt" starts the dialog at "/home/a/b.txt"; an absolute
    // default name is used as it is, and an empty one leaves just the folder.
    const QString start = defaultName->isEmpty() ? folder : QDir(folder).filePath(*defaultName);
    return QFileDialog::getSaveFileName(parent, title, start, filter, selectedFilter,
                                        QFileDialog::Options(options));
}

void NativeFunctionsImpl_Qt::openFileInBrowser(const QString& path)
{
    // The folder as the kernel reads the path, never tidied as text: ".." after a folder that is
    // a link leads to the parent of the folder the link leads to.
    const QFileInfo info(path);
    // For a file "docs/b.txt" this gives "docs", and for a bare "b.txt" it gives ".", both made
    // absolute below because a file URL needs a full path.
    QString folder = info.isDir() ? path : info.path();
    if (QDir::isRelativePath(folder))
        folder = QDir::currentPath() + QLatin1Char('/') + folder;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool NativeFunctionsImpl_Qt::registerFile(const QString&, QByteArray&)
{
    // The bookmark argument is left as the caller passed it.
    return false;
}

void NativeFunctionsImpl_Qt::beginOpenFile(const QString&, const QByteArray&) {}

void NativeFunctionsImpl_Qt::endOpenFile(const QString&) {}
