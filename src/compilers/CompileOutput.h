#pragma once

#include "compilers/CErrorWarning.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QString>

/// The result of compiling one shader.
///
/// Line numbers in `lineCycles` and `markedLines` are relative to the shader;
/// add `firstLine` to get the line of the file they are about: the file the
/// request came from, or `sourceFile` when the effect read the shader's text
/// from a file of its own. A marked line is stored as line | c_errorFlag or
/// line | c_warningFlag.
struct CompileOutput
{
    /// The flags lie above every line number a mark can hold (c_lineMask), so
    /// no line reads as another however long the text; a number beyond
    /// c_lineMask names no line the editor can hold and is never stored.
    static constexpr unsigned int c_errorFlag = 0x40000000u;
    static constexpr unsigned int c_warningFlag = 0x80000000u;
    static constexpr unsigned int c_lineMask = 0x3FFFFFFFu;

    static constexpr unsigned int markLine(unsigned int mark) { return mark & c_lineMask; }
    static constexpr unsigned int markFlag(unsigned int mark) { return mark & ~c_lineMask; }
    /// Adds the mark of `line` (decimal digits, as a compiler printed them) to
    /// `marks`; a number too large for a mark is left out.
    static void addMark(QSet<unsigned int>& marks, const QString& line, unsigned int flag)
    {
        bool ok = false;
        const qulonglong number = line.toULongLong(&ok);
        if (ok && number <= c_lineMask)
            marks.insert(static_cast<unsigned int>(number) | flag);
    }

    qint64 id = 0;
    bool success = false;
    QString log;
    QString disassembly;
    QString disassemblyTitle;
    qint32 exitCode = 0;
    qint32 firstLine = 0;
    QMap<int, int> lineCycles;
    QSet<unsigned int> markedLines;
    QList<CErrorWarning> errorsWarnings;
    qint32 processResult = 0; ///< 0 normal exit, 1 failed to start, timed out or crashed
    QList<QPair<QString, QString>> profileRows;
    QString shaderName;
    /// The file an effect's FILE entry read the shader's text from, as a path the kernel
    /// opens; empty when the text is the request's own (a single shader, or an effect's
    /// [GLSL_CODE] block). The lines of a result with a source file are lines of that file
    /// (firstLine 0).
    QString sourceFile;
    /// The line of the request's text that names `sourceFile` (its FILE entry); 0 without one.
    qint32 sourceLine = 0;

    /// The process runner's outcome lines, with which `log` starts when a
    /// compiler timed out or crashed.
    static constexpr const char* c_timedOutLine = "Process timed out\n";
    static constexpr const char* c_crashedLine = "Compiler process crashed with unknown error\n";

    /// How a compiler that gave no answer ended.
    enum class ENoAnswer
    {
        None, ///< the compiler ran to a normal exit (processResult 0)
        FailedToStart,
        TimedOut,
        Crashed,
    };

    /// Why the compiler gave no answer, read from the process runner's outcome line, which
    /// `log` holds whenever processResult is 1.
    ENoAnswer noAnswer() const
    {
        if (processResult == 0)
            return ENoAnswer::None;
        if (log.startsWith(QLatin1String(c_timedOutLine)))
            return ENoAnswer::TimedOut;
        if (log.startsWith(QLatin1String(c_crashedLine)))
            return ENoAnswer::Crashed;
        return ENoAnswer::FailedToStart;
    }
};

Q_DECLARE_METATYPE(CompileOutput)
