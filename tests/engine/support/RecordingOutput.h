#pragma once

#include "engine/COutputController.h"

#include <string>
#include <vector>

// An output channel that keeps what the engine reports, one text per call, for tests to read.
class CRecordingOutput : public COutputController
{
public:
    struct SItem
    {
        std::string text;
        std::string file;
        int line;
        TaskListType::EType type;
    };

    void TaskListAddItemParseJEXString(CMOXTString text, CMOXTString file) override
    {
        parsed.push_back({Str(text), Str(file), -1, TaskListType::eError});
    }
    void TaskListAddItemParseMSFXString(CMOXTString text, CMOXTString file) override
    {
        parsed.push_back({Str(text), Str(file), -1, TaskListType::eError});
    }
    void TaskListClearAllItems() override { items.clear(); }
    void StatusSet(CMOXTString text) override { status.push_back(Str(text)); }
    void StatusLoadingEffects() override { status.push_back("Loading Effects ... "); }
    void StatusLoadingEffectsFile(CMOXTString path) override { loadingFiles.push_back(Str(path)); }
    void StatusReady() override { status.push_back("Ready."); }
    void TaskListAddItem(const CMOXTString& text, TaskListType::EType type) override
    {
        items.push_back({Str(text), "", -1, type});
    }
    void TaskListAddItem(const CMOXTString& text, const CMOXTString& file, int line,
                         TaskListType::EType type) override
    {
        items.push_back({Str(text), Str(file), line, type});
    }

    std::vector<SItem> items;
    std::vector<SItem> parsed;
    std::vector<std::string> status;
    std::vector<std::string> loadingFiles;

private:
    static std::string Str(const CMOXTString& s) { return s.c_str() ? s.c_str() : ""; }
};
