#pragma once

#include <QByteArray>
#include <QString>

/**
 * The whole of the regular file at path, as many bytes as it held when opened. A folder, pipe or
 * device under the name is refused at once and never waited on (toolkit/MOXTRegularFile.h). On
 * failure false, with *reason (when given) "Not a regular file" or the system's text.
 */
bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* reason = nullptr);

/** The reason ReadRegularFile gives for an error of toolkit/MOXTRegularFile.h. */
QString RegularFileErrorText(int error);
