/*
 * Keeps one process-wide array of scenes, built on first demand and counted by its holders.
 * AcquireMiscKivs loads before it counts, so a failed read adds no hold. GetMiscKIVMesh loads too
 * but takes no hold, so the pointers it returns last only until DestroyMiscKivs runs.
 */
#include "engine/SceneMisc.h"

#include <stdexcept>

SKivExt* g_pKivExtMisc = nullptr;

namespace
{

// Indexed by EKivMisc, so the order must follow the enum.
const char* const c_miscFiles[eKivMiscCount] = {"__postprocessquad.kiv"};

int g_holders = 0;

// Whatever is still loaded at exit goes with the process's static objects.
struct SReleaseAtExit
{
    ~SReleaseAtExit() { DestroyMiscKivs(); }
} g_releaseAtExit;

} // namespace

bool LoadMiscKivs()
{
    if (g_pKivExtMisc)
        return true; // prepared once and kept while any scene uses it
    SKivExt* records = new SKivExt[eKivMiscCount];
    for (unsigned i = 0; i < eKivMiscCount; ++i)
    {
        if (records[i].model.ReadFromFile(c_miscFiles[i]) != 0)
        {
            // Record i failed before InitMeshInKIV, so only the records below it hold prepared
            // meshes; for i = 0 there are none.
            for (unsigned k = 0; k < i; ++k)
                DestroyMeshInKIV(&records[k]);
            delete[] records;
            throw std::runtime_error("Scene: 36: Reading the file failed.");
        }
        InitMeshInKIV(&records[i]);
    }
    // Set only once every record is ready, so after a throw the next call starts again.
    g_pKivExtMisc = records;
    return true;
}

bool DestroyMiscKivs()
{
    if (!g_pKivExtMisc)
        return true;
    for (unsigned i = 0; i < eKivMiscCount; ++i)
    {
        // Meshes go before the model, which DestroyPreparedMeshes still takes as its scene.
        DestroyMeshInKIV(&g_pKivExtMisc[i]);
        g_pKivExtMisc[i].model.Destroy();
    }
    delete[] g_pKivExtMisc;
    g_pKivExtMisc = nullptr;
    return true;
}

void InitMeshInKIV(SKivExt* record)
{
    if (!record)
        return;
    // PrepareMeshes does not release earlier entries, so they are freed here first.
    DestroyMeshInKIV(record);
    PrepareMeshes(record->model, record->meshExts);
}

void DestroyMeshInKIV(SKivExt* record)
{
    if (record)
        DestroyPreparedMeshes(record->model, record->meshExts);
}

SMeshExt* GetMiscKIVMesh(EKivMisc which, unsigned mesh)
{
    LoadMiscKivs();
    if (which >= eKivMiscCount || mesh >= g_pKivExtMisc[which].meshExts.size())
        return nullptr;
    return &g_pKivExtMisc[which].meshExts[mesh];
}

void AcquireMiscKivs()
{
    LoadMiscKivs();
    ++g_holders;
}

void ReleaseMiscKivs()
{
    if (g_holders > 0 && --g_holders == 0)
        DestroyMiscKivs();
}
