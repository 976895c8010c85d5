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
