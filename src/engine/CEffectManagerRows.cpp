/*
 * Stores task-list rows while a list is set and otherwise prints them at once. Each writer packs
 * its arguments into an SRow tagged with its form, and Show later unpacks that tag into the
 * matching output call. The two file flags mark where an effect's file rows end.
 */
#include "engine/CEffectManagerRows.h"

#include <string>

void CEffectManagerRows::Add(const SRow& row)
{
    if (m_pKeep)
        m_pKeep->push_back(row);
    else
        Show(row, nullptr);
}

void CEffectManagerRows::Show(const SRow& row, const std::function<bool(const CMOXTString&)>& keep) const
{
    switch (row.form)
    {
    case SRow::ePlain:
        m_pOutput->TaskListAddItem(row.text, row.type);
        return;
    case SRow::eFileLine:
        m_pOutput->TaskListAddItem(row.text, row.file, row.line, row.type);
        return;
    case SRow::eMSFX:
        m_pOutput->TaskListAddItemParseMSFXString(row.text, row.file);
        return;
    case SRow::eJEX:
        break;
    }
    // Without a filter the log goes on in one piece.
    if (!keep)
    {
        m_pOutput->TaskListAddItemParseJEXString(row.text, row.file);
        return;
    }
    const std::string all = row.text.c_str() ? row.text.c_str() : "";
    std::string shown;
    size_t start = 0;
    while (start < all.size())
    {
        // Each piece keeps its newline: "a\nb" gives "a\n", then "b".
        size_t end = all.find('\n', start);
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string line = all.substr(start, end - start);
        // The filter sees the line without its ending, while the original is what gets shown.
        std::string bare = line;
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r'))
            bare.pop_back();
        if (keep(CMOXTString(bare.c_str())))
            shown += line;
        start = end;
    }
    // A log filtered down to nothing adds no row.
    if (!shown.empty())
        m_pOutput->TaskListAddItemParseJEXString(CMOXTString(shown.c_str()), row.file);
}

void CEffectManagerRows::TaskListAddItemParseJEXString(CMOXTString text, CMOXTString file)
{
    // Show ignores the line and type of a log row, so these two are fillers.
    Add({SRow::eJEX, text, file, -1, TaskListType::eError});
}

void CEffectManagerRows::TaskListAddItemParseMSFXString(CMOXTString text, CMOXTString file)
{
    Add({SRow::eMSFX, text, file, -1, TaskListType::eError});
}

void CEffectManagerRows::StatusLoadingEffectsFile(CMOXTString path)
{
    // Loads after EffectFileHeld are not the effect's own file.
    if (!m_bFileHeld)
        m_bFileLoaded = true;
    m_pOutput->StatusLoadingEffectsFile(path);
}

void CEffectManagerRows::EffectFileHeld()
{
    // The first call sets the boundary; later ones must not move it.
    if (m_bFileHeld)
        return;
    m_bFileHeld = true;
    m_uiFileRows = m_pKeep ? m_pKeep->size() : 0;
}

void CEffectManagerRows::TaskListAddItem(const CMOXTString& text, TaskListType::EType type)
{
    Add({SRow::ePlain, text, CMOXTString(""), -1, type});
}

void CEffectManagerRows::TaskListAddItem(const CMOXTString& text, const CMOXTString& file, int line,
                                         TaskListType::EType type)
{
    Add({SRow::eFileLine, text, file, line, type});
}
