#pragma once

// What a folder and a file hold, for checks that a failed write left nothing behind.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace moxtest
{

/** The file's bytes, or "<unreadable>" when it cannot be read. */
inline QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

/** Every name in the folder, hidden ones (temporary files) included, sorted. */
inline QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace moxtest
