/*
 * Reports failed and successful file access through task-list groups keyed by file. A failure puts
 * one error row in its group; the matching success opens the same group and adds nothing, which
 * removes that row.
 */
#include "engine/COutputController.h"

#include "toolkit/MOXTKernelPath.h"

#include <string>

namespace
{
// One file, one group, whichever spelling names it.
CMOXTString FileKey(const CMOXTString& file)
{
    // A null string is replaced by an empty one before the path is built.
    return CMOXTString(MOXTKernelPath(file.c_str() ? file.c_str() : "").c_str());
}
} // namespace

COutputController* COutputControllerNull::Instance()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static COutputControllerNull instance;
    return &instance;
}

void COutputController::TaskListCannotOpen(const CMOXTString& file)
{
    // The scope needs a name: an unnamed temporary would end the group before the row is added.
    const CTaskListGroupScope group(*this, TaskListGroup::eCannotOpen, FileKey(file));
    CMOXTString text("Can't open file: ");
    text += file;
    text += ".";
    TaskListAddItem(text, TaskListType::eError);
}

void COutputController::TaskListFileOpened(const CMOXTString& file)
{
    // Said anew with nothing.
    const CTaskListGroupScope group(*this, TaskListGroup::eCannotOpen, FileKey(file));
}

void COutputController::TaskListEffectsUnread(const CMOXTString& text, const CMOXTString& shown,
                                              const CMOXTString& file)
{
    const CTaskListGroupScope group(*this, TaskListGroup::eEffectsUnread, FileKey(file));
    TaskListAddItem(text, shown, -1, TaskListType::eError);
}

void COutputController::TaskListEffectsRead(const CMOXTString& file)
{
    const CTaskListGroupScope group(*this, TaskListGroup::eEffectsUnread, FileKey(file));
}
