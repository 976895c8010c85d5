/*
 * Shows a tool tip only while the active action carries the recent-file property, and clears the
 * highlight together with its tip once the mouse is no longer over that action.
 */
#include "gui_common/RecentFilesMenu.h"

#include "gui_common/RecentFiles.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QToolTip>

RecentFilesMenu::RecentFilesMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

bool RecentFilesMenu::event(QEvent* e)
{
    if (!e)
        return false;
    if (e->type() == QEvent::ToolTip)
    {
        QHelpEvent* help = static_cast<QHelpEvent*>(e);
        QAction* active = activeAction();
        if (active && !active->toolTip().isEmpty() && active->property(g_recentFileProperty).isValid())
        {
            QToolTip::showText(help->globalPos(), active->toolTip(), this);
            return true;
        }
        // The event is consumed here too, so the base menu never shows a tip for an action without
        // the property.
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QMenu::event(e);
}

void RecentFilesMenu::mouseMoveEvent(QMouseEvent* e)
{
    // The base class goes first, so activeAction() below already reflects this move.
    QMenu::mouseMoveEvent(e);
    QAction* active = activeAction();
    if (active && actionAt(e->localPos().toPoint()) != active)
    {
        setActiveAction(nullptr);
        QToolTip::hideText();
    }
}
