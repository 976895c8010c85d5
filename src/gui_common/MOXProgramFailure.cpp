/*
 * Builds the warning box and its sentences separately from showing it, so a caller can either wait
 * on the box or let MOXShowProgramFailure open it and return.
 */
#include "gui_common/MOXProgramFailure.h"

#include <QtWidgets/QMessageBox>

QMessageBox* MOXProgramFailureBox(QWidget* parent, const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    // A path or a program's words may hold '<' or '&': they are shown as they are.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return box;
}

void MOXShowProgramFailure(QMessageBox* box)
{
    // Set here and not when the box is made, as a caller that uses exec() deletes the box itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QString MOXNotStartedSentence(const QString& program)
{
    return QStringLiteral("Could not start the program: ") + program;
}

QString MOXEndedSentence(const QString& program, int exitCode, QProcess::ExitStatus status)
{
    // The exit code means something only after a normal exit, so a crash leaves it out.
    return QStringLiteral("The program ") + program +
           (status == QProcess::NormalExit ? QStringLiteral(" failed with exit status %1.").arg(exitCode)
                                           : QStringLiteral(" stopped abnormally."));
}
