#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

class NativeFunctionsImpl;

/** Clears system-supplied menu entries where the platform adds them (nothing to do here). */
void removeOSSpecificMenuItems();
/** Whether the program runs in a remote desktop session (never on this platform). */
bool isRunningUnderRDP();

/**
 * Open and save dialogs, revealing a file, and file bookmarks through the
 * platform layer (NativeFunctionsImpl::create()).
 */
class NativeFunctions : public QObject
{
    Q_OBJECT

public:
    NativeFunctions();
    ~NativeFunctions() override;

    QStringList openFileDialog(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter, bool multiple, QString* selectedFilter = nullptr,
                               int options = 0);
    /** `defaultName` is required: a null pointer gives an empty result without a dialog. */
    QString saveFileDialog(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filter, const QString* defaultName,
                           QString* selectedFilter = nullptr, int options = 0);
    void openFileInBrowser(const QString& path);
    /** Makes a bookmark for reopening `path` later; false when the platform makes none. */
    bool OSX_RegisterFile(const QString& path, QByteArray& bookmark);
    void OSX_BeginOpenFile(const QString& path, const QByteArray& bookmark);
    void OSX_EndOpenFile(const QString& path);

private:
    NativeFunctionsImpl* m_impl;
};
