#pragma once

#include "engine/COutputController.h"

#include <functional>
#include <vector>

/**
 * The channel the effect manager hands to its effects, textures and render passes: it passes
 * the status texts on and, while a load has a place for them, keeps the task-list rows that
 * load writes instead of showing them, so that the manager can show the rows of every effect
 * (those loaded now and those kept from before) in the order a load of all of them gives.
 */
class CEffectManagerRows final : public COutputController
{
public:
    /** One task-list row as written, in the form it was written in. */
    struct SRow
    {
        enum EForm
        {
            ePlain,
            eFileLine,
            eJEX,
            eMSFX,
        };
        EForm form;
        CMOXTString text;
        CMOXTString file;
        int line;
        TaskListType::EType type;
    };
    using Rows = std::vector<SRow>;

    /** output is not owned and must outlive this channel. */
    explicit CEffectManagerRows(COutputController* output) : m_pOutput(output) {}

    /** Where rows go from now on (null: shown at once); returns where they went before. */
    Rows* KeepIn(Rows* rows)
    {
        Rows* const before = m_pKeep;
        m_pKeep = rows;
        return before;
    }
    /** Whether an effect began loading its file anew since the flag was last cleared; a file
     *  loaded after the effect said it holds its own (a texture) does not count. */
    bool FileLoaded() const { return m_bFileLoaded; }
    /** The rows kept before the effect said it holds its file, all kept rows when it did not. */
    size_t FileRows() const { return m_bFileHeld ? m_uiFileRows : m_pKeep ? m_pKeep->size() : 0; }
    void ClearFileLoaded()
    {
        m_bFileLoaded = false;
        m_bFileHeld = false;
    }
    /** Shows one kept row; a log's lines that keep filters out are left out. */
    void Show(const SRow& row, const std::function<bool(const CMOXTString& line)>& keep) const;

    void TaskListAddItemParseJEXString(CMOXTString text, CMOXTString file) override;
    void TaskListAddItemParseMSFXString(CMOXTString text, CMOXTString file) override;
    void TaskListClearAllItems() override { m_pOutput->TaskListClearAllItems(); }
    void StatusSet(CMOXTString text) override { m_pOutput->StatusSet(text); }
    void StatusLoadingEffects() override { m_pOutput->StatusLoadingEffects(); }
    void StatusLoadingEffectsFile(CMOXTString path) override;
    void EffectFileHeld() override;
    void StatusReady() override { m_pOutput->StatusReady(); }
    void TaskListBeginGroup(TaskListGroup::EGroup group, const CMOXTString& key = CMOXTString()) override
    {
        m_pOutput->TaskListBeginGroup(group, key);
    }
    void TaskListEndGroup() override { m_pOutput->TaskListEndGroup(); }
    void TaskListAddItem(const CMOXTString& text, TaskListType::EType type) override;
    void TaskListAddItem(const CMOXTString& text, const CMOXTString& file, int line,
                         TaskListType::EType type) override;

private:
    void Add(const SRow& row);

    COutputController* m_pOutput;
    Rows* m_pKeep = nullptr;
    bool m_bFileLoaded = false;
    bool m_bFileHeld = false;
    size_t m_uiFileRows = 0;
};
