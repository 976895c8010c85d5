#pragma once

#include "engine/COutputController.h"

#include <string>
#include <vector>

/**
 * The groups of a task list's rows, one entry per row in row order, for a list that keeps its
 * rows in step with it: which rows a group's new start takes out, and where the rows given
 * next go (the end, or the place of the group being said anew). A group is a kind and a key:
 * a kind said per file has one group for each file.
 */
class CTaskListGroups
{
public:
    /** Rows first to first + count - 1. */
    struct SRun
    {
        int first;
        int count;
    };

    /** Starts saying the group of kind and key anew: the runs of its rows, from the bottom up,
     *  so that the list takes each out in turn with the rows above keeping their numbers. Its
     *  next rows go where its first one stood, at the end when it had none. A group still open
     *  ends. */
    std::vector<SRun> Begin(TaskListGroup::EGroup kind, const std::string& key = std::string())
    {
        std::vector<SRun> runs;
        const int group = Id(kind, key);
        m_open = group;
        m_at = -1;
        for (int row = static_cast<int>(m_groups.size()) - 1; row >= 0; --row)
        {
            if (m_groups[static_cast<size_t>(row)] != group)
                continue;
            int start = row;
            while (start > 0 && m_groups[static_cast<size_t>(start - 1)] == group)
                --start;
            runs.push_back({start, row - start + 1});
            m_groups.erase(m_groups.begin() + start, m_groups.begin() + row + 1);
            m_at = start;
            row = start;
        }
        if (m_at < 0)
            m_at = static_cast<int>(m_groups.size());
        return runs;
    }
    /** Whether a group is being said (Begin without its End). */
    bool IsOpen() const { return m_open >= 0; }
    /** Rows given from now on go at the end, in no group. */
    void End() { m_open = -1; }
    /** Where count rows given now go; they are counted from then on. */
    int Add(int count)
    {
        const int at = m_open >= 0 ? m_at : static_cast<int>(m_groups.size());
        m_groups.insert(m_groups.begin() + at, static_cast<size_t>(count), m_open);
        if (m_open >= 0)
            m_at += count;
        return at;
    }
    /** Every row gone; a group being said stays open, now at the end. */
    void Clear()
    {
        m_groups.clear();
        m_at = 0;
    }

private:
    struct SGroup
    {
        int kind;
        std::string key;
    };
    /** The number of the group of kind and key, given at its first use. */
    int Id(TaskListGroup::EGroup kind, const std::string& key)
    {
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_ids[i].kind == kind && m_ids[i].key == key)
                return static_cast<int>(i);
        m_ids.push_back({kind, key});
        return static_cast<int>(m_ids.size() - 1);
    }

    /** Every group said since the list was made, by number; the few files a session cannot
     *  open are all the keys it holds. */
    std::vector<SGroup> m_ids;
    std::vector<int> m_groups; ///< per row: its group's number, -1 for none
    int m_open = -1;
    int m_at = 0;
};
