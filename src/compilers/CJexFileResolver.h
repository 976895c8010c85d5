#pragma once

#include <QByteArray>
#include <QString>

/// Rewrites the FILE and BINARYFILE entries of the shader sections of a text
/// effect so that relative names found in the effect's folder become absolute
/// paths. The effect can then be parsed on any thread without making its
/// folder the process's current directory. Line numbers are kept: only the
/// lines of such entries change.
class CJexFileResolver
{
public:
    /// `text` is the effect's bytes; `directory` its folder (may be empty, in
    /// which case the text is returned unchanged).
    static QByteArray resolve(const QByteArray& text, const QString& directory);

    /// Longest line the effect parser keeps; a rewritten line must fit.
    static constexpr int c_maxLineLength = 511;
};
