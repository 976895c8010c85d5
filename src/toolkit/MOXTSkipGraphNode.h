#pragma once

#include "toolkit/MOXTArray.h"

/**
 * One node of a CMOXTSkipGraphRoot: a key with the nodes it needs (dependencies) and the nodes that
 * need it (dependents). Other nodes are named by their position in the root's element list, which
 * stays valid when the list grows.
 */
template <typename T> class CMOXTSkipGraphNode
{
public:
    CMOXTSkipGraphNode() : m_Data() {}
    explicit CMOXTSkipGraphNode(const T& data) : m_Data(data) {}

    const T& GetData() const { return m_Data; }

    unsigned int GetNumDependencies() const { return m_Dependencies.GetSize(); }
    /** Position in the root's element list of dependency i (in the order recorded). */
    unsigned int GetDependency(unsigned int i) const { return m_Dependencies[i]; }
    unsigned int GetNumDependents() const { return m_Dependents.GetSize(); }
    unsigned int GetDependent(unsigned int i) const { return m_Dependents[i]; }

    bool HasDependency(unsigned int node) const { return Contains(m_Dependencies, node); }
    bool HasDependent(unsigned int node) const { return Contains(m_Dependents, node); }
    void AddDependency(unsigned int node) { m_Dependencies.AddLast(node); }
    void AddDependent(unsigned int node) { m_Dependents.AddLast(node); }

private:
    static bool Contains(const CMOXTArray<unsigned int>& list, unsigned int node)
    {
        for (unsigned int i = 0; i < list.GetSize(); ++i)
        {
            if (list[i] == node)
            {
                return true;
            }
        }
        return false;
    }

    T m_Data;
    CMOXTArray<unsigned int> m_Dependencies;
    CMOXTArray<unsigned int> m_Dependents;
};

/** An element of the graph's list: the FNV-1 hash of the key's bytes and its node. */
template <typename T> struct SMOXTHashElement
{
    SMOXTHashElement() : hash(0) {}

    unsigned int hash;
    CMOXTSkipGraphNode<T> node;
};
