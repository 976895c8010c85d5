#pragma once

#include <QString>

/// Scratch record handed from a configuration's compile step to its
/// processing step for one shader.
struct CompileIntermediates
{
    QString log; ///< runner's outcome line, or the configuration's own message
    qint32 exitCode = 0;
    QString tempBaseName;  ///< base name of the compiler's output files
    QString tempDirectory; ///< folder (with trailing separator) holding those files
    qint32 processResult = 0;
    QString compilerOutput; ///< collected standard output and standard error
    /// The program the compile ran (the first word of ICompilerConfiguration::executableFor),
    /// which the result's version row names; empty when none was chosen.
    QString program;
};
