/*
 * Drives one shader through a configuration's two compile steps, and deletes the files and folders
 * a configuration has listed.
 */
#include "support/TestConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace moxtest
{

SCompileRun compileOnce(ICompilerConfiguration& configuration, const CompileInputData& input)
{
    SCompileRun run;
    run.executed = configuration.executeCompile(input, &run.intermediates);
    if (run.executed && run.intermediates.processResult == 0)
    {
        run.output.success = configuration.processOutput(run.intermediates, &run.output);
    }
    else
    {
        // The output step is skipped here, so the log is carried over by hand.
        run.output.log = run.intermediates.log;
        run.output.success = false;
    }
    return run;
}

void removeListed(ICompilerConfiguration& configuration)
{
    QStringList folders;
    for (const QString& path : configuration.tempFiles())
    {
        if (QFileInfo(path).isDir())
            folders.append(path);
        else
            QFile::remove(path);
    }
    // Folders come after the files because rmdir removes nothing but an empty folder.
    for (const QString& folder : folders)
        QDir().rmdir(folder);
    configuration.clearTempFiles();
}

} // namespace moxtest
