#pragma once

#include "engine/COutputController.h"
#include <algorithm>

#include <string>
#include <cstddef>
#include <utility>
#include <vector>

// An output channel that keeps what the engine reports, one text per call, for tests to read;
// the rows of a group said anew take the place of the group's rows, as in the task list.
class CRecordingOutput : public COutputController
{
public:
    struct SItem
    {
        std::string text;
        std::string file;
        int line;
        TaskListType::EType type;
        int group = -1; ///< the group said when it came, -1 for none
        std::string key = {}; ///< the group's key (a file said per file)
    };

    void TaskListAddItemParseJEXString(CMOXTString text, CMOXTString file) override
    {
        Add(parsed, m_parsedAt, {Str(text), Str(file), -1, TaskListType::eError});
    }
    void TaskListAddItemParseMSFXString(CMOXTString text, CMOXTString file) override
    {
        Add(parsed, m_parsedAt, {Str(text), Str(file), -1, TaskListType::eError});
    }
    void TaskListClearAllItems() override { items.clear(); }
    void TaskListBeginGroup(TaskListGroup::EGroup group, const CMOXTString& key = CMOXTString()) override
    {
        m_group = group;
        m_key = Str(key);
        m_itemAt = TakeOut(items, group, m_key);
        m_parsedAt = TakeOut(parsed, group, m_key);
    }
    void TaskListEndGroup() override
    {
        m_group = -1;
        m_key.clear();
    }
    void StatusSet(CMOXTString text) override { status.push_back(Str(text)); }
    void StatusLoadingEffects() override { status.push_back("Loading Effects ... "); }
    void StatusLoadingEffectsFile(CMOXTString path) override { loadingFiles.push_back(Str(path)); }
    void StatusReady() override { status.push_back("Ready."); }
    void TaskListAddItem(const CMOXTString& text, TaskListType::EType type) override
    {
        Add(items, m_itemAt, {Str(text), "", -1, type});
    }
    void TaskListAddItem(const CMOXTString& text, const CMOXTString& file, int line,
                         TaskListType::EType type) override
    {
        Add(items, m_itemAt, {Str(text), Str(file), line, type});
    }

    std::vector<SItem> items;
    std::vector<SItem> parsed;
    std::vector<std::string> status;
    std::vector<std::string> loadingFiles;

private:
    // The group's rows out; where the first stood, or the end.
    static size_t TakeOut(std::vector<SItem>& rows, int group, const std::string& key)
    {
        const auto of = [group, &key](const SItem& r) { return r.group == group && r.key == key; };
        const size_t at = static_cast<size_t>(std::find_if(rows.begin(), rows.end(), of) - rows.begin());
        rows.erase(std::remove_if(rows.begin(), rows.end(), of), rows.end());
        return at;
    }
    void Add(std::vector<SItem>& rows, size_t& at, SItem item)
    {
        item.group = m_group;
        item.key = m_key;
        if (m_group < 0 || at > rows.size())
        {
            rows.push_back(std::move(item));
            return;
        }
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at++), std::move(item));
    }
    static std::string Str(const CMOXTString& s) { return s.c_str() ? s.c_str() : ""; }

    int m_group = -1;
    std::string m_key;
    size_t m_itemAt = 0;
    size_t m_parsedAt = 0;
};
