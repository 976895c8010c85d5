// Whole-file writes through symbolic links: a link whose file another program deleted is
// written through (the file made again where the link leads, the link kept), and where the
// link cannot be followed the failure says why and names where it leads, leaving every file and
// link as it was.
#include "gui_common/WholeFileWrite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the link itself, as it was written (QFileInfo gives it made absolute).
QByteArray LinkText(const QString& link)
{
    char text[1024];
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), text, sizeof(text));
    return length < 0 ? QByteArray("<no link>") : QByteArray(text, int(length));
}

// Every entry below folder: a link with "-> " and its text (lstat: the link itself), a file
// with its bytes, a folder as "<folder>".
QMap<QString, QByteArray> Tree(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    {
        const QString path = dir.filePath(name);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            tree.insert(name, "-> " + LinkText(path));
        else if (S_ISDIR(st.st_mode))
        {
            tree.insert(name, "<folder>");
            const auto inner = Tree(path);
            for (auto i = inner.begin(); i != inner.end(); ++i)
                tree.insert(name + "/" + i.key(), i.value());
        }
        else
            tree.insert(name, Read(path));
    }
    return tree;
}

struct SLink
{
    const char* name; // in project/
    QByteArray text;  // "@" stands for the test's folder
};

class WholeFileWriteLinks : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("project")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("shared")));
    }
    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    QByteArray Text(const QByteArray& text) const
    {
        QByteArray out = text;
        return out.replace('@', QFile::encodeName(m_dir.path()));
    }
    void MakeLinks(const std::vector<SLink>& links) const
    {
        for (const SLink& link : links)
            ASSERT_EQ(::symlink(Text(link.text).constData(),
                                QFile::encodeName(Path(QStringLiteral("project/") + link.name)).constData()),
                      0)
                << link.name;
    }

    QTemporaryDir m_dir;
};

TEST_F(WholeFileWriteLinks, ALinkWhoseFileIsGoneIsWrittenThroughAndStaysALink)
{
    const struct
    {
        const char* what;
        std::vector<SLink> links;
        const char* saved;   // in project/
        const char* written; // in shared/
    } cases[] = {
        {"an absolute link", {{"abs.fsh", "@/shared/abs.fsh"}}, "abs.fsh", "abs.fsh"},
        {"a relative link", {{"rel.fsh", "../shared/rel.fsh"}}, "rel.fsh", "rel.fsh"},
        {"a chain of two links",
         {{"one.fsh", "two.fsh"}, {"two.fsh", "../shared/chain.fsh"}},
         "one.fsh",
         "chain.fsh"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file was there once: written, linked to, then deleted by another program.
        const QString written = Path(QStringLiteral("shared/") + c.written);
        QString error;
        ASSERT_TRUE(WholeFileWrite::WriteBytes(written, "old\n", error)) << error.toStdString();
        MakeLinks(c.links);
        ASSERT_TRUE(QFile::remove(written));
        auto expected = Tree(m_dir.path());

        ASSERT_TRUE(WholeFileWrite::WriteBytes(Path(QStringLiteral("project/") + c.saved), "new\r\n", error))
            << error.toStdString();
        EXPECT_EQ(Read(written), QByteArray("new\r\n"));
        for (const SLink& link : c.links)
            EXPECT_EQ(LinkText(Path(QStringLiteral("project/") + link.name)), Text(link.text)) << link.name;
        // Nothing else: the file where the link leads is new, no temporary stays.
        expected.insert(QStringLiteral("shared/") + c.written, "new\r\n");
        EXPECT_EQ(Tree(m_dir.path()), expected);
    }
}

TEST_F(WholeFileWriteLinks, ALinkThatCannotBeFollowedIsReportedAndKept)
{
    const struct
    {
        const char* what;
        std::vector<SLink> links;
        const char* saved;
        int code;           // the system's reason, at the start of the error
        const char* target; // named after it, where the link leads; null: none
    } cases[] = {
        {"a link into a folder that is gone",
         {{"lost.fsh", "../shared/gone/lost.fsh"}},
         "lost.fsh",
         ENOENT,
         "project/../shared/gone/lost.fsh"},
        {"a loop of links",
         {{"loop1.fsh", "loop2.fsh"}, {"loop2.fsh", "loop1.fsh"}},
         "loop1.fsh",
         ELOOP,
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeLinks(c.links);
        const auto before = Tree(m_dir.path());
        QString error;
        EXPECT_FALSE(
            WholeFileWrite::WriteBytes(Path(QStringLiteral("project/") + c.saved), "lost?\n", error));
        const QString reason = QString::fromLocal8Bit(std::strerror(c.code));
        EXPECT_TRUE(error.startsWith(reason)) << error.toStdString();
        if (c.target)
        {
            EXPECT_TRUE(error.endsWith(Path(QLatin1String(c.target)))) << error.toStdString();
        }
        EXPECT_EQ(Tree(m_dir.path()), before) << "every link kept, nothing made";
    }
}
} // namespace
