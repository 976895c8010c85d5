// What a file's folder costs the reads and saves of the file: the load of a scene whose ten
// effect files and their ten shader files lie in a folder of 100,000 other files, beside the same
// scene with them in a folder of their own (the peer), each with the scene in the folder above
// and with the scene beside its effects; and there too the open of one shader (the clean-up the
// editor's open ran before its read, and the read) and a save of it (renamed into place), beside
// the same in the small folder. Each case runs as well on a file system that keeps no extended
// attributes (FAT, exFAT, older NFS), whose answers this program's own attribute calls give where
// a case asks for them: there a save in place leaves a sign beside the file instead of a mark, a
// read asks for the sign alone and looks at the folder only beside one, and a load keeps its one
// look of each folder as the program's scene load does (CFolderLooks around the scene's file, then
// around its effects). MOX_BENCH_FOLDER_FILES sets another number of other files.
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
// Whether the attribute calls answer as on a file system without them.
std::atomic<bool> g_withoutMarks{false};

template <typename F> F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) noexcept
{
    static const auto real = Real<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr");
    if (!g_withoutMarks)
        return real(fd, name, value, size);
    errno = ENOTSUP;
    return -1;
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept
{
    static const auto real = Real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    if (!g_withoutMarks)
        return real(fd, name, value, size, flags);
    errno = ENOTSUP;
    return -1;
}

extern "C" int fremovexattr(int fd, const char* name) noexcept
{
    static const auto real = Real<int (*)(int, const char*)>("fremovexattr");
    if (!g_withoutMarks)
        return real(fd, name);
    errno = ENOTSUP;
    return -1;
}

namespace
{

// A case's file system: with marks, or without (set for the case's run, back after it).
struct SMarks
{
    explicit SMarks(bool without) { g_withoutMarks = without; }
    ~SMarks() { g_withoutMarks = false; }
};

const int c_effects = 10;

std::string NewFolder()
{
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home && *home ? home : std::filesystem::temp_directory_path().c_str()) +
                          "/bigfolderXXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

std::string Shader(int n)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text +=
            "    float v" + std::to_string(i) + " = " + std::to_string(n) + ".0; // a line of the shader\n";
    return text;
}

// A scene at <root>/scene.kiv whose materials name fx/e<i>.jex, each loading fx/s<i>.fsh, and the
// same scene at <root>/fx/scene.kiv naming e<i>.jex; fx holds `others` more files.
bool Lay(const std::string& root, long others)
{
    const std::string fx = root + "/fx";
    std::filesystem::create_directories(fx);
    std::vector<std::string> names(c_effects);
    std::vector<std::string> besideNames(c_effects);
    std::vector<SKIVMaterial> materials(c_effects);
    for (int i = 0; i < c_effects; ++i)
    {
        const std::string shader = fx + "/s" + std::to_string(i) + ".fsh";
        std::ofstream(shader) << Shader(i);
        std::ofstream(fx + "/e" + std::to_string(i) + ".jex")
            << "[VERTEXSHADER]\nNAME VS\n[GLSL_CODE]\nvoid main() { gl_Position = vec4(0.0); "
               "}\n[/GLSL_CODE]\n"
               "[/VERTEXSHADER]\n[FRAGMENTSHADER]\nNAME FS\nFILE "
            << shader
            << "\n[/FRAGMENTSHADER]\n[EFFECT]\nNAME E\nVERTEXSHADER VS\nFRAGMENTSHADER FS\n[/EFFECT]\n";
        besideNames[i] = "e" + std::to_string(i) + ".jex";
        names[i] = "fx/" + besideNames[i];
        std::memset(&materials[i], 0, sizeof materials[i]);
        materials[i].name = const_cast<char*>("m");
        materials[i].effectFile = &names[i][0];
        materials[i].effectName = const_cast<char*>("E");
        for (int32_t* t = &materials[i].diffuseTexture; t <= &materials[i].refractionTexture; ++t)
            *t = -1;
    }
    for (long i = 0; i < others; ++i)
    {
        const int fd =
            open((fx + "/other" + std::to_string(i) + ".txt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        close(fd);
    }
    SKIVScene scene;
    std::memset(&scene, 0, sizeof scene);
    scene.numMaterials = c_effects;
    scene.materials = materials.data();
    scene.fps = 30;
    for (const bool beside : {false, true})
    {
        for (int i = 0; i < c_effects; ++i)
            materials[i].effectFile = beside ? &besideNames[i][0] : &names[i][0];
        FILE* f = std::fopen(((beside ? fx : root) + "/scene.kiv").c_str(), "wb");
        const bool written = f && WriteKIV(f, "options", "history", scene);
        if (!f || std::fclose(f) != 0 || !written)
            return false;
    }
    return true;
}

long Others()
{
    const char* set = std::getenv("MOX_BENCH_FOLDER_FILES");
    return set && *set ? std::atol(set) : 100000;
}

// The two layouts, laid once for the run: a folder of the effects' own, and one of many files.
std::string g_roots[2];

const std::string& Root(bool big)
{
    std::string& root = g_roots[big ? 1 : 0];
    if (root.empty())
    {
        root = NewFolder();
        if (!root.empty() && !Lay(root, big ? Others() : 0))
            root.clear();
    }
    return root;
}

void BM_SceneLoad(benchmark::State& state, bool big, bool beside, bool withoutMarks)
{
    const SMarks marks(withoutMarks);
    const std::string& laid = Root(big);
    if (laid.empty())
    {
        state.SkipWithError("cannot lay the scene");
        return;
    }
    const std::string root = beside ? laid + "/fx" : laid;
    const std::string scene = root + "/scene.kiv";
    for (auto _ : state)
    {
        CMOXTModelKIV model;
        {
            const MOXTSaveTemp::CFolderLooks sceneFile;
            if (model.ReadFromFile(scene.c_str(), nullptr, 0, nullptr, 0) != 0 ||
                model.numMaterials != c_effects)
            {
                state.SkipWithError("the scene does not load");
                return;
            }
        }
        const MOXTSaveTemp::CFolderLooks effects;
        for (uint32_t i = 0; i < model.numMaterials; ++i)
        {
            CMOXTJEXParser parser;
            CMOXTString error;
            if (parser.ParseFromFile((root + "/" + model.materials[i].effectFile).c_str(), &error) != 0 ||
                parser.GetNumberFragmentShaders() != 1)
            {
                state.SkipWithError(error.c_str());
                return;
            }
            benchmark::DoNotOptimize(parser.GetFragmentShader(0).code);
        }
    }
}

void BM_ShaderOpen(benchmark::State& state, bool big, bool withoutMarks)
{
    const SMarks marks(withoutMarks);
    const std::string& root = Root(big);
    const std::string shader = root + "/fx/s0.fsh";
    for (auto _ : state)
    {
        std::string bytes;
        MOXTSaveTemp::CleanUpBeforeOpen(shader);
        if (!MOXTReadRegularFile(shader.c_str(), bytes))
        {
            state.SkipWithError("cannot read the shader");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_ShaderSave(benchmark::State& state, bool big, bool withoutMarks)
{
    const SMarks marks(withoutMarks);
    const std::string& root = Root(big);
    const std::string shader = root + "/fx/s0.fsh";
    const std::string text = Shader(0);
    MOXTSaveTemp::STarget target;
    if (root.empty() || !MOXTSaveTemp::SaveTarget(shader, target))
    {
        state.SkipWithError("cannot lay the shader");
        return;
    }
    for (auto _ : state)
    {
        MOXTSaveTemp::CSave save;
        const int fd = save.Begin(target.path, target.tempPrefix);
        const bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd < 0 || close(fd) != 0 || !written || !save.Commit())
        {
            state.SkipWithError("cannot save the shader");
            return;
        }
    }
}

BENCHMARK_CAPTURE(BM_SceneLoad, small_folder, false, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, folder_of_many, true, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, beside_in_small_folder, false, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, beside_in_folder_of_many, true, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, small_folder_without_marks, false, false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, folder_of_many_without_marks, true, false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, beside_in_small_folder_without_marks, false, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, beside_in_folder_of_many_without_marks, true, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShaderOpen, small_folder, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShaderOpen, folder_of_many, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShaderOpen, small_folder_without_marks, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShaderOpen, folder_of_many_without_marks, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShaderSave, small_folder, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShaderSave, folder_of_many, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShaderSave, small_folder_without_marks, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShaderSave, folder_of_many_without_marks, true, true)->Unit(benchmark::kMillisecond);

// The laid folders go once every case has run.
struct SCleanUp
{
    ~SCleanUp()
    {
        for (const std::string& root : g_roots)
            if (!root.empty())
                std::filesystem::remove_all(root);
    }
} g_cleanUp;

} // namespace
