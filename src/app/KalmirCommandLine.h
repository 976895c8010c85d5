#pragma once

#include <QString>
#include <QStringList>

/** What the program's arguments ask for. */
struct SKalmirCommandLine
{
    /** The last argument naming an existing file with the suffix kiv or dae (any case). */
    QString startupFile;
    /** The text after the last "--screenshot=" (case-sensitive), possibly empty. */
    QString screenshotFileName;
    bool screenshot = false;
    /** The arguments left out as no existing kiv or dae file, in their order. */
    QStringList ignored;
};

/**
 * Reads an argument list whose first entry is the program path. Arguments
 * that are neither "--screenshot=..." nor an existing kiv or dae file
 * (relative paths against the current directory) are ignored, and listed.
 */
SKalmirCommandLine ParseKalmirCommandLine(const QStringList& arguments);
