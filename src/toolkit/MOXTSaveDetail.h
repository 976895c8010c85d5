#pragma once

// What the toolkit's save road shares between its files: the names of its temporary files and
// kept copies, the test of a writer that has ended, and the copy, flush and lock steps of a write
// in place. Not for use outside MOXTSave*.

#include "toolkit/MOXTSaveTemp.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace MOXTSaveTemp
{
namespace detail
{

/// Splits prefix at its last slash into its folder ("." for none) and the start of its names.
void SplitPrefix(const std::string& prefix, std::string& folder, std::string& namePrefix);

/// The writer's pid when name is `<namePrefix><pid>.<six letters or digits>`, else 0.
pid_t WriterOf(const char* name, const std::string& namePrefix);

/**
 * The leftovers RemoveStale of a prefix removes, told one name of the folder at a time, so that
 * a look at the folder made for more than them finds them too: Take each name of Folder(), then
 * Remove.
 */
class CStaleTemps
{
public:
    explicit CStaleTemps(const std::string& prefix);
    /// The folder the prefix names its files in.
    const std::string& Folder() const { return m_folder; }
    /// Takes name where it is a temporary file of the prefix whose writer has ended.
    void Take(const char* name);
    /// Removes what was taken and is still a leftover; the number removed.
    unsigned Remove();

private:
    std::string m_folder;
    std::string m_namePrefix;
    std::string m_keptPrefix;
    std::vector<std::string> m_taken;
};

/// Whether the process pid still runs (one of another user's counts).
bool Running(pid_t pid);

/// The folder of path, flushed so that a name made or removed in it lasts.
void SyncFolderOf(const std::string& path);

/// Flushes fd; a file system that cannot (a pseudo file system) has nothing more to make last.
bool Sync(int fd);

/// Copies every byte of from over the start of to, and cuts to there.
bool CopyWhole(int from, int to);

/// Gives fd the mode bits again where a write by a user without the power to keep them took the
/// set-user and set-group bits away.
void KeepMode(int fd, mode_t mode);

/// Writes the bytes of from over file (mode: the file's mode bits, kept) and flushes them.
bool PutBack(int from, int file, mode_t mode);

/**
 * CleanUp of target with tempPrefix, which also puts right every other file of the folder that a
 * kept copy of an ended writer stands beside. Where left is given, the copies of target itself
 * left unjudged because the file's lock was held (a save of it may still be under way), whose
 * writer is another process, are added to it, for the save to drop once its new bytes are in
 * place (DropKept); a copy the file was not put back from for any other reason stays. Where
 * tornKept is given, it is set to the copy that holds target's bytes whole while target stays torn
 * (a reader that may not write it), else left as it is: target's own copy, or that of another name
 * of the file in the folder.
 */
std::string CleanUpFolder(const std::string& target, const std::string& tempPrefix, std::vector<SKept>* left,
                          std::string* tornKept = nullptr);

/**
 * Keeps, while a CFolderLooks lives, what a look at folder found: copies, the names of the kept
 * copies that lie there after it (every name a save's copy may have, of any file of the folder).
 */
void KeepLook(const std::string& folder, const std::vector<std::string>& copies);

/**
 * Whether a look at folder kept while a CFolderLooks lives found no copy named with
 * keptName (the name part of a file's fitted kept prefix): a read of that file needs no look of
 * its own. False where no look is kept.
 */
bool LookedWithoutCopy(const std::string& folder, const std::string& keptName);

/// Drops a look kept of folder: a save of this process left a copy there.
void ForgetLook(const std::string& folder);

/// Whether anything has the name of target's sign (SignOf): a read then looks at the folder.
bool SignBeside(const std::string& target);

/// Removes target's sign where it is exactly one and no copy it names lies beside its pair. The
/// caller holds the file's lock, or, unlocked (a file system without locks), no writer it names
/// may still run.
void DropSign(const std::string& target, bool unlocked = false);

/// DropSign of each of the names a save signed beside (Sign), the name saved last: a save killed
/// meanwhile leaves a sign beside that name, whose next read looks at the folder and removes them
/// all.
void DropSigns(const std::vector<std::string>& names);

/// DropSign of file's sign under the file's shared lock, where no save in place holds the file.
void DropSignIfEnded(const std::string& file);

/// The file of folder whose sign name is (longNames: the folder's names a fitted sign may be
/// of); "" where name is no sign's.
std::string SignedFile(const std::string& folder, const std::string& name,
                       const std::vector<std::string>& longNames);

/// Removes the copies of kept and flushes that: a save that put its new bytes in place whole has
/// made them stale.
void DropKept(const std::vector<SKept>& kept);

/// Takes fd's write lock, waiting a bounded time for another holder (EBUSY after it); true on a
/// file system without locks.
bool LockForWrite(int fd);

/// As LockForWrite, for the lock op (LOCK_EX or LOCK_SH).
bool WaitLock(int fd, int op);

/// Removes the mark (Mark) of the file open at fd where it names the kept copy kept.
void ClearMark(int fd, const std::string& kept);

/// The last part of path.
std::string NameOf(const std::string& path);

/// Where the name of a save's file ends in `.<pid>.<six letters or digits>`: the length of what
/// comes before the pid, else 0.
size_t StemOf(const std::string& name);

/// Whether stem ends as a fitted prefix does: "~", sixteen hexadecimal digits and a dot.
bool FittedStem(const std::string& stem);

/// The shortest name that may be a file whose kept copy's name was fitted: only a name near the
/// limit is fitted.
extern const size_t c_fittedFrom;

enum class EMark
{
    eNone,
    eMarked,
    eNoMarks, // the file system keeps none
};

/**
 * The mark of the file open at fd (Mark), with the copy and the pair it names; a mark of names
 * alone names them in the folder of the save's target, the end of path's links. Where path is
 * given, the mark counts only where it names the file's own copy and pair: those a save of one of
 * the file's names in their folder made, found where the mark names them or, for a folder moved
 * or renamed since, beside the name opened; or, where the name that save wrote by is gone, those
 * named as a save names them beside where it was, the mark made on this very file. A mark carried
 * to a copy of the file (`cp -a`) or made by hand is none. A mark made on this inode of a device
 * numbered otherwise since (the disk mounted again) is the file's; one made on another inode of
 * another device (the folder moved to another file system) counts only where its copy and pair
 * lie beside the file on its device as a save leaves them and no other file of their folder
 * carries the mark of the same file. byName, where given, is set where the
 * copy is not sure to be where the save made it (a copy missing there says nothing).
 */
EMark ReadMark(int fd, const char* path, std::string& kept, std::string& pair, bool* byName = nullptr);

/**
 * Whether the file open at fd, by path, carries a mark naming the kept copy kept (by its name)
 * that ReadMark does not take as the file's: one carried to a copy of the file made with it
 * (`cp -a`), which a read of path reads as it is, so the copy is not its to be put back from.
 */
bool MarkOfAnotherNames(int fd, const std::string& path, const std::string& kept);

/**
 * Whether the file open at fd, which carries no mark naming the kept copy kept, is not that copy's
 * file although the copy bears its name: another file of the copy's folder carries a mark naming
 * it that ReadMark takes as that file's own (the torn file, under another name since, whose saved
 * name a copy of it made with the marks took and then saved without them).
 */
bool KeptForAnother(int fd, const std::string& kept);

/**
 * Gives the new file open at fd, made by the saver beside the file st describes, the file's
 * readers and no others: the file's owner and group where the saver may hand it on (root), else
 * the file's group where the saver is one of it; mode, less its group bits where the new file
 * could not take the file's group, since the saver's own group may hold users the file's does not.
 * False with errno set where the mode could not be given.
 */
bool ShareAsFile(int fd, const struct stat& st, mode_t mode);

} // namespace detail
} // namespace MOXTSaveTemp
