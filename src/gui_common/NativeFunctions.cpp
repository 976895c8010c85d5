/*
 * Passes dialog, file-browser and bookmark calls on unchanged to one platform object, created with
 * each NativeFunctions and deleted with it. The two free functions use no such object: one does
 * nothing and the other answers false.
 */
#include "gui_common/NativeFunctions.h"

#include "gui_common/NativeFunctionsImpl.h"

void removeOSSpecificMenuItems() {}

bool isRunningUnderRDP()
{
    return false;
}

// No QObject parent is set, so Qt's parent-child cleanup won't delete this object unless it is
// given a parent later.
NativeFunctions::NativeFunctions() : QObject(nullptr), m_impl(NativeFunctionsImpl::create()) {}

NativeFunctions::~NativeFunctions()
{
    // m_impl is a plain pointer that this object owns, so this is where it is freed; QObject can't
    // be copied, which rules out a second delete.
    delete m_impl;
}

QStringList NativeFunctions::openFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter, bool multiple, QString* selectedFilter,
                                            int options)
{
    return m_impl->openFileDialog(parent, title, folder, filter, multiple, selectedFilter, options);
}

QString NativeFunctions::saveFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                        const QString& filter, const QString* defaultName,
                                        QString* selectedFilter, int options)
{
    return m_impl->saveFileDialog(parent, title, folder, filter, defaultName, selectedFilter, options);
}

void NativeFunctions::openFileInBrowser(const QString& path)
{
    m_impl->openFileInBrowser(path);
}

bool NativeFunctions::OSX_RegisterFile(const QString& path, QByteArray& bookmark)
{
    return m_impl->registerFile(path, bookmark);
}

void NativeFunctions::OSX_BeginOpenFile(const QString& path, const QByteArray& bookmark)
{
    m_impl->beginOpenFile(path, bookmark);
}

void NativeFunctions::OSX_EndOpenFile(const QString& path)
{
    m_impl->endOpenFile(path);
}
