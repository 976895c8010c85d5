#pragma once

#include "toolkit/MOXTString.h"

/** Kind of a task-list row; the task list gives each kind its icon and prefix. */
struct TaskListType
{
    enum EType : int
    {
        eError = 0,
        eWarning = 1,
        eMaterial = 2,
        eInformation = 3,
    };
};

/** Task-list rows that one step of the program says again whole each time it runs. */
struct TaskListGroup
{
    enum EGroup : int
    {
        eEffects = 0,         ///< what the last load of the effects found
        eFramebuffers = 1,    ///< the render targets the view made last
        eRendererSupport = 2, ///< what the GL of the renderer started last lacks
        eCannotOpen = 3,      ///< that a file cannot be opened: one group per file
        eRendererVersion = 4, ///< whether the GL of the render-pass manager built last is too old
        eEffectsUnread = 5,   ///< that a file's effects cannot be read: one group per file
    };
};

/**
 * The one narrow channel through which the engine, the scene model, the effect loaders and
 * the dialogs report to the user without knowing the GUI: short status texts and task-list
 * rows. The shell owns the working implementation; objects built without a channel use
 * COutputControllerNull. Every call happens on the GUI thread and none fails.
 */
class COutputController
{
public:
    virtual ~COutputController() = default;

    /** Splits a GLSL compiler or effect-parser log into task-list rows. */
    virtual void TaskListAddItemParseJEXString(CMOXTString text, CMOXTString file) = 0;
    /** Splits an HLSL-style log into task-list rows. */
    virtual void TaskListAddItemParseMSFXString(CMOXTString text, CMOXTString file) = 0;
    virtual void TaskListClearAllItems() = 0;
    /** Shows text in the status bar for 1000 ms; an empty text clears it at once. */
    virtual void StatusSet(CMOXTString text) = 0;
    /** "Loading Effects ... " */
    virtual void StatusLoadingEffects() = 0;
    /** "Loading Effects ... " followed by path made absolute against the current directory. */
    virtual void StatusLoadingEffectsFile(CMOXTString path) = 0;
    /** "Ready." */
    virtual void StatusReady() = 0;
    virtual void TaskListAddItem(const CMOXTString& text, TaskListType::EType type) = 0;
    /** One row with file and line (line -1: none). */
    virtual void TaskListAddItem(const CMOXTString& text, const CMOXTString& file, int line,
                                 TaskListType::EType type) = 0;
    /** Said by a material's effect once it holds its file, read now or kept from before: the
     *  rows it writes after this (of its textures and checks) it writes again at every load,
     *  and a file it loads after this (a texture) is not its own. Nothing is shown. */
    virtual void EffectFileHeld() {}
    /** The rows given from now until TaskListEndGroup take the place of those the group
     *  (group and key) holds, where its first one stands (at the end when it holds none); every
     *  other row stays in its place. A channel without a task list ignores both. */
    virtual void TaskListBeginGroup(TaskListGroup::EGroup group, const CMOXTString& key = CMOXTString())
    {
        (void)group;
        (void)key;
    }
    virtual void TaskListEndGroup() {}

    /** The error row "Can't open file: <file>.", in place of the one said of the same file
     *  before (by whatever spelling it was named), so a file has one such row. */
    void TaskListCannotOpen(const CMOXTString& file);
    /** file was opened or read whole: the row saying it cannot be opened goes. */
    void TaskListFileOpened(const CMOXTString& file);
    /** The error row text, with shown in its file column, saying that the effects of file could
     *  not be read, in place of the one said of the same file before (by whatever spelling it
     *  was named), so a file has one such row. */
    void TaskListEffectsUnread(const CMOXTString& text, const CMOXTString& shown, const CMOXTString& file);
    /** file was read and declares an effect: the row saying its effects cannot be read goes. */
    void TaskListEffectsRead(const CMOXTString& file);
};

/** A group's rows said anew while it lives (TaskListBeginGroup, then TaskListEndGroup). */
class CTaskListGroupScope
{
public:
    CTaskListGroupScope(COutputController& output, TaskListGroup::EGroup group,
                        const CMOXTString& key = CMOXTString())
        : m_output(output)
    {
        m_output.TaskListBeginGroup(group, key);
    }
    ~CTaskListGroupScope() { m_output.TaskListEndGroup(); }
    CTaskListGroupScope(const CTaskListGroupScope&) = delete;
    CTaskListGroupScope& operator=(const CTaskListGroupScope&) = delete;

private:
    COutputController& m_output;
};

/** The process-wide channel that discards everything. */
class COutputControllerNull final : public COutputController
{
public:
    static COutputController* Instance();

    void TaskListAddItemParseJEXString(CMOXTString, CMOXTString) override {}
    void TaskListAddItemParseMSFXString(CMOXTString, CMOXTString) override {}
    void TaskListClearAllItems() override {}
    void StatusSet(CMOXTString) override {}
    void StatusLoadingEffects() override {}
    void StatusLoadingEffectsFile(CMOXTString) override {}
    void StatusReady() override {}
    void TaskListAddItem(const CMOXTString&, TaskListType::EType) override {}
    void TaskListAddItem(const CMOXTString&, const CMOXTString&, int, TaskListType::EType) override {}
};
