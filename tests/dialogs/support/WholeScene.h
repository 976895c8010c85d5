#pragma once

#include <string>

class CScene;

namespace dialogtest
{

/**
 * A scene as a whole, for telling whether an edit left it exactly as it was: the bytes it
 * saves, and, read back from them by the toolkit's own reader, every node's name and world
 * matrix at each frame and half-way between frames, every camera's and light's record with
 * its target, the texture list and every material's record.
 */
struct SWholeScene
{
    std::string bytes;
    std::string readBack;
};

/** Saves the scene into a folder of its own and reads it back; the scene's modified flag
 *  stays as it was. */
SWholeScene WholeScene(CScene& scene);

/** Both parts equal; on a difference the read-back texts are shown. */
void ExpectSameScene(const SWholeScene& before, const SWholeScene& after);

} // namespace dialogtest
