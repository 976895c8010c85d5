#pragma once

// What a settings file is on disk, for tests that a command wrote nothing (the same bytes,
// inode and modification time, or still no file) or only the keys it should.

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ostream>

namespace dialogtest
{

/** A file as it is on disk. */
struct SFileState
{
    bool exists = false;
    QByteArray bytes;
    uint64_t inode = 0;
    int64_t mtimeNs = 0;

    bool operator==(const SFileState& o) const
    {
        return exists == o.exists && bytes == o.bytes && inode == o.inode && mtimeNs == o.mtimeNs;
    }
    bool operator!=(const SFileState& o) const { return !(*this == o); }
};

inline void PrintTo(const SFileState& s, std::ostream* os)
{
    if (!s.exists)
    {
        *os << "<no file>";
        return;
    }
    *os << "inode " << s.inode << ", mtime " << s.mtimeNs << " ns, " << s.bytes.size() << " bytes:\n"
        << s.bytes.toStdString();
}

/** The file's state as it is now. */
inline SFileState FileState(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    SFileState state;
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return state;
    state.exists = true;
    state.inode = uint64_t(info.st_ino);
    state.mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    QFile file(path);
    state.bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    return state;
}

/** The file's state with its modification time first set far back, so that a write after
 *  this call shows in it whatever the file system's time resolution. */
inline SFileState AgedFileState(const QString& path)
{
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
    return FileState(path);
}

/** Every value of a property-list file by its '/'-separated key: the element's name and its
 *  text as written ("integer:+7"). A missing file holds no keys. */
inline QMap<QString, QString> StoredKeys(const QByteArray& bytes)
{
    QMap<QString, QString> keys;
    if (bytes.isEmpty())
        return keys;
    QXmlStreamReader xml(bytes);
    QStringList path;   // keys of the dictionaries entered
    QString pendingKey; // the key whose value comes next
    while (!xml.atEnd())
    {
        xml.readNext();
        if (xml.isStartElement())
        {
            const QString name = xml.name().toString();
            if (name == QLatin1String("plist"))
                continue;
            if (name == QLatin1String("key"))
            {
                pendingKey = xml.readElementText();
                continue;
            }
            if (name == QLatin1String("dict"))
            {
                if (!pendingKey.isNull())
                    path << pendingKey;
                pendingKey = QString();
                continue;
            }
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            keys.insert((path + QStringList(pendingKey)).join(QLatin1Char('/')),
                        name + QLatin1Char(':') + text);
            pendingKey = QString();
        }
        else if (xml.isEndElement() && xml.name() == QLatin1String("dict") && !path.isEmpty())
        {
            path.removeLast();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return keys;
}

/** The keys whose value differs between two maps, added and removed ones included. */
inline QStringList ChangedKeys(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changed << it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changed << it.key();
    changed.sort();
    return changed;
}

} // namespace dialogtest
