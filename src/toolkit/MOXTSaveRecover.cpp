#include "toolkit/MOXTSaveDetail.h"
#include "toolkit/MOXTSaveTemp.h"

#include "toolkit/MOXTKernelPath.h"
#include "toolkit/MOXTRegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/magic.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using MOXTSaveTemp::detail::c_fittedFrom;
using MOXTSaveTemp::detail::EMark;
using MOXTSaveTemp::detail::FittedStem;
using MOXTSaveTemp::detail::KeptForAnother;
using MOXTSaveTemp::detail::MarkOfAnotherNames;
using MOXTSaveTemp::detail::NameOf;
using MOXTSaveTemp::detail::ReadMark;
using MOXTSaveTemp::detail::SignBeside;
using MOXTSaveTemp::detail::StemOf;

std::mutex s_notesMutex;
std::vector<std::string> s_notes;
std::function<void(const std::string&)> s_noteSink;
// Notes of copies that stay as they were (a reader that may not write or remove them), so the
// next look at them says nothing new.
std::set<std::string> s_said;
// Kept until the window takes them; a process without one keeps no more than this.
const size_t c_notesKept = 64;
const size_t c_saidKept = 4096;

void Tell(const std::string& note, std::string& said)
{
    said += (said.empty() ? "" : "\n") + note;
    std::function<void(const std::string&)> sink;
    {
        const std::lock_guard<std::mutex> lock(s_notesMutex);
        if (!s_noteSink)
        {
            if (s_notes.size() < c_notesKept)
                s_notes.push_back(note);
            return;
        }
        sink = s_noteSink;
    }
    sink(note);
}

// Tells note unless it was told of the same copy as it is now (copy, its status; none where it
// could not be had): a copy left where it was is found again at the next open or save, and what it
// said has not changed.
void TellOnce(const struct stat* copy, const std::string& note, std::string& said)
{
    if (copy)
    {
        const struct stat& st = *copy;
        const std::string key = note + '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) +
                                ':' + std::to_string(st.st_ctim.tv_sec) + '.' +
                                std::to_string(st.st_ctim.tv_nsec);
        const std::lock_guard<std::mutex> lock(s_notesMutex);
        if (s_said.size() >= c_saidKept)
            s_said.clear();
        if (!s_said.insert(key).second)
            return;
    }
    Tell(note, said);
}

void TellOnce(int copy, const std::string& note, std::string& said)
{
    struct stat st;
    TellOnce(fstat(copy, &st) == 0 ? &st : nullptr, note, said);
}

std::string NotPutBack(const std::string& target, const std::string& kept)
{
    return "A save of " + target +
           " was cut short and the file could not be put back; its older contents "
           "are kept in " +
           kept + ".";
}

std::string ChangedSince(const std::string& target, const std::string& kept)
{
    return "A save of " + target +
           " was cut short, and the file has been changed since; it is left as it is, and its "
           "contents before that save are kept in " +
           kept + ".";
}

std::string Unchecked(const std::string& target, const std::string& kept)
{
    return "A save of " + target +
           " was cut short, and whether the file is whole could not be told; it is left as it is, and "
           "its contents before that save are kept in " +
           kept + ".";
}

