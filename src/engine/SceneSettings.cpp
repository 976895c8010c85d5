/*
 * Answers each query from the host's settings object, or from a fixed default when there is none.
 * The object is fetched anew on every call and not kept, so one registered later takes effect at
 * the next query. The path helpers below work on the text alone, with '/' as the only separator.
 */
#include "engine/SceneSettings.h"

#include "engine/IEngineHost.h"
#include "toolkit/MOXTKernelPath.h"

namespace scenesettings
{

namespace
{
std::shared_ptr<IEngineSettings> Settings()
{
    return IEngineHost::Get().GetEngineSettings();
}
} // namespace

EAPIType APIType()
{
    const auto s = Settings();
    return s ? s->GetAPIType() : OGLES2;
}

std::string AppModifiedString()
{
    const auto s = Settings();
    return s ? s->GetAppModifiedString() : std::string();
}

std::string BuiltInFilename()
{
    const auto s = Settings();
    return s ? s->GetBuiltInFilename() : std::string();
}

MOXTVec3 DefaultLightDir()
{
    const auto s = Settings();
    // A vector of length one: each part is 1 / sqrt(3) with a minus sign.
    return s ? s->GetDefaultLightDir() : MOXTVec3(-0.5773502588f, -0.5773502588f, -0.5773502588f);
}

MOXTVec4 DefaultLightPos()
{
    const auto s = Settings();
    return s ? s->GetDefaultLightPos() : MOXTVec4(1000.0f, 1000.0f, 1000.0f, 1.0f);
}

std::string KivDirectory(const std::string& scenePath)
{
    // With settings present scenePath is not looked at, even if the host's folder is empty.
    if (const auto s = Settings())
        return s->GetKivDirectory();
    const std::string dir = MOXTNamesFolder(scenePath);
    return dir.empty() ? CurrentDirectory() : dir;
}

SCamera CurrentCamera()
{
    const auto s = Settings();
    return s ? s->GetCurrentCamera() : SCamera();
}

void SetKivFilename(const std::string& path, const std::string& builtInName)
{
    if (const auto s = Settings())
        s->SetKivFilename(path, builtInName);
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    // "a/b.kiv" gives "a", while "/b.kiv" has its slash at 0 and keeps it, since an empty result
    // would mean no folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // A path that ends in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CurrentDirectory()
{
    return MOXTCurrentFolder();
}

} // namespace scenesettings
