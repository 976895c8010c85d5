#pragma once

#include <QSet>
#include <QString>
#include <QTextCharFormat>

/** A named colouring rule: every match of any of its regular expressions
 * (Perl-compatible, case-sensitive) receives the format. */
struct HighlightingRule
{
    QSet<QString> patterns;
    QTextCharFormat format;
};
