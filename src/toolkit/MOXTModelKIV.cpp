/*
 * Manages a model's lifetime, its current time and the filling of its matrix caches. The record
 * behind m_pImpl marks the model as loaded, and its fromMemory flag decides whether Destroy may
 * free the scene arrays. InitImpl has to run after the scene fields are filled, because it sizes
 * the caches by numNodes and computes the frame 0 matrices at once. SetFrame only splits and
 * stores the time and leaves the cached matrices alone.
 */
#include "toolkit/MOXTModelKIV.h"

#include "toolkit/MOXTModelKIVImpl.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void FreeImpl(SMOXTModelKIVImpl* impl)
{
    if (!impl)
        return;
    std::free(impl->cachedFrame);
    std::free(impl->worldCache);
    std::free(impl->worldCacheFrame0);
    std::free(impl);
}

} // namespace

CMOXTModelKIV::CMOXTModelKIV() : m_pImpl(nullptr)
{
    ClearFields();
}

CMOXTModelKIV::~CMOXTModelKIV()
{
    Destroy();
}

void CMOXTModelKIV::ClearFields()
{
    // Clears only the scene base; m_pImpl and m_readError keep their values.
    std::memset(static_cast<void*>(static_cast<SKIVScene*>(this)), 0, sizeof(SKIVScene));
}

void CMOXTModelKIV::Destroy()
{
    // The ownership flag lives in the cache record, so this test must come before DestroyImpl.
    // Without a record nothing is freed, only cleared.
    if (m_pImpl && !m_pImpl->fromMemory)
        MOXTModelKIVFreeScene(*this);
    DestroyImpl();
    ClearFields();
}

void CMOXTModelKIV::DestroyImpl()
{
    FreeImpl(m_pImpl);
    m_pImpl = nullptr;
}

bool CMOXTModelKIV::IsLoaded() const
{
    return m_pImpl != nullptr;
}

int CMOXTModelKIV::InitImpl()
{
    // Callers run DestroyImpl first; releasing an old record's arrays here as well
    // keeps a forgotten DestroyImpl from leaking them.
    DestroyImpl();
    SMOXTModelKIVImpl* impl = static_cast<SMOXTModelKIVImpl*>(std::calloc(1, sizeof(SMOXTModelKIVImpl)));
    if (!impl)
        return 1;
    const size_t n = numNodes;
    if (n)
    {
        impl->cachedFrame = static_cast<float*>(std::calloc(n, sizeof(float)));
        impl->worldCache = static_cast<MOXTMATRIXf*>(std::calloc(n, sizeof(MOXTMATRIXf)));
        impl->worldCacheFrame0 = static_cast<MOXTMATRIXf*>(std::calloc(n, sizeof(MOXTMATRIXf)));
        // The record was zero-filled, so FreeImpl can release a partly built one.
        if (!impl->cachedFrame || !impl->worldCache || !impl->worldCacheFrame0)
        {
            FreeImpl(impl);
            return 1;
        }
    }
    impl->numNodes = numNodes;
    m_pImpl = impl;
    FillFrame0Cache();
    return 0;
}

