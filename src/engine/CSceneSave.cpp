#include "engine/CScene.h"

#include "engine/COutputController.h"
#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "engine/SceneFileNames.h"
#include "engine/SceneSettings.h"
#include "toolkit/MOXTKernelPath.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

bool CScene::GetModified() const
{
    return modified;
}

void CScene::SetModified()
{
    modified = true;
}

void CScene::RestoreModified(bool wasModified)
{
    modified = wasModified;
}

namespace
{
// The start every failed save's message keeps, followed by what went wrong.
const char c_cannotSave[] = "Cannot save file. ";

std::string SaveFailure(const std::string& reason)
{
    return c_cannotSave + reason + ".\n";
}

std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}
} // namespace

std::vector<std::pair<char**, std::string>> CScene::NamesFromFolder(const std::string& folder,
                                                                    std::vector<std::string>& notes)
{
    std::vector<std::pair<char**, std::string>> changes;
    const std::string from = KivDirectory();
    // Saved where it was read from, a name that leads to its file stays as it is, in whatever
    // form it was written; saved into another folder, a relative name is the one from there, or
    // a copy saved back into the first folder would keep the path the copy's folder needed. A
    // name no file on disk has (a registered file, a file missing), whose meaning the scene
    // cannot tell, stays as it is anywhere, and so does an absolute name that leads to its file.
    const bool sameFolder = !from.empty() && scenefilenames::SameFile(from, folder);
    const auto consider = [&](char** field, const std::string& target, const std::string& what)
    {
        if (target.empty() || !scenefilenames::OnDisk(target))
            return;
        const std::string name = Text(*field);
        const bool leads = scenefilenames::LeadsTo(folder, name, target);
        const bool relative = leads && !scenefilenames::IsAbsolute(name);
        if (relative && sameFolder)
            return;
        const scenefilenames::SStoredName stored = scenefilenames::NameFor(folder, target);
        if (relative)
        {
            if (!stored.full && stored.name != name)
                changes.emplace_back(field, stored.name);
            return;
        }
        if (stored.full)
            notes.push_back(what + " is saved by its full path, as no path from the scene's folder " +
                            folder + " leads to it: " + target);
        if (!leads)
            changes.emplace_back(field, stored.name);
    };

    // The file each texture entry leads to: the one a material without effect file uses, or
    // the one its name leads to from the folder the scene's names are read from now.
    std::vector<std::string> targets(kivModel->numTextures);
    for (uint32_t k = 0; k < kivModel->numTextures; ++k)
        if (kivModel->textures[k].name && *kivModel->textures[k].name && !from.empty())
            targets[k] = scenefilenames::Resolve(from, kivModel->textures[k].name);
    for (uint32_t i = 0; i < kivModel->numMaterials && i < materialExts.size(); ++i)
    {
        const SKIVMaterial& m = kivModel->materials[i];
        const std::string& texture = materialExts[i].diffuseTexturePath;
        if (!(m.effectFile && *m.effectFile) && m.diffuseTexture >= 0 &&
            static_cast<uint32_t>(m.diffuseTexture) < kivModel->numTextures && scenefilenames::IsAbsolute(texture))
            targets[m.diffuseTexture] = MOXTKernelPath(texture);
    }
    for (uint32_t k = 0; k < kivModel->numTextures; ++k)
        consider(&kivModel->textures[k].name, targets[k], "A texture");

    // A material's effect file is the one it uses; a file given as a relative name lies where
    // its stored name leads from the scene's folder.
    for (uint32_t i = 0; i < kivModel->numMaterials && i < materialExts.size(); ++i)
    {
        SKIVMaterial& m = kivModel->materials[i];
        const std::string& effect = materialExts[i].effectFilePath;
        if (!(m.effectFile && *m.effectFile))
            continue;
        const std::string target = scenefilenames::IsAbsolute(effect) ? MOXTKernelPath(effect)
                                   : from.empty()     ? std::string()
                                                      : scenefilenames::Resolve(from, m.effectFile);
        consider(&m.effectFile, target, "The effect file of material '" + Text(m.name) + "'");
    }
    return changes;
}

void CScene::SaveKiv(std::string path)
{
    if (path.empty())
        throw std::runtime_error(SaveFailure("No file name was given"));
    // Files of coordinate system 1 are written with their rotations as they were read.
    if (coordSystem == 1)
        InvertQuaternions();
    const std::string line = scenesettings::AppModifiedString();
    if (!line.empty() && historyText.find(line) == std::string::npos)
        historyText += "\n" + line;
    // Every file a material uses is named from the folder the scene is written to (where the
    // file a link leads to lies, for a save through the link), so that reopening it by any of
    // its names finds the same files; the names go back should the write fail.
    std::vector<std::string> notes;
    std::vector<std::pair<char**, std::string>> names =
        NamesFromFolder(MOXTNamesFolder(path), notes);
    std::vector<char*> swapped;
    for (const auto& name : names)
    {
        swapped.push_back(strdup(name.second.c_str()));
        if (!swapped.back())
        {
            for (char* text : swapped)
                std::free(text);
            if (coordSystem == 1)
                InvertQuaternions();
            throw std::runtime_error(SaveFailure(std::generic_category().message(ENOMEM)));
        }
    }
    for (size_t k = 0; k < names.size(); ++k)
        std::swap(*names[k].first, swapped[k]);
    errno = 0;
    std::string kept;
    const int result =
        kivModel->SaveKIV(path.c_str(), exportOptionsText.c_str(), historyText.c_str(), &kept);
    // The writer leaves the failed call's errno behind: a full disk, a missing folder and a
    // protected file each need their own remedy, so the message names which it was.
    const int error = errno;
    if (coordSystem == 1)
        InvertQuaternions();
    if (result != 0)
        for (size_t k = 0; k < names.size(); ++k)
            std::swap(*names[k].first, swapped[k]);
    for (char* text : swapped)
        std::free(text);
    if (result != 0)
        throw std::runtime_error(SaveFailure(
            (error != 0 ? std::generic_category().message(error) : std::string("The file could not be written")) +
            MOXTSaveTemp::CSave::KeptCopyNote(kept)));
    scenesettings::SetKivFilename(path, std::string());
    modified = false;
    for (const std::string& note : notes)
        IEngineHost::Get().GetOutputController()->TaskListAddItem(CMOXTString(note.c_str()),
                                                                  TaskListType::eWarning);
}