// Whether temp is a regular file: the pair a save in place keeps beside its copy for as long as
// the copy may be needed. A name like a copy's without it is a file of the user's own.
bool HasPair(const std::string& temp)
{
    struct stat st;
    return !temp.empty() && lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What the file holds beside the two whole states of a save cut short. A save in place writes
// its new bytes over the old from the start and then cuts the file to their length; a put-back,
// of a failed save or after one cut short, writes the old bytes back over that from the start and
// cuts to theirs. Cut short anywhere, the file is the old bytes up to some place, then the new
// bytes, then the old bytes to their end, never shorter than the old bytes and longer only by new
// bytes. Anything else was written since by somebody else, and putting the old bytes back would
// lose it.
enum class EState
{
    eOld,
    eNew,
    eTorn,
    eChangedSince,
    eUnreadable,
};

// Reads exactly want bytes of fd at at.
bool ReadAt(int fd, char* into, size_t want, off_t at)
{
    size_t done = 0;
    while (done < want)
    {
        const ssize_t n = pread(fd, into + done, want - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

EState StateOf(int file, int oldBytes, int newBytes)
{
    struct stat sf;
    struct stat so;
    struct stat sn;
    if (fstat(file, &sf) != 0 || fstat(oldBytes, &so) != 0 || fstat(newBytes, &sn) != 0)
        return EState::eUnreadable;
    bool isOld = sf.st_size == so.st_size;
    bool isNew = sf.st_size == sn.st_size;
    bool torn = sf.st_size >= so.st_size && sf.st_size <= std::max(so.st_size, sn.st_size);
    // Where the file is read up to: the old bytes put back, the new bytes written, the old bytes
    // not yet reached.
    enum
    {
        eOldPutBack,
        eNewWritten,
        eOldLeft,
    } part = eOldPutBack;
    const size_t c_piece = size_t(1) << 20;
    std::vector<char> f(c_piece);
    std::vector<char> o(c_piece);
    std::vector<char> n(c_piece);
    for (off_t at = 0; at < sf.st_size && (isOld || isNew || torn); at += off_t(c_piece))
    {
        const size_t want = size_t(std::min<off_t>(off_t(c_piece), sf.st_size - at));
        const size_t wantOld = size_t(std::max<off_t>(0, std::min<off_t>(off_t(want), so.st_size - at)));
        const size_t wantNew = size_t(std::max<off_t>(0, std::min<off_t>(off_t(want), sn.st_size - at)));
        if (!ReadAt(file, f.data(), want, at) || !ReadAt(oldBytes, o.data(), wantOld, at) ||
            !ReadAt(newBytes, n.data(), wantNew, at))
            return EState::eUnreadable;
        for (size_t i = 0; i < want && (isOld || isNew || torn); ++i)
        {
            const bool asOld = i < wantOld && f[i] == o[i];
            const bool asNew = i < wantNew && f[i] == n[i];
            isOld = isOld && asOld;
            isNew = isNew && asNew;
            // Each part as long as it goes: where old and new bytes agree, either reading holds.
            if (part == eOldPutBack && !asOld)
                part = eNewWritten;
            if (part == eNewWritten && !asNew)
                part = eOldLeft;
            torn = torn && (part != eOldLeft || asOld);
        }
    }
    return isNew ? EState::eNew : isOld ? EState::eOld : torn ? EState::eTorn : EState::eChangedSince;
}

void Drop(const std::string& path)
{
    if (unlink(path.c_str()) == 0)
        MOXTSaveTemp::detail::SyncFolderOf(path);
}

// Removes the pair of a copy that is no longer needed, unless a writer still holds its lock (a
// program of its pid that shares no process table with us, or one that made it by hand); true
// where it is gone.
bool DropPair(const std::string& pair)
{
    const int fd = open(pair.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st;
    const bool gone = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                      unlink(pair.c_str()) == 0;
    close(fd);
    return gone;
}

enum class EOutcome
{
    eWhole,    // the file was whole, or is again
    eLeft,     // the file is left as it is: written since, or not to be told
    eTornKept, // the file is torn, and its old bytes are only in the copy
};

// Judges the file open at file, under its lock (exclusive where writable, else shared), by the
// kept copy and its pair, and puts it right where it may. target names the file in notes; sure
// where the copy is where it was made, not only where a mark of names alone may mean.
EOutcome Settle(int file, bool writable, const std::string& target, const std::string& kept,
                const std::string& pair, std::string& said, bool sure = true)
{
    using namespace MOXTSaveTemp::detail;
    struct stat st;
    struct stat ks;
    const int from = open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0 || fstat(from, &ks) != 0 || !S_ISREG(ks.st_mode) || fstat(file, &st) != 0)
    {
        // A save that ended removed its copy: the file is whole, and only the mark may be left.
        const bool gone = from < 0 && errno == ENOENT;
        // A copy the reader may not read tells nothing of the file, as a pair it may not read; a
        // folder shut to it in the copy's place is no copy.
        const bool shut = from < 0 && (errno == EACCES || errno == EPERM);
        if (from >= 0)
            close(from);
        struct stat copy;
        if (shut && lstat(kept.c_str(), &copy) == 0 && S_ISREG(copy.st_mode))
            TellOnce(&copy, Unchecked(target, kept), said);
        if (gone && writable && sure)
            ClearMark(file, kept);
        return gone ? EOutcome::eWhole : EOutcome::eLeft;
    }
    const int fresh = open(pair.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const EState state = fresh >= 0 ? StateOf(file, from, fresh) : EState::eUnreadable;
    if (fresh >= 0)
        close(fresh);
    EOutcome outcome = EOutcome::eWhole;
    switch (state)
    {
    case EState::eOld:
    case EState::eNew:
        Drop(kept);
        DropPair(pair);
        if (writable)
            ClearMark(file, kept);
        break;
    case EState::eChangedSince:
        // The file is the user's now: the copy stays for them, and without its pair no later look
        // takes it for a save's again.
        if (DropPair(pair))
            Tell(ChangedSince(target, kept), said);
        else
            TellOnce(from, ChangedSince(target, kept), said);
        if (writable)
            ClearMark(file, kept);
        outcome = EOutcome::eLeft;
        break;
    case EState::eUnreadable:
        TellOnce(from, Unchecked(target, kept), said);
        outcome = EOutcome::eLeft;
        break;
    case EState::eTorn:
        if (writable && PutBack(from, file, st.st_mode))
        {
            Drop(kept);
            DropPair(pair);
            ClearMark(file, kept);
            Tell("A save of " + target + " was cut short: the file was put back as it was before that save.",
                 said);
        }
        else
        {
            TellOnce(from, NotPutBack(target, kept), said);
            outcome = EOutcome::eTornKept;
        }
        break;
    }
    close(from);
    return outcome;
}

// Opens target to be put right: for writing, or, where the reader may not write it, for reading
// alone. -1 where it is not a regular file or cannot be opened at all.
int OpenToPutRight(const std::string& target, bool& writable)
{
    writable = true;
    int file = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY))
    {
        writable = false;
        file = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    struct stat st;
    if (file >= 0 && (fstat(file, &st) != 0 || !S_ISREG(st.st_mode)))
    {
        close(file);
        file = -1;
    }
    return file;
}

// What became of one kept copy at a clean-up.
enum class EPutRight
{
    eJudged,   // the file was judged: whole, put back, or left as it is and said
    eTornKept, // the file stays torn, its old bytes only in the copy
    eBusy,     // the file's lock is held: a save of it may still be under way
    eUntaken,  // not a save's copy (no pair), or no file here to judge
};

// One kept copy of the file at target, left by writer and found in its folder: the file is put
// right from it, or, where a save of the file is still under way, it is left to that save. A copy
// without its pair is never taken: no save leaves one that way, so it is the user's.
EPutRight PutRight(const std::string& target, const std::string& kept, const std::string& temp, pid_t writer,
                   std::string& said)
{
    using namespace MOXTSaveTemp::detail;
    const bool own = writer == getpid();
    if (!HasPair(temp))
        return EPutRight::eUntaken;
    bool writable = true;
    const int file = OpenToPutRight(target, writable);
    // A file the reader may not even read is not theirs to be told about.
    if (file < 0)
        return EPutRight::eUntaken;
    // A save writing the file in place holds its lock from before its copy is made until after it
    // is removed: a free lock means the copy's writer has ended, whatever program its pid names
    // now (pids are reused). Only without locks is the pid asked, and only another process's.
    if (flock(file, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 &&
        (errno == EWOULDBLOCK || errno == EINTR || own || Running(writer)))
    {
        close(file);
        return EPutRight::eBusy;
    }
    // A file carrying a mark of this copy made on another file (a copy of it made with the marks)
    // is read as it is: put back here, its save would write what was read over the old bytes, and
    // the file they are of would lose its copy. So is a file without it beside another file whose
    // own mark names the copy (such a copy once it was saved).
    if (MarkOfAnotherNames(file, target, kept) || KeptForAnother(file, kept))
    {
        close(file);
        return EPutRight::eUntaken;
    }
    const bool torn = Settle(file, writable, target, kept, temp, said) == EOutcome::eTornKept;
    close(file);
    return torn ? EPutRight::eTornKept : EPutRight::eJudged;
}

// A kept copy in the folder of another file than the one cleaned up: its file is found from its
// name, `<file>.kept.<pid>.<six>`, or for a long name by its fitted prefix among the folder's names.
struct SOther
{
    pid_t writer;
    std::string name; // the copy's
    size_t stem;      // where its pid starts
    std::string file; // the name of the file it belongs to, "" while not found
    bool temporary;   // the name is also that of a temporary file of a file of the folder
    std::string pair; // its pair's path, "" where it has none
};

// The copy of another file that name may be, with file set where the name says it.
bool OtherCopy(const std::string& folder, const char* entry, SOther& other)
{
    const std::string name = entry;
    const size_t stem = StemOf(name);
    if (stem == 0)
        return false;
    const pid_t writer = MOXTSaveTemp::detail::WriterOf(entry, name.substr(0, stem));
    // Whether its writer still writes the file is asked of the file's lock (PutRight).
    if (writer == 0)
        return false;
    static const std::string c_kept = ".kept.";
    other = SOther{writer, name, stem, std::string(), false, std::string()};
    if (stem > c_kept.size() && name.compare(stem - c_kept.size(), c_kept.size(), c_kept) == 0)
    {
        other.file = name.substr(0, stem - c_kept.size());
        // A name a save would have fitted is not what a save made.
        const std::string prefix = folder + "/" + name.substr(0, stem);
        return other.file != "." && other.file != ".." && MOXTSaveTemp::FitPrefix(prefix) == prefix;
    }
    return FittedStem(name.substr(0, stem));
}

// Puts right the other files of folder that the kept copies in others stand beside: a fitted
// copy's file is found among the long names of the folder's one look. Each copy's pair is the
// save's temporary file of that file, which carries the same pid and suffix as its copy. Where
// one of them is the file target names by another name (its second name in the folder) and stays
// torn, tornKept is set to its copy, which holds the file whole.
void PutRightOthers(const std::string& folder, std::vector<SOther>& others,
                    const std::vector<std::string>& longNames, const std::string& target,
                    std::string* tornKept, std::string& said)
{
    struct stat opened;
    const bool targetIs = tornKept && stat(target.c_str(), &opened) == 0;
    for (SOther& other : others)
    {
        const std::string stem = other.name.substr(0, other.stem);
        const std::string cut = stem.substr(0, stem.rfind('~'));
        for (const std::string& name : longNames)
            if (other.file.empty() && name.compare(0, cut.size(), cut) == 0 &&
                MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(folder + "/" + name)) == folder + "/" + stem)
                other.file = name;
        // `.<file>.kept.` begins the temporary files of a file named `<file>.kept` too: such a
        // name is not taken for a copy.
        struct stat named;
        other.temporary = stem.size() > 2 && stem[0] == '.' &&
                          lstat((folder + "/" + stem.substr(1, stem.size() - 2)).c_str(), &named) == 0;
    }
    for (SOther& other : others)
    {
        struct stat st;
        const std::string file = folder + "/" + other.file;
        // Only a file a save keeps: a name that leads elsewhere was never saved under that name.
        if (other.file.empty() || other.temporary || lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // The pair is the temporary file a save of that file names with the copy's pid and
        // suffix: a scene's or shader's `.<file>.`, the settings store's `<file>.tmp.`. Another
        // name that merely ends the same way is somebody else's.
        for (const std::string& prefix : {folder + "/." + other.file + ".", file + ".tmp."})
        {
            const std::string candidate = MOXTSaveTemp::FitPrefix(prefix) + other.name.substr(other.stem);
            if (HasPair(candidate))
                other.pair = candidate;
        }
        if (PutRight(file, folder + "/" + other.name, other.pair, other.writer, said) ==
                EPutRight::eTornKept &&
            targetIs && st.st_dev == opened.st_dev && st.st_ino == opened.st_ino)
            *tornKept = folder + "/" + other.name;
    }
}

} // namespace

namespace MOXTSaveTemp
{

namespace detail
{

std::string CleanUpFolder(const std::string& target, const std::string& tempPrefix, std::vector<SKept>* left,
                          std::string* tornKept)
{
    std::string said;
    std::string folder;
    std::string keptName;
    SplitPrefix(FitPrefix(KeptPrefix(target)), folder, keptName);
    std::string tempFolder;
    std::string tempName;
    SplitPrefix(FitPrefix(tempPrefix), tempFolder, tempName);
    std::vector<std::pair<pid_t, std::string>> copies;
    std::vector<SOther> others;
    std::vector<std::string> longNames;
    std::vector<std::string> signs; // names of the signs of saves in place (Sign)
    // The save's leftovers are of the same look where they lie in the same folder, as they do.
    CStaleTemps stale(tempPrefix);
    const bool staleHere = tempFolder == folder;
    if (DIR* dir = opendir(folder.c_str()))
    {
        SOther other;
        while (const dirent* entry = readdir(dir))
        {
            if (const pid_t writer = WriterOf(entry->d_name, keptName))
                copies.emplace_back(writer, entry->d_name);
            else if (OtherCopy(folder, entry->d_name, other))
                others.push_back(std::move(other));
            if (staleHere)
                stale.Take(entry->d_name);
            if (entry->d_name[0] == '.' && strstr(entry->d_name, ".sign"))
                signs.emplace_back(entry->d_name);
            if (strlen(entry->d_name) >= c_fittedFrom)
                longNames.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    // Before the leftovers go: a copy's pair holds the new bytes that may prove the file whole.
    for (const auto& copy : copies)
    {
        const std::string kept = folder + "/" + copy.second;
        const std::string pair = tempFolder + "/" + tempName + copy.second.substr(keptName.size());
        const EPutRight put = PutRight(target, kept, pair, copy.first, said);
        if (put == EPutRight::eTornKept && tornKept)
            *tornKept = kept;
        // Only a copy whose file a save still held: any other copy that stays holds bytes the
        // file was not put back from, which no save may take away.
        if (left && put == EPutRight::eBusy && copy.first != getpid())
            left->push_back(SKept{copy.first, kept});
    }
    if (!others.empty())
        PutRightOthers(folder, others, longNames, target, tornKept, said);
    // What a load's later reads of the folder need of this look: the copies that are still there.
    std::vector<std::string> stay;
    // The files a copy still lies beside its pair for: their signs stay.
    std::set<std::string> unsettled;
    struct stat st;
    for (const auto& copy : copies)
        if (lstat((folder + "/" + copy.second).c_str(), &st) == 0)
        {
            stay.push_back(copy.second);
            if (HasPair(tempFolder + "/" + tempName + copy.second.substr(keptName.size())))
                unsettled.insert(NameOf(target));
        }
    for (const SOther& other : others)
        if (lstat((folder + "/" + other.name).c_str(), &st) == 0)
        {
            stay.push_back(other.name);
            if (HasPair(other.pair))
                unsettled.insert(other.file);
        }
    // A sign whose file is whole now and whose writer has ended has told what it had to.
    for (const std::string& sign : signs)
    {
        const std::string file = SignedFile(folder, sign, longNames);
        if (!file.empty() && !unsettled.count(file))
            DropSignIfEnded(folder + "/" + file);
    }
    KeepLook(folder, stay);
    if (staleHere)
        stale.Remove();
    else
        RemoveStale(tempPrefix);
    return said;
}

void DropKept(const std::vector<SKept>& kept)
{
    bool dropped = false;
    // Run once the new bytes are in place: a writer of the old ones that still ran would have
    // held the file's lock, and a pid that runs may be another program's now.
    for (const SKept& copy : kept)
        if (unlink(copy.path.c_str()) == 0)
            dropped = true;
    if (dropped)
        SyncFolderOf(kept.front().path);
}

} // namespace detail

std::string CleanUp(const std::string& target, const std::string& tempPrefix)
{
    std::string folder;
    std::string keptName;
    detail::SplitPrefix(FitPrefix(KeptPrefix(target)), folder, keptName);
    // A load that looked at the folder already put right what it could there.
    if (detail::LookedWithoutCopy(folder, keptName))
        return std::string();
    return detail::CleanUpFolder(target, tempPrefix, nullptr);
}

} // namespace MOXTSaveTemp

namespace
{

// SettleForRead, telling its notes into said.
int SettleForRead(int fd, const char* path, int* error, std::string& said)
{
    using namespace MOXTSaveTemp;
    using namespace MOXTSaveTemp::detail;
    const auto fail = [fd, error](int reason)
    {
        close(fd);
        if (error)
            *error = reason;
        return -1;
    };
    // A torn file the reader may not put right: its copy holds the file as it was before that
    // save, whole, and is what is read.
    const auto readCopy = [fd, &fail](const std::string& kept)
    {
        const int copy = open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (copy < 0 || fstat(copy, &st) != 0 || !S_ISREG(st.st_mode) ||
            fcntl(copy, F_SETFL, fcntl(copy, F_GETFL) & ~O_NONBLOCK) != 0)
        {
            if (copy >= 0)
                close(copy);
            return fail(c_iMOXTFileTorn);
        }
        close(fd);
        return copy;
    };
    std::string settled; // the name of the copy this open has judged
    // A few rounds: a save of another program may begin between two of them.
    for (int round = 0; round < 4; ++round)
    {
        std::string kept;
        std::string pair;
        // A lock held longer than a save's wait is a save of another program all the same: one in
        // place holds it from before it marks the file, and a read that went on without the
        // lock would take the bytes it writes meanwhile after the old ones.
        if (!WaitLock(fd, LOCK_SH))
            return fail(EBUSY);
        const EMark mark = ReadMark(fd, path, kept, pair);
        if (mark == EMark::eNone || (mark == EMark::eMarked && NameOf(kept) == settled))
            return fd;
        STarget target;
        const std::string named = SaveTarget(path, target) ? target.path : std::string(path);
        // Without marks a save in place leaves its sign beside the name it writes by from before
        // the file's first byte changes until its copy is gone, and holds the lock this read
        // holds meanwhile: with no sign beside the name opened, the file is whole. (A copy a
        // program without signs left there is put right by that folder's next save or scene's
        // open, which look at it.)
        if (mark == EMark::eNoMarks && (target.path.empty() || !SignBeside(target.path)))
            return fd;
        flock(fd, LOCK_UN);
        if (mark == EMark::eNoMarks)
        {
            // Without marks the copy is found beside the name the file was opened by; a file of
            // the kernel's own (a /proc or /sys file) is never saved in place.
            struct statfs fs;
            const bool kernels =
                fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
            std::string tornKept;
            std::string folder;
            std::string keptName;
            SplitPrefix(FitPrefix(KeptPrefix(target.path)), folder, keptName);
            // A load that looked at the folder already found no copy of this file there.
            if (!target.path.empty() && !kernels && !LookedWithoutCopy(folder, keptName))
            {
                const std::string more = CleanUpFolder(target.path, target.tempPrefix, nullptr, &tornKept);
                said += (said.empty() || more.empty() ? "" : "\n") + more;
            }
            if (!tornKept.empty())
                return readCopy(tornKept);
            return WaitLock(fd, LOCK_SH) ? fd : fail(EBUSY);
        }
        bool writable = true;
        int file = OpenToPutRight(named, writable);
        struct stat opened;
        struct stat again;
        // The name may lead to another file by now: the one opened is judged, for reading only.
        if (file >= 0 && (fstat(fd, &opened) != 0 || fstat(file, &again) != 0 ||
                          opened.st_dev != again.st_dev || opened.st_ino != again.st_ino))
        {
            close(file);
            file = -1;
        }
        // A reader that may not write judges under the shared lock of its own descriptor, which
        // the read then keeps: another descriptor's lock would go with it.
        if (file >= 0 && !writable)
        {
            close(file);
            file = -1;
        }
        writable = file >= 0;
        const int judged = file >= 0 ? file : fd;
        if (!WaitLock(judged, writable ? LOCK_EX : LOCK_SH))
        {
            if (file >= 0)
                close(file);
            return fail(EBUSY);
        }
        // Asked again under the lock: a save that held it has ended and taken its mark away. A
        // mark of names alone names them in the folder of the name opened, which another name of
        // the file may not share: a copy not found there leaves the mark as it is.
        kept.clear();
        bool byName = false;
        const EOutcome outcome = ReadMark(judged, path, kept, pair, &byName) == EMark::eMarked
                                     ? Settle(judged, writable, named, kept, pair, said, !byName)
                                     : EOutcome::eWhole;
        if (file >= 0)
            close(file);
        if (outcome == EOutcome::eTornKept)
            return readCopy(kept);
        // Where it was judged under the shared lock, that lock is the read's.
        if (!writable)
            return fd;
        settled = NameOf(kept);
    }
    return fail(EBUSY);
}

} // namespace

namespace MOXTSaveTemp
{

int SettleForRead(int fd, const char* path, int* error)
{
    std::string said;
    return ::SettleForRead(fd, path, error, said);
}

std::string CleanUpBeforeOpen(const std::string& path)
{
    std::string said;
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        const int read = ::SettleForRead(fd, path.c_str(), nullptr, said);
        if (read >= 0)
            close(read);
    }
    else if (fd >= 0)
    {
        close(fd);
    }
    return said;
}

void SetNoteSink(std::function<void(const std::string&)> sink)
{
    std::vector<std::string> kept;
    {
        const std::lock_guard<std::mutex> lock(s_notesMutex);
        s_noteSink = sink;
        if (sink)
            kept.swap(s_notes);
    }
    for (const std::string& note : kept)
        sink(note);
}

std::vector<std::string> TakeNotes()
{
    const std::lock_guard<std::mutex> lock(s_notesMutex);
    std::vector<std::string> notes;
    notes.swap(s_notes);
    return notes;
}

} // namespace MOXTSaveTemp
