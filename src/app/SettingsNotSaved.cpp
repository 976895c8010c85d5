#include "app/SettingsNotSaved.h"

#include "app/KalmirController.h"
#include "panels/ITaskList.h"
#include "prefs/MOXPreferences.h"

#include <cstdio>

void ReportSettingsNotSaved(KalmirController& controller, const QString& message)
{
    ShowWarning(controller, message);
    WarnOnStandardError(message);
}

void ShowWarning(KalmirController& controller, const QString& message)
{
    if (ITaskList* list = controller.GetTaskList())
        list->AddItem(message, TaskListType::eWarning);
    // Kept until another text replaces it: a second is too short to read a file name.
    emit controller.StatusChanged(message, 0);
}

void WarnOnStandardError(const QString& message)
{
    // One call for the whole line: lines of two threads do not mix.
    std::fprintf(stderr, "moxkalmir: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString SettingsNotSavedText(const QString& what)
{
    const MOXPreferences::SSaveFailure failure = MOXPreferences::lastSaveFailure();
    return QStringLiteral("%1 could not be saved to \"%2\": %3")
        .arg(what, QString::fromStdString(failure.file), QString::fromStdString(failure.reason));
}
