#pragma once

// A folder of files and a symbolic link to it from another folder, named as people name folders
// (an accent, Japanese, a blank, an apostrophe, in the link and in the folder it leads to):
// <base>/<target>/ and <base>/<link> -> ../<target>, each two names deep.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace moxtest
{
struct LinkedFolderNames
{
    const char* what;
    const char* target; // two names: a folder and the folder in it the link leads to
    const char* link;   // two names: a folder and the link in it
};

inline const std::vector<LinkedFolderNames>& LinkedFolderNameCases()
{
    static const std::vector<LinkedFolderNames> cases = {
        {"plain names", "data/scene", "work/link"},
        {"an accent", "données/scène", "work/lié"},
        {"Japanese", "日本/場面", "work/日本"},
        {"a blank", "my data/the scene", "my work/a link"},
        {"an apostrophe", "bob's data/scene", "work/bob's link"},
    };
    return cases;
}

/// The paths of one linked folder; every path absolute, below a base named as the kernel has it.
struct LinkedFolder
{
    QString target; // the folder's own path
    QString link;   // the link's path
    QString leaf;   // the folder's own name

    /// The file name in the folder by the folder's own path.
    QString Plain(const QString& name) const { return target + QLatin1Char('/') + name; }
    /// The file name in the folder through the link.
    QString Linked(const QString& name) const { return link + QLatin1Char('/') + name; }
    /// The file name in the folder through the link, its "..", and the folder's own name: the
    /// kernel takes "<link>/.." to the parent of the folder the link leads to.
    QString Back(const QString& name) const
    {
        return link + QStringLiteral("/../") + leaf + QLatin1Char('/') + name;
    }
};

/// Makes the folder and the link below base (made too); fails the test where it cannot.
inline void MakeLinkedFolder(const QString& base, const LinkedFolderNames& names, LinkedFolder& out)
{
    ASSERT_TRUE(QDir().mkpath(base));
    // The base may lie under a link of its own (TMPDIR): named as the kernel names it, so the
    // paths a ".." after the link gives are the ones the test spells.
    const QString real = QFileInfo(base).canonicalFilePath();
    ASSERT_FALSE(real.isEmpty());
    out.target = real + QLatin1Char('/') + QString::fromUtf8(names.target);
    out.link = real + QLatin1Char('/') + QString::fromUtf8(names.link);
    out.leaf = QFileInfo(out.target).fileName();
    ASSERT_TRUE(QDir().mkpath(out.target));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(out.link).path()));
    const QByteArray text = QFile::encodeName(QStringLiteral("../") + QString::fromUtf8(names.target));
    ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(out.link).constData()), 0)
        << out.link.toStdString();
    ASSERT_TRUE(QFileInfo(out.link).isSymLink());
    ASSERT_TRUE(QFileInfo(out.link).isDir());
}
} // namespace moxtest
