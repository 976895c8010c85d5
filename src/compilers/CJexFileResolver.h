#pragma once

#include <QByteArray>
#include <QString>

/// Rewrites the FILE and BINARYFILE entries of the shader sections of a text
/// effect so that relative names found in the effect's folder become absolute
/// paths: the folder's path joined with the name as written, never tidied as
/// text, so the compile reads the file that the kernel opens for the name from
/// the effect's folder, as the effect's own load does. The effect can then be
/// parsed on any thread without making its folder the process's current
/// directory. Line numbers are kept: only the lines of such entries change.
class CJexFileResolver
{
public:
    /// Keeps an effect's folder open while the resolved text is parsed. Names
    /// in a folder whose path a line of the effect cannot carry (a line feed,
    /// runs of blanks, "//") are written through the open folder instead.
    class FolderHandle
    {
    public:
        FolderHandle() = default;
        ~FolderHandle();
        FolderHandle(const FolderHandle&) = delete;
        FolderHandle& operator=(const FolderHandle&) = delete;

        /// A path that reaches `directory` while the handle lives; empty when
        /// the folder cannot be opened that way.
        QByteArray open(const QString& directory);

    private:
        int m_fd = -1;
    };

    /// `text` is the effect's bytes; `directory` its folder (may be empty, in
    /// which case the text is returned unchanged). Without a `handle`, entries
    /// whose path a line cannot carry stay as written.
    static QByteArray resolve(const QByteArray& text, const QString& directory,
                              FolderHandle* handle = nullptr);
};
