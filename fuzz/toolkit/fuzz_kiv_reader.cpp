// Feeds arbitrary bytes to the KIV scene reader, in scene mode and in text mode.
// A scene that reads must be safe to animate, query, copy and write, and what the
// writer makes of it must read back. The same bytes read from a file, which is
// parsed as it is read, must give the same result and the same scene.
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void Exercise(CMOXTModelKIV& model)
{
    const uint32_t nodes = model.numNodes < 64 ? model.numNodes : 64;
    const float last = model.numFrames ? static_cast<float>(model.numFrames - 1) : 0.0f;
    const float frames[] = {0.0f, 0.5f, last, last + 3.5f, -2.5f};
    for (float frame : frames)
    {
        model.SetFrame(frame);
        for (uint32_t i = 0; i < nodes; ++i)
        {
            MOXTMATRIXf m;
            model.GetWorldMatrix(m, model.nodes[i]);
        }
        MOXTVECTOR3f p, t, u;
        for (uint32_t c = 0; c < model.numCameras && c < 8; ++c)
        {
            model.GetCamera(p, t, u, c);
            model.GetCameraPos(p, t, c);
        }
        for (uint32_t l = 0; l < model.numLights && l < 8; ++l)
            model.GetLight(p, t, l);
        for (uint32_t k = 0; k < model.numMeshes && k < model.numMeshNodes && k < 8; ++k)
        {
            const SKIVMesh& mesh = model.meshes[model.nodes[k].objectIndex];
            for (uint32_t b = 0; b < mesh.batchCount && b < 4; ++b)
                for (int32_t j = 0; j < mesh.batchBoneCounts[b] && j < 4; ++j)
                {
                    const int32_t bone = mesh.batchBones[b * mesh.batchBoneMax + j];
                    MOXTMATRIXf m;
                    model.GetBoneWorldMatrix(m, model.nodes[k], model.nodes[bone]);
                }
        }
    }
}

std::vector<char> WriteToMemory(const SKIVScene& scene)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (!f)
        return {};
    const bool ok = WriteKIV(f, "options", "history", scene);
    std::fclose(f);
    std::vector<char> bytes(buffer, buffer + size);
    std::free(buffer);
    if (!ok)
        std::abort();
    return bytes;
}

// One file in the run's temporary folder that every input is written to.
const std::string& InputFile()
{
    static const std::string path = []
    {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/fuzz_kiv_reader_input.kiv";
    }();
    return path;
}

// Reads the bytes from a file; -1 when they could not be written to one.
int ReadThroughFile(CMOXTModelKIV& model, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(InputFile().c_str(), "wb");
    if (!f)
        return -1;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written)
        return -1;
    return model.ReadFromFile(InputFile().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    {
        char options[64], history[32];
        CMOXTModelKIV texts;
        texts.ReadFromMemory(bytes, size, options, sizeof(options), history, sizeof(history));
        CMOXTModelKIV optionsOnly;
        optionsOnly.ReadFromMemory(bytes, size, options, sizeof(options), nullptr, 0);
    }

    CMOXTModelKIV model;
    const int result = model.ReadFromMemory(bytes, size);
    if (size != 0)
    {
        CMOXTModelKIV fromFile;
        const int fileResult = ReadThroughFile(fromFile, data, size);
        if (fileResult >= 0 && fileResult != result)
            std::abort(); // a file must read as its bytes do in memory
        if (fileResult == 0 && WriteToMemory(fromFile) != WriteToMemory(model))
            std::abort();
    }
    if (result != 0)
        return 0;
    Exercise(model);

    CMOXTModelKIV copy;
    copy.CopyFromMemory(model);
    Exercise(copy);

    const std::vector<char> written = WriteToMemory(model);
    CMOXTModelKIV again;
    if (again.ReadFromMemory(written.data(), written.size()) != 0)
        std::abort(); // a scene that was read must survive being written
    return 0;
}
