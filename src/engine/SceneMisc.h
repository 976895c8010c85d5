#pragma once

#include "engine/SceneMesh.h"
#include "toolkit/MOXTModelKIV.h"

#include <vector>

/** One shared miscellaneous scene with its prepared meshes. */
struct SKivExt
{
    CMOXTModelKIV model;
    std::vector<SMeshExt> meshExts;
    std::vector<int> unused0; ///< kept empty
    std::vector<int> unused1; ///< kept empty
};

/** The miscellaneous scenes, by index into g_pKivExtMisc. */
enum EKivMisc : unsigned
{
    eKivMiscPostProcessQuad = 0, ///< "__postprocessquad.kiv", the full-screen quad of post-process passes
    eKivMiscCount = 1,
};

/** The loaded miscellaneous scenes (eKivMiscCount records), or null while none is loaded. */
extern SKivExt* g_pKivExtMisc;

/**
 * Reads and prepares the miscellaneous scenes when they are not loaded yet; true once
 * they are. A scene that cannot be read throws std::runtime_error
 * "Scene: 36: Reading the file failed." and leaves nothing loaded.
 */
bool LoadMiscKivs();
/** Releases the miscellaneous scenes; always true. */
bool DestroyMiscKivs();
/** Builds record's meshExts from its model. */
void InitMeshInKIV(SKivExt* record);
/** Frees what InitMeshInKIV made. */
void DestroyMeshInKIV(SKivExt* record);
/** Entry mesh of scene which, loading the scenes first when needed; null for a mesh it lacks. */
SMeshExt* GetMiscKIVMesh(EKivMisc which, unsigned mesh);

/** Every open CScene holds the miscellaneous scenes; the last one to go releases them. */
void AcquireMiscKivs();
void ReleaseMiscKivs();
