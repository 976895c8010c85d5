#pragma once

#include <QTextCharFormat>

#include <string>
#include <vector>

namespace Settings
{
/**
 * Compiler and compiler-log settings of the shader-editor component.
 *
 * `WarningFormat` and `ErrorFormat` carry only a solid foreground brush of
 * their colour. `GLSLES` and `TempDirectory` are UTF-8 texts.
 */
struct SCompiler
{
    bool ShouldFormat = true;
    std::string GLSLES;
    std::string TempDirectory;
    QTextCharFormat WarningFormat;
    QTextCharFormat ErrorFormat;
    int CompilerSelection = 2;
    int OutputFontSize = 12;
    std::vector<std::string> CustomCompHistory;
};
} // namespace Settings
