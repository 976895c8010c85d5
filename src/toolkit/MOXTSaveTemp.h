#pragma once

#include <string>
#include <sys/types.h>

/**
 * Temporary files for saves that write a new file beside their target and rename it over the
 * target. A temporary file is named `<prefix><pid>.<six characters>`, carrying the writer's
 * process id, and its writer holds an exclusive lock on it while it is open, so a later save or
 * load can tell the leftovers of a killed writer from a file still being written.
 */
namespace MOXTSaveTemp
{

/**
 * Creates a new temporary file named after prefix (a path, the folder included) and this process,
 * open for writing and locked. With a target mode (the mode bits of the existing target) the file
 * gets exactly that mode; without one (targetMode < 0) it is made with 0666 and the kernel applies
 * the process umask, as for any new file. Returns the descriptor and sets path, or returns -1 with
 * errno set.
 */
int Create(const std::string& prefix, int targetMode, std::string& path);

/**
 * Removes the temporary files `<prefix><pid>.<six characters>` whose writer has ended: the process
 * no longer runs and nobody holds the file's lock. Files of this process, of running processes
 * and every other name are left alone. Returns the number removed.
 */
unsigned RemoveStale(const std::string& prefix);

/** Where a save of a path writes, and the names it writes under there. */
struct STarget
{
    std::string path;       ///< the file that is replaced or made
    std::string folder;     ///< its folder ("." for a bare name)
    std::string tempPrefix; ///< the prefix of its temporary files, "<folder>/.<name>."
};

/**
 * The target of a save of path: path itself or, where path is a symbolic link, the file at the
 * end of its chain of links, each link's text taken relative to the link's own folder. A link
 * whose file was deleted still leads there, so the save makes that file again and the link stays
 * a link. Returns false with errno set (ELOOP for a chain that never ends, or the error of reading
 * a link).
 */
bool SaveTarget(const std::string& path, STarget& target);

/**
 * Whether a save may rename its new file over the existing file at path (a SaveTarget's path):
 * false with errno set where an in-place write of that file would be refused, a file its owner
 * made read-only above all (a rename needs only the folder's permission, so a save must ask
 * itself). The process's real user is asked, as access(2) asks: a user with the power to write
 * any file may replace it, as it may write it in place. A path where no file is (ENOENT) may be
 * made. Every save that replaces the user's file decides by this one rule.
 */
bool MayReplace(const std::string& path);

} // namespace MOXTSaveTemp
