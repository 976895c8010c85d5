#pragma once

#include "engine/COutputController.h"

#include <QString>

class KalmirController;

/**
 * The working output channel: status texts go to the controller's status
 * text (shown for 1000 ms), task-list rows to the task list registered with
 * the controller, fetched anew at every call. Calls made while no task list is
 * registered are dropped. Texts are read as UTF-8.
 */
class COutputControllerImpl final : public COutputController
{
public:
    /** controller is not owned and must outlive the channel. */
    explicit COutputControllerImpl(KalmirController* controller);

    void TaskListAddItemParseJEXString(CMOXTString text, CMOXTString file) override;
    void TaskListAddItemParseMSFXString(CMOXTString text, CMOXTString file) override;
    void TaskListClearAllItems() override;
    void StatusSet(CMOXTString text) override;
    void StatusLoadingEffects() override;
    void StatusLoadingEffectsFile(CMOXTString path) override;
    void StatusReady() override;
    void TaskListBeginGroup(TaskListGroup::EGroup group, const CMOXTString& key = CMOXTString()) override;
    void TaskListEndGroup() override;
    void TaskListAddItem(const CMOXTString& text, TaskListType::EType type) override;
    void TaskListAddItem(const CMOXTString& text, const CMOXTString& file, int line,
                         TaskListType::EType type) override;

    /** "Loading Effects ... " followed by path, a relative path (also an empty one) put
     *  behind the current directory and one separator, without any cleaning. */
    static QString LoadingEffectsText(const QString& path);

private:
    KalmirController* m_controller;
};
