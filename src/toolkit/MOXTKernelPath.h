#pragma once

#include <string>

/**
 * The current folder as the kernel has it (getcwd), or an empty string when it cannot be told
 * (deleted meanwhile, or a path longer than 1 MiB).
 */
std::string MOXTCurrentFolder();

/**
 * The path made absolute and tidied as the kernel takes it, for a path the user gives or the
 * program keeps for later (a scene, a save, an editor tab, a shader file handed to a compiler),
 * so that one file has one spelling: a relative path is put after the current folder as it is
 * now; empty and "." components go, and a trailing '/', except that a "." or '/' after the last
 * name stays where that name is no folder ("file.kiv/", which the kernel refuses); a ".." takes
 * away the component before it only where the kernel would: after a folder, that folder; after
 * a symbolic link, the parent of the folder it leads to, as the kernel's own walk of
 * "<link>/.." names it; after a missing or non-folder component, or a link that leads nowhere,
 * the ".." stays for the kernel to refuse. A link not followed by ".." keeps its name (a save
 * through it writes its target), and a path whose folder does not exist yet keeps its own text.
 * A path of PATH_MAX bytes or more, which the kernel refuses whole, is only made absolute. An
 * empty path, or a relative one given while the current folder cannot be told, is returned as
 * it is.
 */
std::string MOXTKernelPath(const std::string& path);

/**
 * The folder the names a file holds (a scene's effect and texture names, an effect's FILE
 * shaders and textures) lead from: the folder where the file lies. A path that is a symbolic
 * link to the file is followed to its end as the kernel follows it (each relative link text from
 * the link's own folder, a ".." after a linked folder as MOXTKernelPath has it), once, when
 * asked, so a file opened by any of its names reads the same names from the same folder. The
 * folder of path as it stands (made absolute) where the chain cannot be followed (a loop, a link
 * that cannot be read); empty for an empty path, or a relative one while the current folder
 * cannot be told.
 */
std::string MOXTNamesFolder(const std::string& path);

/**
 * What the kernel says a path names at the moment it is asked, for telling whether two paths
 * name one file: the path's text, and the device and inode of the file it leads to (following
 * links) where there is one.
 */
struct SMOXTFileIdentity
{
    std::string path;
    bool found = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

/**
 * Asks the kernel once (stat) what path names; path is taken as it is, so give it tidied
 * (MOXTKernelPath). Nothing is kept: a file a save replaced (a new inode under the old name)
 * is told by what is there when asked again.
 */
SMOXTFileIdentity MOXTFileIdentity(const std::string& path);

/**
 * Whether two identities name one file: the same text, or both found with the same device and
 * inode (one file through a linked folder, a ".." after a link, a link to the file, or a hard
 * link's other name). A path with nothing there is one file only with the same text.
 */
bool MOXTSameFile(const SMOXTFileIdentity& one, const SMOXTFileIdentity& other);

/**
 * The file path leads to now, as the kernel resolves it when it opens the path: its own name of
 * the file, every symbolic link followed and "." and ".." taken out (asked of the descriptor in
 * /proc, realpath where that cannot tell), with its device and inode from the same open, so the
 * three name one file. found is false, and the rest empty, where path leads to no file. Opened
 * for its name only (O_PATH): a pipe is not waited on. For telling whether a name still leads to
 * the file it led to once: the same name (a save that renamed a new file over it) or the same
 * device and inode (reached by another name: a hard link, a folder renamed).
 */
SMOXTFileIdentity MOXTResolvedFile(const std::string& path);
