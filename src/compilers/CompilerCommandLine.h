#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The program and leading arguments a typed compiler command runs. Text that, as it stands,
/// names a file is that one program, blanks and all, as a path saved from a file dialog before
/// was kept. Otherwise it is read as a POSIX shell reads a command line: blanks (spaces, tabs,
/// line feeds) outside quotes separate words; single quotes keep everything up to the next single
/// quote; double quotes keep blanks, a backslash in them escaping only '$', '`', '"', '\' and a
/// line feed; outside quotes a backslash keeps the next character; a quote left open runs to the
/// end of the text. Nothing is expanded: the home folder was taken when the command was given
/// (absoluteCompilerPath), so a "~" here is a name. Where that reading's program names no file
/// and the reading commands were saved by before does (blanks outside double quotes separate
/// words, double quotes group, three in a row are one quote, apostrophes and backslashes are
/// characters of names), that one holds, so "/home/u/bob's/cc -x" runs the program it ran.
/// Where neither names a file, the program is named by the path the text gives: text without
/// quotes or backslashes, and text that leaves a quote open (which no shell runs), is an unquoted
/// path up to its last word holding a '/' before any option ("-..."), blanks and all; other text the shell's reading, unless only the earlier reading's
/// program lies in a folder that is there. Empty for text that holds no word.
QStringList compilerCommandLine(const QString& typed);

/// The compiler text to keep for a command the user gives now: the same command
/// (compilerCommandLine reads it back as the same words) with its program, found by
/// compilerCommandLine's rule against the files there now, taken as a shell takes it once: an
/// unquoted "~" or "~/" starting it as the home folder ($HOME, else the user's entry in the
/// password file), and a relative path holding a '/' made absolute against the current folder as it is now
/// (MOXTKernelPath), so that a folder made current later (a scene opened) does not change the
/// program it names. A program changed so, or one holding blanks that the text gave unquoted, is
/// written in double quotes when it needs them; the arguments after it are kept as typed. Text
/// whose program needs no change (an absolute path, quoted or not, a bare name looked up on PATH
/// when it runs) and empty text are kept as given.
QString absoluteCompilerPath(const QString& typed);

/// Why the program a compiler command runs (the first word of compilerCommandLine, found on PATH
/// when it holds no '/', as the runner finds it) cannot start: "there is no such file", "it is a
/// folder", "it is not a regular file" or "it is not executable". Empty when it names an
/// executable file.
QString compilerStartProblem(const QString& program);

/// Why a program that could not start did not: compilerStartProblem, or, for a file that looks
/// runnable, "the system could not run it" (a script whose interpreter is missing, a program for
/// another machine).
QString compilerStartFailure(const QString& program);

/// What the editor's log says of a compiler that could not start: the program, why
/// (compilerStartFailure) and where to choose another
/// (ICompilerConfiguration::c_msgChooseInPreferences).
QString compilerCannotStartText(const QString& program);

/// What tells apart the program file a command's program names (found on PATH when it holds no
/// '/', as the runner finds it): its device, inode, size, modification time in nanoseconds and
/// the digest of its bytes (read again only when its change time moves, keptProgramDigest),
/// followed through links. Empty when no such file can be examined.
QByteArray programFileIdentity(const QString& program);
