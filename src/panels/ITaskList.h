#pragma once

#include "engine/COutputController.h"

#include <QString>

/**
 * What the controller and the output channel ask of the task list: rows of
 * errors, warnings, material and information messages, and compiler or
 * effect-parser logs split into rows. The main window registers the one task
 * list with the controller while it builds its docks; a test can register a fake.
 */
class ITaskList
{
public:
    virtual ~ITaskList() = default;

    /** One row without file and line. */
    virtual void AddItem(const QString& text, TaskListType::EType kind) = 0;
    /** One row with file and line (-1: no line). */
    virtual void AddItem(const QString& text, const QString& file, int line, TaskListType::EType kind) = 0;
    /** One row per line of a GLSL compiler or effect-parser log. */
    virtual void AddItemParseJEXString(const QString& log, const QString& file) = 0;
    /** One row per line of an HLSL-style log. */
    virtual void AddItemParseMSFXString(const QString& log, const QString& file) = 0;
    virtual void ClearAllItems() = 0;
    /** The rows added from now until EndGroup take the place of the rows of the group (group
     *  and key), where its first one stands (at the end when it has none); the other rows stay
     *  in their place. A list that keeps no groups appends them. */
    virtual void BeginGroup(TaskListGroup::EGroup group, const QString& key = QString())
    {
        (void)group;
        (void)key;
    }
    virtual void EndGroup() {}
};
