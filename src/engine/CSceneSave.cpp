#include "engine/CScene.h"

#include "engine/KIVUtils.h"
#include "engine/SceneSettings.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cerrno>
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
} // namespace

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
        throw std::runtime_error(SaveFailure(
            (error != 0 ? std::generic_category().message(error) : std::string("The file could not be written")) +
            MOXTSaveTemp::CSave::KeptCopyNote(kept)));
    scenesettings::SetKivFilename(path, std::string());
    modified = false;
}