void CMOXTModelKIV::FillFrame0Cache()
{
    // Time goes back to 0 before any matrix is formed, since node transforms are taken at the
    // current time.
    SMOXTModelKIVImpl* impl = m_pImpl;
    impl->currentFrame = 0.0f;
    impl->blend = 0.0f;
    impl->frameIndex = 0;
    // The caches were sized when the record was built; the smaller count keeps both them and the
    // node array in bounds if numNodes has changed since.
    const uint32_t n = impl->numNodes < numNodes ? impl->numNodes : numNodes;
    if (n == 0 || !nodes)
        return;

    // Each node's world matrix is its local matrix times its parent's world matrix,
    // the same products GetWorldMatrixNoCache forms; reusing the parent's finished
    // entry keeps the results identical while costing one product per node, however
    // deep the hierarchy. Nodes on a parent cycle fall back to the uncached walk,
    // which stops at the cycle.
    enum : uint8_t
    {
        Todo,
        OnPath,
        Done
    };
    std::vector<uint8_t> state(n, Todo);
    std::vector<uint32_t> path;
    MOXTMATRIXf* world = impl->worldCacheFrame0;
    for (uint32_t k = 0; k < n; ++k)
    {
        if (state[k] == Done)
            continue;
        path.clear();
        bool cycle = false;
        uint32_t current = k;
        for (;;)
        {
            path.push_back(current);
            state[current] = OnPath;
            const int32_t parent = nodes[current].parentIndex;
            if (parent < 0 || static_cast<uint32_t>(parent) >= n || state[parent] == Done)
                break;
            if (state[parent] == OnPath)
            {
                cycle = true;
                break;
            }
            current = static_cast<uint32_t>(parent);
        }
        // The path runs from child to ancestor, so walking it backwards finishes each parent
        // first. If node 0 has parent 1 and node 1 has parent 2, the path is 0, 1, 2 and the
        // matrices are formed in the order 2, 1, 0.
        for (size_t i = path.size(); i-- > 0;)
        {
            const uint32_t x = path[i];
            const int32_t parent = nodes[x].parentIndex;
            if (cycle)
                GetWorldMatrixNoCache(world[x], nodes[x]);
            else if (parent >= 0 && static_cast<uint32_t>(parent) < numNodes)
            {
                if (static_cast<uint32_t>(parent) < n)
                {
                    MOXTMATRIXf local;
                    LocalMatrix(local, nodes[x]);
                    MOXTMatrixMultiplyF(world[x], local, world[parent]);
                }
                else
                    GetWorldMatrixNoCache(world[x], nodes[x]);
            }
            else
                LocalMatrix(world[x], nodes[x]);
            state[x] = Done;
        }
    }
    for (uint32_t k = 0; k < n; ++k)
    {
        impl->worldCache[k] = world[k];
        impl->cachedFrame[k] = 0.0f;
    }
}

void CMOXTModelKIV::FlushCache()
{
    if (m_pImpl)
        FillFrame0Cache();
}

void CMOXTModelKIV::SetFrame(float frame)
{
    SMOXTModelKIVImpl* impl = m_pImpl;
    if (!impl)
        return;
    impl->currentFrame = frame;
    // 2147483520 is the largest float below 2^31, so the cast stays in range; converting a larger
    // value is undefined. NaN fails every comparison, even with itself, and gets index 0.
    if (numFrames != 0)
    {
        // Truncation toward zero; frames far outside the int range pin to its ends.
        if (frame >= 2147483520.0f)
            impl->frameIndex = 2147483520;
        else if (frame <= -2147483520.0f)
            impl->frameIndex = -2147483520;
        else if (frame == frame)
            impl->frameIndex = static_cast<int32_t>(frame);
        else
            impl->frameIndex = 0;
        // Frame 2.75 gives index 2 and blend 0.75; frame -1.25 gives -1 and -0.25.
        impl->blend = frame - static_cast<float>(impl->frameIndex);
    }
    else
    {
        impl->frameIndex = 0;
        impl->blend = 0.0f;
    }
}

int CMOXTModelKIV::ReadFromMemory(const SKIVScene& scene)
{
    // Destroy would wipe the very fields about to be adopted, so a model given itself only reports
    // whether it is loaded.
    if (&scene == static_cast<SKIVScene*>(this))
        return m_pImpl ? 0 : 1;
    const SKIVScene copy = scene;
    Destroy();
    static_cast<SKIVScene&>(*this) = copy;
    if (InitImpl() != 0)
        return 1;
    // Set after InitImpl, which starts from a zeroed record. If InitImpl fails there is no record,
    // and Destroy then leaves the caller's arrays alone as well.
    m_pImpl->fromMemory = true;
    return 0;
}
