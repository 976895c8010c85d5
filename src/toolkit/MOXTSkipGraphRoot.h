#pragma once

#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTHash.h"
#include "toolkit/MOXTSkipGraphNode.h"

#include <vector>

/**
 * A dependency graph over keys of type T. A key is known by the FNV-1 hash of its bytes as they lie
 * in memory (for a pointer, the pointer's bytes); keys with equal hashes share one node. Nodes are
 * kept in the order they were added.
 */
template <typename T> class CMOXTSkipGraphRoot
{
public:
    /** Adds a node for key unless one with the same non-zero hash exists; true always. */
    bool AddNode(const T& key)
    {
        const unsigned int hash = HashOf(key);
        if (hash != 0 && FindByHash(hash) >= 0)
        {
            return true;
        }
        SMOXTHashElement<T> element;
        element.hash = hash;
        element.node = CMOXTSkipGraphNode<T>(key);
        m_Elements.AddLast(element);
        return true;
    }

    /**
     * Records that key's node needs dependency's node. False for an empty graph, a zero hash, an unknown
     * key or a node depending on itself; true (and no change) when the dependency is already recorded.
     */
    bool AddNodeDependency(const T& key, const T& dependency)
    {
        if (m_Elements.GetSize() == 0)
        {
            return false;
        }
        const unsigned int keyHash = HashOf(key);
        const unsigned int dependencyHash = HashOf(dependency);
        if (keyHash == 0 || dependencyHash == 0)
        {
            return false;
        }
        const int from = FindByHash(keyHash);
        const int to = FindByHash(dependencyHash);
        if (from < 0 || to < 0 || from == to)
        {
            return false;
        }
        CMOXTSkipGraphNode<T>& node = m_Elements[static_cast<unsigned int>(from)].node;
        if (node.HasDependency(static_cast<unsigned int>(to)))
        {
            return true;
        }
        node.AddDependency(static_cast<unsigned int>(to));
        CMOXTSkipGraphNode<T>& needed = m_Elements[static_cast<unsigned int>(to)].node;
        if (!needed.HasDependent(static_cast<unsigned int>(from)))
        {
            needed.AddDependent(static_cast<unsigned int>(from));
        }
        return true;
    }

    /**
     * Records that node `from` needs node `to`, both by position, without looking for an earlier record
     * of the pair: for builders that visit each pair once. False for a position out of range or a node
     * depending on itself.
     */
    bool AddNodeDependencyAt(unsigned int from, unsigned int to)
    {
        if (from >= m_Elements.GetSize() || to >= m_Elements.GetSize() || from == to)
        {
            return false;
        }
        m_Elements[from].node.AddDependency(to);
        m_Elements[to].node.AddDependent(from);
        return true;
    }

    /**
     * Appends to list the keys of node's dependencies, each preceded by its own, depth first in the
     * order recorded, then node's own key. A node reached along several paths is appended once, and a
     * node already on the current path is not entered again, so cycles end the walk.
     */
    void RecursiveSortedListAdd(CMOXTArray<T>& list, unsigned int nodeIndex) const
    {
        if (nodeIndex >= m_Elements.GetSize())
        {
            return;
        }
        // 0 unvisited, 1 on the current path, 2 appended.
        std::vector<unsigned char> state(m_Elements.GetSize(), 0);
        struct SFrame
        {
            unsigned int node;
            unsigned int next;
        };
        std::vector<SFrame> stack;
        stack.push_back({nodeIndex, 0});
        state[nodeIndex] = 1;
        while (!stack.empty())
        {
            SFrame& top = stack.back();
            const CMOXTSkipGraphNode<T>& node = m_Elements[top.node].node;
            if (top.next < node.GetNumDependencies())
            {
                const unsigned int dependency = node.GetDependency(top.next++);
                if (state[dependency] == 0)
                {
                    state[dependency] = 1;
                    stack.push_back({dependency, 0});
                }
                continue;
            }
            state[top.node] = 2;
            list.AddLast(node.GetData());
            stack.pop_back();
        }
    }

    /** Position of the node whose key hashes like key's bytes; -1 when none. */
    int FindNode(const T& key) const { return FindByHash(HashOf(key)); }

    /**
     * True when some node needs itself through its dependencies; *cycleNode then receives the position
     * of a node on such a cycle.
     */
    bool FindCycle(unsigned int* cycleNode) const
    {
        const unsigned int count = m_Elements.GetSize();
        std::vector<unsigned char> state(count, 0);
        std::vector<std::pair<unsigned int, unsigned int>> stack;
        for (unsigned int start = 0; start < count; ++start)
        {
            if (state[start] != 0)
            {
                continue;
            }
            stack.push_back({start, 0});
            state[start] = 1;
            while (!stack.empty())
            {
                std::pair<unsigned int, unsigned int>& top = stack.back();
                const CMOXTSkipGraphNode<T>& node = m_Elements[top.first].node;
                if (top.second < node.GetNumDependencies())
                {
                    const unsigned int dependency = node.GetDependency(top.second++);
                    if (state[dependency] == 1)
                    {
                        if (cycleNode)
                        {
                            *cycleNode = dependency;
                        }
                        return true;
                    }
                    if (state[dependency] == 0)
                    {
                        state[dependency] = 1;
                        stack.push_back({dependency, 0});
                    }
                    continue;
                }
                state[top.first] = 2;
                stack.pop_back();
            }
        }
        return false;
    }

    unsigned int GetNumNodes() const { return m_Elements.GetSize(); }
    const CMOXTSkipGraphNode<T>& GetNode(unsigned int i) const { return m_Elements[i].node; }
    unsigned int GetHash(unsigned int i) const { return m_Elements[i].hash; }

    /** Forgets every node. */
    void Clear() { m_Elements = CMOXTArray<SMOXTHashElement<T>>(); }

private:
    static unsigned int HashOf(const T& key) { return CMOXTHash(&key, sizeof(T)).GetHash(); }

    int FindByHash(unsigned int hash) const
    {
        for (unsigned int i = 0; i < m_Elements.GetSize(); ++i)
        {
            if (m_Elements[i].hash == hash)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    CMOXTArray<SMOXTHashElement<T>> m_Elements;
};
