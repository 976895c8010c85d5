// Builds the scene model from arbitrary bytes written to a file of its own. Every input
// either ends in the loading error or gives a scene that can be queried, walked, edited,
// saved and read again.
#include "engine/CScene.h"
#include "engine/PolyGrabber.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{

// One folder per fuzzing process, removed when it ends.
struct SWorkFolder
{
    std::string path;
    std::string input;
    std::string saved;

    // TMPDIR picks the parent folder, and an unset or empty value falls back to /tmp. The two file
    // paths are fixed here, so each input overwrites the files of the one before.
    SWorkFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mox_fuzz_scene_XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and the final name can only be copied to path afterwards.
        if (!mkdtemp(&pattern[0]))
            std::abort();
        path = pattern;
        input = path + "/input.kiv";
        saved = path + "/saved.kiv";
    }
    ~SWorkFolder()
    {
        // rmdir removes only an empty folder, so both files go first. A failed remove is ignored,
        // since saved.kiv does not exist when no input got as far as the save.
        std::remove(input.c_str());
        std::remove(saved.c_str());
        rmdir(path.c_str());
    }
};

SWorkFolder& Folder()
{
    static SWorkFolder folder;
    return folder;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may only fail when they are flushed.
    return std::fclose(f) == 0 && ok;
}

// The results are thrown away; the calls matter for the reads they make. The caps on objects,
// triangles, cameras, lights and materials keep a scene with huge counts from stalling a run.
void Query(CScene& scene)
{
    const int objects = scene.NumberOfObjects() < 16 ? scene.NumberOfObjects() : 16;
    for (int o = 0; o < objects; ++o)
    {
        PolyGrabber walk(&scene, o);
        MOXTVec4 corners[3];
        for (int t = 0; t < 4096 && walk.NextPoly(corners); ++t)
        {
        }
        scene.GetObjectCentre(o);
        scene.GetObjectObjectMatrix(o);
        scene.GetObjectBoneWorldMatrix(o, 0);
        scene.GetObjectName(o);
        scene.GetObjectMaterial(o);
    }
    for (int c = 0; c < scene.NumberOfCameras() && c < 8; ++c)
        scene.GetCamera(c);
    // Runs one step past both ends on purpose: with 2 lights, l is -1, 0, 1, 2. Direction and
    // position are asked for all four, GetLight and the rotation matrix only for 0 and 1.
    for (int l = -1; l <= scene.NumberOfLights() && l < 8; ++l)
    {
        if (l >= 0 && l < scene.NumberOfLights())
        {
            scene.GetLight(l);
            scene.GetLightWorldRotationMatrix(l);
        }
        scene.GetLightDirection(l, 0);
        scene.GetLightPosition(l, 0);
    }
    for (int m = 0; m < scene.NumberOfMaterials() && m < 8; ++m)
    {
        scene.GetMaterialTextureFileName(m);
        scene.IsMaterialEffectFileEffect(m);
        scene.GetMaterialEffectName(m);
    }
    scene.GetSceneBoundingBox();
    // The copy belongs to the caller and is an array, hence delete[], which also accepts null.
    delete[] scene.GetSceneUserDataCopy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SWorkFolder& folder = Folder();
    if (!WriteFile(folder.input, data, size))
        std::abort();
    CScene* scene = nullptr;
    try
    {
        scene = new CScene(folder.input);
    }
    catch (const std::runtime_error&)
    {
        // When the constructor throws, new releases the memory itself and scene is still null, so
        // there is nothing to delete.
        return 0;
    }
    // From here to the save no exception is caught: only the constructor may turn an input down,
    // and a throw from a later call ends the run as a failure.
    scene->Load();
    Query(*scene);
    // A fraction between frames, a negative frame, one far beyond any likely end, then 3, which is
    // the frame the edits and the save below work at.
    for (float frame : {0.5f, -0.5f, 1e9f, 3.0f})
    {
        scene->SetCurrentFrame(frame);
        Query(*scene);
    }

    // Edits, then a save that must read back.
    if (scene->NumberOfCameras() > 0)
        scene->SetCamera(0, scene->GetCamera(0));
    if (scene->NumberOfLights() > 0)
    {
        scene->SetLight(0, scene->GetLight(0));
        scene->SetLightDirection(0, 0.0f, 1.0f, 0.0f);
    }
    if (scene->NumberOfMaterials() > 0)
    {
        scene->SetMaterialBlendMode(0, eBlendModeTranslucent);
        scene->SetMaterialToUseNoEffectFileEffect(0, "fuzz.png");
        // Comes after the other two edits because they need material 0 to exist still.
        scene->DeleteMaterial(0);
    }
    scene->AddMaterial("added");
    scene->SaveCurrentViewAsNewCamera();
    Query(*scene);
    scene->SaveKiv(folder.saved);
    delete scene;
    try
    {
        CScene again(folder.saved);
        Query(again); // before Load
        again.Load();
        Query(again);
    }
    catch (const std::runtime_error&)
    {
        std::abort(); // a scene that was saved must read back
    }
    return 0;
}
