#pragma once

#include <QString>

class KalmirController;

/**
 * Tells the user once that settings could not be stored: a warning row in the task list and
 * the status line while the main window shows them (ShowWarning), and always a line on
 * standard error (WarnOnStandardError), which outlives the window (the layout and the
 * settings are saved as it closes and at exit).
 */
void ReportSettingsNotSaved(KalmirController& controller, const QString& message);

/** A warning row in the task list, while one is registered, and the same text on the status
 *  line, kept there until another replaces it. GUI thread. */
void ShowWarning(KalmirController& controller, const QString& message);

/** One line "moxkalmir: <message>" on standard error, flushed; any thread. */
void WarnOnStandardError(const QString& message);

/** The sentence for a failed save of what (e.g. "The window layout"), naming the store file
 *  and the system's reason of the latest failed save. */
QString SettingsNotSavedText(const QString& what);
