#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

/** Override state of one preprocessor name. */
enum DefineState : int
{
    DefineState_Off = 0,    ///< not overridden
    DefineState_On = 1,     ///< "#define NAME"
    DefineState_Custom = 2, ///< "#define NAME value"
};

/**
 * The preprocessor overrides of one editor panel: names mapped to a state,
 * written as "#define" lines into the text of every compile the panel asks for.
 */
class CDefinesOverrideDialogData
{
public:
    struct CIDefineVariable
    {
        CIDefineVariable() = default;
        CIDefineVariable(const DefineState& state, const std::string& value, bool nameMutable)
            : m_state(state), m_value(value), m_nameMutable(nameMutable)
        {
        }

        DefineState m_state = DefineState_Off;
        /** Written after the name in state 2; may be empty. */
        std::string m_value;
        /** Added by the user rather than found in the text; kept by a rescan
         * that no longer finds it. */
        bool m_nameMutable = false;
    };

    /** Entries whose state is not 0. */
    int getActiveDefinesCount() const;
    /** Every entry, in ascending name order. */
    std::vector<std::pair<std::string, CIDefineVariable>> getDefines() const;
    /** Inserts or overwrites the entry of name. */
    void setKey(const std::string& name, const DefineState& state, const std::string& value,
                bool nameMutable);
    /**
     * Merges the names found in the text: on a model that is empty or was
     * changed, adds the new names (off) and drops entries found no more unless
     * the user added them; clears m_changed. An unchanged, filled model is left
     * alone.
     */
    void postProcessData(const std::set<std::string>& names);
    /**
     * Writes one "#define" line per active entry after the text's first line:
     * state-1 names first, then state-2 names with their values, each group in
     * name order. A one-line text without a line feed gets one before them.
     */
    void applyActiveDefines(std::string& text) const;

    std::map<std::string, CIDefineVariable> m_defines;
    bool m_changed = false;
};
