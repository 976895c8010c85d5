#include "app/MOXKalmirWindow.h"

#include "dialogs/PreferencesDialog.h"

void MOXKalmirWindow::OnPreferencesDialog()
{
    // The one dialog of the window; it reloads its controls each time it is shown.
    m_preferences->exec();
}
