/*
 * An event filter on the dialog swallows a Return or Enter key press that reaches it while the
 * given line edit has the focus, before the dialog's own key handling can act on it.
 */
#include "dialogs/ReturnInNameField.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>

namespace
{
/** Installed on the dialog: takes the Return the field passed on when it had the focus. */
class CReturnStop : public QObject
{
public:
    CReturnStop(QDialog& dialog, QLineEdit& field) : QObject(&dialog), m_dialog(dialog), m_field(field) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_dialog || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || m_dialog.focusWidget() != &m_field)
            return false;
        event->accept();
        return true;
    }

private:
    QDialog& m_dialog;
    QLineEdit& m_field;
};
} // namespace

void KeepOpenOnReturnIn(QDialog& dialog, QLineEdit& field)
{
    // The filter is the dialog's child and is deleted with it; of field only the address is
    // compared.
    dialog.installEventFilter(new CReturnStop(dialog, field));
}
