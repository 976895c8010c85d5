#pragma once

#include "compilers/CompileInputData.h"

#include <QString>

/**
 * The compile request the main window makes of an editor panel's text: always
 * a text effect (whatever the panel's language mode), the panel's folder, and
 * the options "profile" (true) and "customPath" (compilerPath, or an invalid
 * value when it is empty).
 */
CompileInputData MakeEditorCompileRequest(qint64 id, const QString& source, const QString& folder,
                                          const QString& compilerPath);

/**
 * The id of the next compile request: the time in milliseconds (now), or one
 * past the latest id when that is not smaller, so each request differs from
 * every earlier one however fast they follow each other.
 */
qint64 NextEditorCompileRequestId(qint64 now, qint64 latest);
