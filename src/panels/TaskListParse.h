#pragma once

#include "panels/TaskListItem.h"

#include <QStringList>
#include <QVector>

/**
 * Headless half of the task list: splitting compiler and effect-parser logs into rows and
 * shortening file paths. The widget only places what these return.
 */
namespace TaskListParse
{
/** Each non-empty run of characters between line feeds, trimmed, in order. */
QStringList SplitLines(const QString& log);

/** One row per line of a GLSL compiler or JEX effect-parser log (banner lines dropped). */
QVector<TaskListItem> ParseJEXLog(const QString& log, const QString& file);

/** One row per line of an HLSL-style log ("file(12): error ..."). */
QVector<TaskListItem> ParseMSFXLog(const QString& log, const QString& file);
} // namespace TaskListParse

/**
 * One step of file-path shortening: drops the next folder level behind "...", the file's
 * whole name always kept. Its shortest form ("..." and the separator before the name, or the
 * path itself where that is no shorter) comes back unchanged.
 */
QString ReduceLength(const QString& path);
