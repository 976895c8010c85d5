#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

/**
 * Temporary files for saves that write a new file beside their target and rename it over the
 * target. A temporary file is named `<prefix><pid>.<six characters>`, carrying the writer's
 * process id, and its writer holds an exclusive lock on it while it is open, so a later save or
 * load can tell the leftovers of a killed writer from a file still being written. Where the
 * prefix's name is too long for that (a file's own name near the file system's limit), the
 * prefix is fitted first (FitPrefix).
 */
namespace MOXTSaveTemp
{

/**
 * The prefix the files of prefix are made with: prefix itself, or, where its last part with the
 * longest pid and suffix after it would pass the file system's limit of 255 bytes for a name,
 * that part cut (never inside a character) and followed by a hash of the whole of it and a dot.
 * The same prefix always gives the same result, so the clean-up finds what a save made.
 */
std::string FitPrefix(const std::string& prefix);

/// The prefix of the kept copies of target's old bytes, `<target>.kept.`, before it is fitted.
std::string KeptPrefix(const std::string& target);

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
 * no longer runs and nobody holds the file's lock. Files of this process, of running processes,
 * the pair of a kept copy still beside the file (`<folder>/.<file>.` with `<file>.kept.` and the
 * same pid and suffix) and every other name are left alone. Returns the number removed.
 */
unsigned RemoveStale(const std::string& prefix);

/**
 * Puts right what saves of the file at target (a SaveTarget's path) that were cut short left
 * beside it, before the file is read or saved, then removes the leftovers (RemoveStale of
 * tempPrefix), all from one look at the folder. A kept copy of a save in place beside its pair
 * (the save's temporary file) whose writer no longer holds the file's lock (the lock is asked,
 * not the pid, which may name another program by now) means the file may be torn. It is judged
 * on the file, the copy and the pair, each read whole: the file holding exactly the new bytes of
 * the pair, or exactly the old ones, is whole and stays; the file holding exactly what a write of
 * the new bytes over the old from the start, or a write of the old bytes back over that, leaves
 * when cut short (never shorter than the old bytes, longer only by new bytes) is torn, and the
 * copy's bytes are written back over it and flushed; anything else was written since by somebody
 * else and is left as it is, its copy kept and named once, and its pair, no longer needed to tell
 * anything, removed. A pair or copy that cannot be read tells nothing: the file is left as it is.
 * The copy is removed only once the file is whole. A reader that may not write the file judges
 * it all the same and says once that a torn one could not be put back. Every other file of the
 * folder with a kept copy of an ended writer beside it is put right by the same rule: its copy's
 * name is `<file>.kept.<pid>.<six>`, or for a long name the fitted one, and the copy's pair is
 * that file's own save temporary with the copy's pid and suffix. A name like a copy's without its
 * pair is a file of the user's and is left as it is, as is the file it is named after. Every file
 * put back, or that could not be or was changed since, is said once in a note naming it,
 * returned (one a line, "" for none) and kept for TakeNotes.
 */
std::string CleanUp(const std::string& target, const std::string& tempPrefix);

/**
 * What an open for reading makes of the file at path before its first byte is read (as
 * MOXTOpenRegularFile does): the file put right where a save of it was cut short, by the rule of
 * CleanUp, found through the file's mark from any of its names. The notes said, as CleanUp
 * returns them. Nothing where path leads to no regular file.
 */
std::string CleanUpBeforeOpen(const std::string& path);

/**
 * Marks the file open at fd as one a save in place is about to write: the mark, which the file
 * itself carries (an extended attribute, the same under every name of the file), names the kept
 * copy of the old bytes and the pair with the new ones, as absolute paths, or as names in the
 * folder of the save's target where the file system cannot hold so long a mark. An open of the
 * file by any name, from any folder, finds the copy through it without looking at a folder.
 * Returns 1 when marked, 0 where the file system keeps no marks (the save then leaves its sign
 * beside the file's name instead, Sign), and -1 with errno set where the mark could not be made.
 */
int Mark(int fd, const std::string& kept, const std::string& pair);

/**
 * Where a save in place of target leaves its sign on a file system that keeps no marks (Mark
 * returns 0): `<folder>/.<name>.sign`, the name fitted as FitPrefix fits the save's other names.
 * A read by that name asks only for it: without it the file is whole, and with it (or with any
 * other file of that name) the folder is looked at for a kept copy.
 */
std::string SignOf(const std::string& target);

/**
 * Leaves the sign of a save in place of target beside it and beside each other name of the file in
 * its folder (signs, where given, gets the paths signed beside), flushed with its folder, before
 * the file's first byte changes, naming the file, the kept copy and the pair (as names in the
 * target's folder) and the copies earlier saves left still beside their pairs. Written whole under a temporary name
 * of tempPrefix first. A file of the sign's name that is not exactly a sign is the user's: it is
 * left as it is (it makes reads look at the folder all the same). The sign goes, under the file's
 * lock, once no copy it names lies beside its pair: after the save removed its copy, or at a
 * clean-up (CleanUp) once the save's writer has ended. Returns false with errno set.
 */
bool Sign(const std::string& target, const std::string& tempPrefix, const std::string& kept,
          const std::string& pair, std::vector<std::string>* signs = nullptr);

/**
 * Makes what fd, a regular file just opened for reading by path, reads whole before its first
 * byte is read: a file whose mark (Mark) names a save in place cut short is put right first by
 * the rule of CleanUp (on a file system without marks, where a sign lies beside path, SignOf, from
 * one look at its folder; without one the file is whole), and
 * a file a save of another program is writing in place is waited for, at most two seconds.
 * Returns the descriptor to read, holding a shared lock until it is closed, so that no save in
 * place writes the file while it is read: fd itself, or, for a torn file the reader may not put
 * right, a descriptor of its kept copy, which holds the file's bytes from before that save (fd
 * closed). Otherwise -1 with fd closed and *error set: EBUSY where a save still writes the file,
 * c_iMOXTFileTorn where the file is torn and its copy cannot be read.
 */
int SettleForRead(int fd, const char* path, int* error);

/**
 * While one lives (a scene's load: its file, its effects, their shaders and images, read one after
 * another), a read on a file system without marks that finds a sign beside its file looks at each
 * folder once instead of at every such file it reads: what that look found beside the files (the kept copies still there once it has
 * put right what it could) is kept, and a later read of a file of the folder looks again only
 * where a copy of that file was found. Every clean-up of a folder (a save's, a scene's open) looks
 * anew and is kept in place of the last. What was kept goes when the last one ends, so no read
 * after the load relies on it. Any thread may make one; they nest.
 */
class CFolderLooks
{
public:
    CFolderLooks();
    ~CFolderLooks();
    CFolderLooks(const CFolderLooks&) = delete;
    CFolderLooks& operator=(const CFolderLooks&) = delete;
};

/**
 * The notes of the clean-ups since the last call (files put back from their kept copies), each
 * once, in their order: for the window to show after an open or a save. At most 64 are kept.
 */
std::vector<std::string> TakeNotes();

/**
 * Where the notes go as they are made, on the thread of the clean-up that made them: set once by
 * the program that shows them, which first gets every note kept so far. An empty function puts
 * the notes back in the list TakeNotes empties.
 */
void SetNoteSink(std::function<void(const std::string&)> sink);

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

/// A kept copy of a save in place: its path and the pid of the save that made it.
struct SKept
{
    pid_t writer;
    std::string path;
};

/**
 * One save of a file the user keeps, which changes the file's bytes and nothing else the user set
 * up: the file keeps every name it has, its owner, its group and its mode. The writer writes the
 * new bytes to the descriptor Begin gives, a temporary file beside the target, flushes and closes
 * it; Commit then puts them in place by one of two roads:
 * - a rename of the temporary file over the target, where that keeps everything: the target has
 *   one name and its owner and group can be given to the new file first (root always can);
 * - otherwise (more than one name, or an owner or group the saver cannot give) the target is
 *   written in place under its lock: its old bytes are first copied beside it and flushed, the
 *   copy named `<target>.kept.<pid>.<six characters>` (fitted as FitPrefix does, with the pid and
 *   suffix of the save's temporary file) only once it is whole and its name flushed, then the new
 *   bytes are written over the target, cut to their length and flushed, and only then the copy is
 *   removed and that removal flushed (the file marked before its first byte changes, Mark, or
 *   where the file system keeps no marks signed beside it, Sign, until then). The copy has the
 *   target's group and read bits as far as the saver can give them. A failed write puts the old
 *   bytes back from the copy (where even that fails, the copy and its pair stay for the next open
 *   to put the file right); after a writer
 *   killed midway the next open or save of the file (CleanUp) finds the copy and puts the file
 *   right, so the target's name holds the old bytes or the new ones whole.
 * A missing target, or one that is not a regular file, takes the rename road.
 */
class CSave
{
public:
    CSave() = default;
    /// Abandons a save that was begun and not committed.
    ~CSave();
    CSave(const CSave&) = delete;
    CSave& operator=(const CSave&) = delete;

