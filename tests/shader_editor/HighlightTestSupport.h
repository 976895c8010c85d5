#pragma once

#include "shader_editor/ShaderHighlightEngine.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What each character of a block ends up with after every range is applied in
// order (a later range wins): the origin names, empty for none.
inline QVector<QString> ResolveOrigins(const CShaderHighlightEngine::SBlockResult& result, int length)
{
    QVector<QString> origins(length);
    for (const CShaderHighlightEngine::SFormatRange& range : result.ranges)
        for (int i = qMax(0, range.start); i < qMin(length, range.start + range.length); ++i)
            origins[i] = range.origin;
    return origins;
}

// The same resolution for the formats themselves.
inline QVector<QTextCharFormat> ResolveFormats(const CShaderHighlightEngine::SBlockResult& result, int length)
{
    QVector<QTextCharFormat> formats(length);
    for (const CShaderHighlightEngine::SFormatRange& range : result.ranges)
        for (int i = qMax(0, range.start); i < qMin(length, range.start + range.length); ++i)
            formats[i] = range.format;
    return formats;
}

// One line per run of characters with the same origin: "start-end "text" origin".
inline QStringList DescribeRuns(const QString& text, const QVector<QString>& origins)
{
    QStringList runs;
    int i = 0;
    while (i < text.size())
    {
        int j = i + 1;
        while (j < text.size() && origins[j] == origins[i])
            ++j;
        if (!origins[i].isEmpty())
            runs << QStringLiteral("%1-%2 \"%3\" %4").arg(i).arg(j - 1).arg(text.mid(i, j - i), origins[i]);
        i = j;
    }
    return runs;
}
