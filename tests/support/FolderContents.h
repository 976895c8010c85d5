#pragma once

// What a folder and a file hold, for checks that a failed write left nothing behind.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

/** The text of the symbolic link itself, as it was written; "<no link>" where path is none. */
inline QByteArray LinkText(const QString& link)
{
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), text, sizeof(text));
    return length < 0 ? QByteArray("<no link>") : QByteArray(text, int(length));
}

/**
 * Every entry below folder, hidden ones included, by its path relative to folder: a symbolic
 * link as "-> " and its text (the link itself, never followed), a folder as "<folder>" and the
 * entries inside it, a file with its bytes. Standard strings, which a failed comparison prints
 * as text.
 */
inline std::map<std::string, std::string> Tree(const QString& folder)
{
    std::map<std::string, std::string> tree;
    for (const QString& name : Names(folder))
    {
        const QString path = QDir(folder).filePath(name);
        const std::string key = QFile::encodeName(name).toStdString();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            tree[key] = "-> " + LinkText(path).toStdString();
        else if (S_ISDIR(st.st_mode))
        {
            tree[key] = "<folder>";
            for (const auto& inner : Tree(path))
                tree[key + "/" + inner.first] = inner.second;
        }
        else
            tree[key] = moxtest::Bytes(path).toStdString();
    }
    return tree;
}

} // namespace moxtest
