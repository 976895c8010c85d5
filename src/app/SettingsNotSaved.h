#pragma once

#include <QString>

class KalmirController;

/**
 * Tells the user once that settings could not be stored: a warning row in the task list and
 * the status line while the main window shows them, and always a line on standard error,
 * which outlives the window (the layout and the settings are saved as it closes and at exit).
 */
void ReportSettingsNotSaved(KalmirController& controller, const QString& message);

/** The sentence for a failed save of what (e.g. "The window layout"), naming the store file
 *  and the system's reason of the latest failed save. */
QString SettingsNotSavedText(const QString& what);
