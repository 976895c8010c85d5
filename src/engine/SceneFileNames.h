#pragma once

#include <string>

/**
 * The names a scene stores for the files its materials use (an effect file, a texture), and
 * the files those names lead to. A name is taken from the scene's folder: the bare name of a
 * file in that folder, a path with '/' (`fx/bt.jex`, `../common/glow.jex`) for one elsewhere,
 * and a full path only where no path from the folder leads to the file.
 */
namespace scenefilenames
{

/** Whether path starts at the root ('/'). */
bool IsAbsolute(const std::string& path);

/**
 * The file a stored name leads to, from the scene's folder: an absolute name as it stands, a
 * relative one after the folder; with '\' taken as a folder separator where the name as written
 * names nothing (as files written on Windows name folders), tidied as the kernel resolves it.
 */
std::string Resolve(const std::string& folder, const std::string& name);

/** Whether the stored name, read from folder, leads to the file at path (the same text, or the
 *  same file on disk under another spelling). */
bool LeadsTo(const std::string& folder, const std::string& name, const std::string& path);

/** Whether two paths name one file or folder on disk (the same text, or the same file under
 *  another spelling, through a link too). */
bool SameFile(const std::string& a, const std::string& b);

/** The file's bare name where path lies right in folder (spelt alike, or the same folder on
 *  disk through a link); otherwise path as it is: the name a scene's file is shown by. */
std::string ShownName(const std::string& folder, const std::string& path);

/** The name to store for the file at path. */
struct SStoredName
{
    std::string name;
    /// No path from the folder leads to the file: name is its full path.
    bool full = false;
};

/**
 * The name a scene in folder stores for the file at path (made absolute against the folder
 * when relative): the shortest spelling that Resolve leads back to that file, so reopening the
 * scene finds it; its full path where none does (a folder that is not there, a name the
 * separators rule reads otherwise).
 */
SStoredName NameFor(const std::string& folder, const std::string& path);

/** Whether something is on disk at path (a file of the memory registry is not). */
bool OnDisk(const std::string& path);

/**
 * The file a name written in the effect file effectFile (a FILE or BINARYFILE shader, a texture)
 * leads to: taken from the effect file's folder (absolute, tidied as the kernel does, '\' as a
 * separator where the name as written names nothing), never from the current folder.
 */
std::string FromEffect(const std::string& effectFile, const std::string& name);

/** Nothing on disk at path, and the built-in registry has a texture of its bare name: the
 *  effect is drawn with that built-in one. */
bool IsBuiltInTexture(const std::string& path);

} // namespace scenefilenames
