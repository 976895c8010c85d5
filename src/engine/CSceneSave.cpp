#include "engine/CScene.h"

#include "engine/KIVUtils.h"
#include "engine/SceneSettings.h"
#include "toolkit/MOXTModelKIV.h"

#include <stdexcept>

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

void CScene::SaveKiv(std::string path)
{
    // Files of coordinate system 1 are written with their rotations as they were read.
    if (coordSystem == 1)
        InvertQuaternions();
    const std::string line = scenesettings::AppModifiedString();
    if (!line.empty() && historyText.find(line) == std::string::npos)
        historyText += "\n" + line;
    const int result = kivModel->SaveKIV(path.c_str(), exportOptionsText.c_str(), historyText.c_str());
    if (coordSystem == 1)
        InvertQuaternions();
    if (result != 0)
        throw std::runtime_error("Cannot save file. The file may be write-protected.\n");
    scenesettings::SetKivFilename(path, std::string());
    modified = false;
}
