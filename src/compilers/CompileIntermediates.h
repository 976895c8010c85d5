#pragma once

#include <QString>
#include <QStringList>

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
    /// The program the compile ran and the arguments the user gave before the compile's own
    /// (ICompilerConfiguration::executableFor), which the result's version row asks; empty when
    /// none was chosen.
    QStringList command;
};
