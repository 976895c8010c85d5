#pragma once

// How a window says that an outside program it started has failed: the same box and the same
// words for every such program (the document opener, the texture tool).

#include <QtCore/QProcess>
#include <QtCore/QString>

class QMessageBox;
class QWidget;

/**
 * A warning box with an OK button over `parent` (a box of its own when null), titled `title`,
 * saying `text`: shown as it is, never read as markup, and selectable, so a path in it can be
 * copied. Not shown yet: see MOXShowProgramFailure, or exec() it where the caller waits anyway.
 */
QMessageBox* MOXProgramFailureBox(QWidget* parent, const QString& title, const QString& text);

/**
 * Shows a box made by MOXProgramFailureBox and returns at once: a failure seen while the window
 * does something else does not hold that up. The box goes once closed.
 */
void MOXShowProgramFailure(QMessageBox* box);

/** "Could not start the program: <program>". */
QString MOXNotStartedSentence(const QString& program);

/**
 * How a program that was started ended in failure: "The program <program> failed with exit
 * status <exitCode>." after a normal exit, "The program <program> stopped abnormally." after a
 * crash or a signal. Meant for an end other than a normal exit with status 0.
 */
QString MOXEndedSentence(const QString& program, int exitCode, QProcess::ExitStatus status);
