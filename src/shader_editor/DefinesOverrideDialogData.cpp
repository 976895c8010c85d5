/*
 * Keeps a name-sorted map of preprocessor overrides and writes its active entries into source
 * text. Overrides enter through setKey, postProcessData reconciles the map with the names a scan
 * found, and applyActiveDefines inserts the result. m_changed gates the reconciling of a map that
 * is already filled.
 */
#include "shader_editor/DefinesOverrideDialogData.h"

int CDefinesOverrideDialogData::getActiveDefinesCount() const
{
    int count = 0;
    for (const auto& entry : m_defines)
        if (entry.second.m_state != DefineState_Off)
            ++count;
    return count;
}

std::vector<std::pair<std::string, CDefinesOverrideDialogData::CIDefineVariable>>
CDefinesOverrideDialogData::getDefines() const
{
    return {m_defines.begin(), m_defines.end()};
}

void CDefinesOverrideDialogData::setKey(const std::string& name, const DefineState& state,
                                        const std::string& value, bool nameMutable)
{
    m_defines[name] = CIDefineVariable(state, value, nameMutable);
}

void CDefinesOverrideDialogData::postProcessData(const std::set<std::string>& names)
{
    if (!m_changed && !m_defines.empty())
        return;

    // emplace leaves an existing entry as it is, so a rescan keeps the state and value already
    // chosen.
    for (const std::string& name : names)
        m_defines.emplace(name, CIDefineVariable());

    // The map now holds at least the scanned names, so equal sizes mean nothing to drop. With A
    // and C held and A and B scanned, it has 3 entries against 2, and C goes unless m_nameMutable.
    if (m_defines.size() != names.size())
    {
        for (auto it = m_defines.begin(); it != m_defines.end();)
        {
            if (!it->second.m_nameMutable && names.count(it->first) == 0)
                it = m_defines.erase(it);
            else
                ++it;
        }
    }
    m_changed = false;
}

void CDefinesOverrideDialogData::applyActiveDefines(std::string& text) const
{
    std::string lines;
    for (const auto& entry : m_defines)
        if (entry.second.m_state == DefineState_On)
            lines += "#define " + entry.first + "\n";
    for (const auto& entry : m_defines)
        if (entry.second.m_state == DefineState_Custom)
            lines += "#define " + entry.first + " " + entry.second.m_value + "\n";
    if (lines.empty())
        return;

    const std::size_t lineFeed = text.find('\n');
    if (lineFeed != std::string::npos)
    {
        text.insert(lineFeed + 1, lines);
        return;
    }
    // A single line without its line feed: end it first, or the first define
    // would run on from the text's last character.
    if (!text.empty())
        text += '\n';
    text += lines;
}
