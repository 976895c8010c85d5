#pragma once

#include "compilers/CCompilerOption.h"
#include "compilers/CompileInputData.h"
#include "compilers/CompileIntermediates.h"
#include "compilers/CompileOutput.h"
#include "compilers/CompilerCommandLine.h"
#include "compilers/CompilerWisdom.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/// Returns the full path of `executable` in the folder of the running
/// program, enclosed in double quotes so it stays one program name when a
/// command line is split at blanks. For showing; runs use executableFilePath.
QString getPathToExecutable(const QString& executable);

/// The full path of `executable` in the folder of the running program, as it
/// is. The folder is looked up once per process.
QString executableFilePath(const QString& executable);

/// Draws a new base name for the files of one compile: "rovuzuv_", a counter
/// unique within the process, and the URL-safe base64 SHA-256 of the current
/// time in milliseconds. Safe to call from several threads.
QString generateTmpName();

/// An offline compiler: its name, executable, stages and options, and the
/// state of one request in progress. The compile pipeline works on a private
/// copy made by getInstance() for every request and deletes it afterwards.
class ICompilerConfiguration
{
public:
    /// Message of a compile that could not write its source file.
    static const char* const c_msgTempFileFailed;
    /// Message of a compile whose executable path is empty.
    static const char* const c_msgNoPath;
    /// Addition to c_msgTempFileFailed that points at the setting to check.
    static const char* const c_msgCheckTempPath;
    /// Where the compiler is chosen, said after a compiler that could not start.
    static const char* const c_msgChooseInPreferences;

    /// Appends to the output's log that the compiler ended with a non-zero
    /// status, naming it, when it printed nothing: without it such a run would
    /// read as a clean compile. Every configuration's processing calls it.
    static void reportSilentFailure(const CompileIntermediates& intermediates, CompileOutput* output);

    ICompilerConfiguration(const QString& name, const QString& executable);
    ICompilerConfiguration(const ICompilerConfiguration& other) = default;
    ICompilerConfiguration& operator=(const ICompilerConfiguration&) = delete;
    virtual ~ICompilerConfiguration();

    /// A new copy of this configuration, of its own class, owned by the caller.
    virtual ICompilerConfiguration* getInstance() const = 0;
    virtual QString getDescriptionStr() const;
    /// Version text of the compiler; `refresh` asks the compiler again instead
    /// of answering from the process-wide cache.
    virtual QString getVersionStr(bool refresh) const = 0;
    /// Writes the source, runs the compiler and fills `intermediates`. True when
    /// a compiler run was made, whatever became of it.
    virtual bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) = 0;
    /// Turns what the run left behind into `output`; returns the result's success.
    virtual bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) = 0;

    QString getExecutablePath() const;
    /// The program to run and any arguments that come before the compile's
    /// own: the executable beside the program, or the request's "customPath"
    /// text when the request holds a valid value, as compilerCommandLine reads
    /// it. Empty when there is nothing to run.
    QStringList executableFor(const CompileInputData& input) const;
    /// The version text of the configuration's own executable (versionOf).
    QString getMoxVersionStr(bool refresh) const;
    /// The version text `command` (a program and the arguments the user gave it, as executableFor
    /// gives them) prints when run with nothing more, as "<architecture> <version>"
    /// (parseCompilerInfo), or "Unknown version" when it gave no answer (could not start, timed
    /// out, crashed). Asked once for each command of this configuration (by its name) and the
    /// program file as it stands (programFileIdentity), and kept for every copy of the
    /// configuration, a failure too; dropped when another program is at its path; `refresh` asks
    /// again. A caller that finds the question being asked on another thread waits for that
    /// answer rather than asking again. Safe to call from several threads.
    QString versionOf(const QStringList& command, bool refresh) const;
    /// versionOf of `program` run alone.
    QString versionOf(const QString& program, bool refresh) const;
    void parseCompilerInfo(const QString& text, QString& architecture, QString& version) const;
    bool parseMoxOutput(const CompileIntermediates& intermediates, CompileOutput* output);
    bool parseMoxProfile(const CompileIntermediates& intermediates, CompileOutput* output);
    /// Compile step shared by the reference validators: writes the source as
    /// <base>. (a name ending in a full stop), keeps the request's options for
    /// the processing step and runs the validator beside the program with the
    /// stage named by word. False when no run was made.
    bool khronosReferenceExecuteCompile(const CompileInputData& input, CompileIntermediates* intermediates);

    const QString& getName() const { return m_name; }
    const QString& getExecutable() const { return m_executable; }
    const QList<CompilerWisdom::ShaderStage>& getStages() const { return m_stages; }
    const QList<CCompilerOption>& getOptions() const { return m_options; }
    /// Files and folders to remove when the current request is done.
    const QStringList& tempFiles() const { return m_tempFiles; }
    void clearTempFiles() { m_tempFiles.clear(); }

protected:
    /// Where the compiler's output files go: m_outputDir with "/" when set,
    /// else `tempFolder`.
    QString outputLocation(const QString& tempFolder) const;
    /// Creates a private folder for one compile (mode 0700, listed for
    /// removal) and writes `source` as UTF-8 into a new file <base><extension>
    /// in it. On failure returns false with nothing listed but what must be
    /// removed.
    bool writeSourceFile(const QString& source, QString* folder, QString* baseName, QString* sourcePath,
                         const QString& extension = QStringLiteral(".tmp"));
    /// writeSourceFile for a compile: on failure the compile's log says that the
    /// temporary file could not be written.
    bool writeCompileSource(const CompileInputData& input, CompileIntermediates* intermediates,
                            QString* folder, QString* baseName, QString* sourcePath);
    /// executableFor for a compile, kept in `intermediates` for the version row
    /// (versionOfRun): empty, with the compile's log saying there is no path to execute, when
    /// there is nothing to run.
    QStringList compileExecutable(const CompileInputData& input, CompileIntermediates* intermediates) const;
    /// The version text of the command the compile ran: getVersionStr(false) for the
    /// configuration's own executable, versionOf for any other (a custom compiler, with its
    /// user's arguments).
    QString versionOfRun(const CompileIntermediates& intermediates) const;
    /// `program` (as executableFor gives it) followed by the source path, the
    /// output base, the stage flag and `flags`, each one argument.
    static QStringList buildCommand(const QStringList& program, const QString& sourcePath,
                                    const QString& outputBase, const QString& stageFlag,
                                    const QStringList& flags);
    /// Runs `command` (program, then its arguments) and records the run in
    /// `intermediates`: its log, exit code, process result and text output, and
    /// the base name and folder of the files it leaves behind. The log of a
    /// program that could not start goes on to say so (compilerCannotStartText).
    static void runCommand(const QStringList& command, const QString& baseName, const QString& tempDirectory,
                           CompileIntermediates* intermediates);
    /// Message of a compile of a shader kind the compiler cannot handle.
    static QString unsupportedKindMessage(int kind);
    /// Whether the compiler's text output holds an error line.
    static bool hasErrorLines(const QString& compilerOutput);

    QStringList m_tempFiles;
    QString m_outputDir;
    QString m_name;
    QString m_executable;
    QList<CompilerWisdom::ShaderStage> m_stages;
    QList<CCompilerOption> m_options;
    QString m_description;
    QHash<QString, QVariant> m_optionValues;
};
