/*
 * Abstract interface that keeps platform code out of NativeFunctions, which gets an instance from
 * create() and forwards its calls to it.
 */
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QWidget;

/** The platform layer behind NativeFunctions. */
class NativeFunctionsImpl
{
public:
    /* Virtual because NativeFunctions deletes the object through a pointer to this base type. */
    virtual ~NativeFunctionsImpl() = default;

    /* The result is a list even when multiple is false, so a single choice comes back as a list of
       one. */
    virtual QStringList openFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, bool multiple, QString* selectedFilter,
                                       int options) = 0;
    virtual QString saveFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter, const QString* defaultName, QString* selectedFilter,
                                   int options) = 0;
    virtual void openFileInBrowser(const QString& path) = 0;
    virtual bool registerFile(const QString& path, QByteArray& bookmark) = 0;
    virtual void beginOpenFile(const QString& path, const QByteArray& bookmark) = 0;
    virtual void endOpenFile(const QString& path) = 0;

    /** The implementation for this platform. */
    static NativeFunctionsImpl* create();
};
