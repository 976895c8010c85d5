/*
 * Opens the manual, the JEX format document and the window's small dialogs. Both documents go
 * through MOXOpenDocument with the controller's registry and the window's manual directory, and
 * differ in file name and last argument.
 */
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "dialogs/KivInfoDialog.h"
#include "gui_common/FeedbackDialog.h"
#include "gui_common/MOXOpenDocument.h"

#include <QFrame>
#include <QMessageBox>

// The documents and dialogs of the window's menus.

namespace
{
const char* const c_jexFormatDocumentName = "JEX Language Format.Specification.pdf";
} // namespace

void MOXKalmirWindow::OnUsageDialog()
{
    MOXOpenDocument(this, *KalmirController::GetController()->GetRegistry(), MANUAL_FILENAME, m_manualDir,
                    "UserManual");
}

void MOXKalmirWindow::OnUsageDialogJEX()
{
    MOXOpenDocument(this, *KalmirController::GetController()->GetRegistry(), c_jexFormatDocumentName,
                    m_manualDir, "JEXSpec");
}

void MOXKalmirWindow::OnAboutDialog()
{
    // The about box is a member and lasts between calls, unlike the dialogs below, which live on
    // the stack until exec() returns.
    m_about.tryShow(true);
}

void MOXKalmirWindow::OnFeedbackDialog()
{
    FeedbackDialog dialog(BaseTitle(), QString(), this);
    dialog.exec();
}

void MOXKalmirWindow::OnKIVInfoDialog()
{
    KivInfoDialog dialog(this);
    dialog.exec();
}

void MOXKalmirWindow::show32bitIncompatibilityDialog()
{
    // Has no parent, so exec() blocks input to the whole application until it is answered.
    QMessageBox box(
        QMessageBox::Warning, QString(),
        QStringLiteral("No 32-bit compatibility detected.\n\nTalvora offline compilers are 32-bit "
                       "executables and will fail to work otherwise."),
        QMessageBox::Ok);
    box.exec();
}
