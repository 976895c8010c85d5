#pragma once

#include "engine/COutputController.h"

#include <QString>

/** One task-list row as it came in and as it is shown. */
struct TaskListItem
{
    QString sourceText;  ///< the text as it came in; kept, never shown
    QString description; ///< the message shown after the kind's prefix
    QString filePath;    ///< empty for none
    int lineNumber = -1; ///< -1 for none
    TaskListType::EType kind = TaskListType::eError;
};