    /**
     * Begins a save of target (a SaveTarget's path) with temporary files named by tempPrefix: what
     * ended writers left in the folder is put right and removed (CleanUp) and a new temporary file is
     * made with the target's mode. A kept copy of target it had to leave (the file locked by another
     * program) is removed by a Commit that puts the new bytes in place whole, so that it never puts
     * older bytes back over them. Returns a descriptor of it that the caller writes, flushes and closes, or -1
     * with errno set.
     */
    int Begin(const std::string& target, const std::string& tempPrefix);

    /**
     * Puts the bytes written in place by the road that keeps the file what it is (above). Returns
     * false with errno set when it failed: the target then holds its old bytes, or, where even
     * they could not be written back, KeptCopy names the file that holds them.
     */
    bool Commit();

    /// Removes the temporary file of a save that is not committed; errno is left as it was.
    void Abandon();

    /// The file that holds the target's old bytes after a failed Commit could not put them back.
    const std::string& KeptCopy() const { return m_kept; }

    /// What a failure adds to its reason about the kept copy: "" where there is none.
    static std::string KeptCopyNote(const std::string& keptCopy);

private:
    bool CommitInPlace();

    std::string m_target;
    std::string m_prefix;
    std::string m_temp;
    std::string m_kept;
    std::vector<SKept> m_stale; // copies of the target's older saves that Begin had to leave
    int m_fd = -1; // the save's own descriptor of its temporary file: holds the lock until the end
};

} // namespace MOXTSaveTemp
