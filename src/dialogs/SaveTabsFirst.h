#pragma once

#include <functional>

/**
 * Runs a change of the scene that reloads the effects (a material's effect or texture, a
 * material added or put back) once the shader editor's tabs are saved, and says whether it
 * ran: when a save is cancelled or fails the change does not run and nothing changes. The
 * shell hands its own to the dialogs; an empty one runs the change at once.
 */
using SaveTabsFirst = std::function<bool(const std::function<void()>& change)>;

/** Runs change through saveFirst, or at once when it is empty; true when change ran. */
inline bool RunAfterSavingTabs(const SaveTabsFirst& saveFirst, const std::function<void()>& change)
{
    if (!saveFirst)
    {
        change();
        return true;
    }
    return saveFirst(change);
}
