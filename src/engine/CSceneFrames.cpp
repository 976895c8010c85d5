/*
 * Keeps the scene's current frame and hands it to the model, gives access to scene-wide values,
 * and stores uniform values and semantic names per material. The values and the names sit in two
 * ordered maps under the same packed key, so a material's entries lie side by side and can be read
 * as one range. Changes to the frame or the background are announced with Changed, while the
 * client data methods alter their maps silently.
 */
#include "engine/CScene.h"

#include "toolkit/MOXTModelKIV.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{

// The material takes the upper 16 bits and the index the lower: material 2, index 5 gives 0x20005.
// An index above 0xFFFF would run into the material's bits. RenumberAfterMaterial takes the key
// apart the same way.
unsigned ClientKey(unsigned material, unsigned index)
{
    return (material << 16) | index;
}

} // namespace

// ---- Frames --------------------------------------------------------------------------------

void CScene::SetCurrentFrame(float f)
{
    // Converted before the subtraction, so a model without frames gives -1. With 30 frames this is
    // 29: 29.5 becomes 0 and -1 becomes 29. NaN needs its own test because every comparison with
    // it is false.
    const float last = static_cast<float>(kivModel->numFrames) - 1.0f;
    // Playback wraps past the last frame; the last frame itself is one the scene shows, as
    // reverse playback and a frame typed on the toolbar reach it.
    if (std::isnan(f) || f > last)
        f = 0.0f;
    else if (f < 0.0f)
        f = last;
    // Without frames there is no last frame: frame 0 is the only one the model has.
    if (f < 0.0f)
        f = 0.0f;
    currentFrame = f;
    kivModel->SetFrame(f);
    Changed(8);
}

float CScene::GetCurrentFrame() const
{
    return currentFrame;
}

float CScene::GetTotalFrames() const
{
    return static_cast<float>(kivModel->numFrames);
}

unsigned CScene::GetAnimationInterval() const
{
    return kivModel->fps;
}

void CScene::FlushCache()
{
    NodesChanged();
}

void CScene::DestroyAndInitCache()
{
    kivModel->DestroyImpl();
    if (kivModel->InitImpl() != 0)
        throw std::runtime_error("CMOXTModelKIV::InitImpl failed.");
    // The rebuilt cache is brought to the frame the scene is showing; after a failed InitImpl this
    // is not reached.
    kivModel->SetFrame(currentFrame);
}

// ---- Scene values ------------------------------------------------------------------------------

MOXTVec3 CScene::GetBackgroundColour() const
{
    const float* c = kivModel->backgroundColour;
    return MOXTVec3(c[0], c[1], c[2]);
}

void CScene::SetBackgroundColour(MOXTVec3 colour)
{
    float* c = kivModel->backgroundColour;
    c[0] = colour.x;
    c[1] = colour.y;
    c[2] = colour.z;
    Changed(8);
}

const uint8_t* CScene::GetSceneUserData() const
{
    return kivModel->userData;
}

unsigned CScene::GetSceneUserDataSize() const
{
    return kivModel->userDataSize;
}

char* CScene::GetSceneUserDataCopy() const
{
    // A size without data counts as 0. The caller owns the copy and releases it with delete[]; the
    // extra NUL lets it be read as text, and no data gives "".
    const unsigned size = kivModel->userData ? kivModel->userDataSize : 0;
    char* copy = new char[size + 1];
    if (size)
        std::memcpy(copy, kivModel->userData, size);
    copy[size] = '\0';
    return copy;
}

void CScene::TransformMouseMovementForRotation(int& a, int&) const
{
    // Only the first value changes sign, and only for the coordinate system in which LoadKiv also
    // inverts the quaternions.
    if (coordSystem == 1)
        a = -a;
}

void CScene::TransformMouseMovementForPan(int& a, int&) const
{
    if (coordSystem == 1)
        a = -a;
}

// ---- Client data -------------------------------------------------------------------------------

void CScene::SetClientData(unsigned material, unsigned index, const SGenericUniform& value)
{
    clientData[ClientKey(material, index)] = value;
}

// Null leaves a stored value as it is; removing one takes DeleteClientData.
void CScene::SetClientData(unsigned material, unsigned index, const SGenericUniform* value)
{
    if (value)
        SetClientData(material, index, *value);
}

void CScene::DeleteClientData(unsigned material, unsigned index)
{
    clientData.erase(ClientKey(material, index));
    userSemanticNames.erase(ClientKey(material, index));
}

// The pointer leads into the map. It ends with the entry, and also when DeleteMaterial rebuilds
// the map, whichever material is deleted.
const SGenericUniform* CScene::GetClientData(unsigned material, unsigned index) const
{
    const auto it = clientData.find(ClientKey(material, index));
    return it == clientData.end() ? nullptr : &it->second;
}

const std::map<unsigned, SGenericUniform>& CScene::GetClientDataMap() const
{
    return clientData;
}

void CScene::SetUserSemanticName(unsigned material, unsigned index, const std::string& name)
{
    userSemanticNames[ClientKey(material, index)] = name;
}

std::vector<std::pair<unsigned, std::string>> CScene::GetUserSemantics(unsigned material) const
{
    std::vector<std::pair<unsigned, std::string>> named;
    // For material 2 the range runs from 0x20000 to 0x2FFFF. A name whose value was never set is
    // left out, and the returned index is the lower half of the key.
    const auto first = userSemanticNames.lower_bound(ClientKey(material, 0));
    const auto end = userSemanticNames.upper_bound(ClientKey(material, 0xFFFFu));
    for (auto it = first; it != end; ++it)
        if (clientData.count(it->first))
            named.emplace_back(it->first & 0xFFFFu, it->second);
    return named;
}
