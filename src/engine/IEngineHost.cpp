/*
 * Keeps the process-wide host pointer and answers with a do-nothing host while none is registered.
 */
#include "engine/IEngineHost.h"

#include "engine/COutputController.h"

#include <atomic>

namespace
{
class CNullEngineHost final : public IEngineHost
{
public:
    COutputController* GetOutputController() override { return COutputControllerNull::Instance(); }
    std::shared_ptr<IEngineSettings> GetEngineSettings() override { return nullptr; }
    void HandleUpdate(unsigned) override {}
    CScene* GetScene() const override { return nullptr; }
};

CNullEngineHost g_nullHost;
std::atomic<IEngineHost*> g_host{nullptr};
} // namespace

std::shared_ptr<CTextureManager> IEngineHost::GetTextureManager()
{
    return nullptr;
}

IEngineHost& IEngineHost::Get()
{
    // Acquire pairs with the release store in Set, so a thread that sees the pointer also sees
    // what was written to the host before it was registered.
    IEngineHost* host = g_host.load(std::memory_order_acquire);
    return host ? *host : static_cast<IEngineHost&>(g_nullHost);
}

void IEngineHost::Set(IEngineHost* host)
{
    g_host.store(host, std::memory_order_release);
}
