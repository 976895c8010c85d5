#pragma once

#include "gui_common/NativeFunctionsImpl.h"

/**
 * The native-functions layer on a desktop without its own panels: the widget
 * toolkit's file dialogs, the folder of a file shown through the desktop
 * services, and no file bookmarks (there is no sandbox to reopen files from).
 */
class NativeFunctionsImpl_Qt : public NativeFunctionsImpl
{
public:
    QStringList openFileDialog(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter, bool multiple, QString* selectedFilter,
                               int options) override;
    QString saveFileDialog(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filter, const QString* defaultName, QString* selectedFilter,
                           int options) override;
    void openFileInBrowser(const QString& path) override;
    bool registerFile(const QString& path, QByteArray& bookmark) override;
    void beginOpenFile(const QString& path, const QByteArray& bookmark) override;
    void endOpenFile(const QString& path) override;
};
