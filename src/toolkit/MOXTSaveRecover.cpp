#include "toolkit/MOXTSaveDetail.h"
#include "toolkit/MOXTSaveTemp.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

std::mutex s_notesMutex;
std::vector<std::string> s_notes;
std::function<void(const std::string&)> s_noteSink;
// Kept until the window takes them; a process without one keeps no more than this.
const size_t c_notesKept = 64;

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

std::string NotPutBack(const std::string& target, const std::string& kept)
{
    return "A save of " + target +
           " was cut short and the file could not be put back; its older contents "
           "are kept in " +
           kept + ".";
}

// Whether temp is a regular file: the pair a save in place keeps beside its copy for as long as
// the copy may be needed. A name like a copy's without it is a file of the user's own.
bool HasPair(const std::string& temp)
{
    struct stat st;
    return !temp.empty() && lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What the file holds beside the two whole states of a save cut short: every byte of a torn file
// is the old or the new byte at its place (the new bytes go over the old from the start, and a
// put-back cut short goes the same way back), within the longer of the two. Anything else was
// written since by somebody else, and putting the old bytes back would lose it.
enum class EState
{
    eOld,
    eNew,
    eTorn,
    eChangedSince,
    eUnreadable,
};

// Reads up to want bytes of fd at at; what the file holds there may be less.
ssize_t ReadAt(int fd, char* into, size_t want, off_t at)
{
    size_t done = 0;
    while (done < want)
    {
        const ssize_t n = pread(fd, into + done, want - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

EState StateOf(int file, int oldBytes, int newBytes)
{
    struct stat sf;
    struct stat so;
    struct stat sn;
    if (fstat(file, &sf) != 0 || fstat(oldBytes, &so) != 0 || fstat(newBytes, &sn) != 0)
        return EState::eUnreadable;
    if (sf.st_size > std::max(so.st_size, sn.st_size))
        return EState::eChangedSince;
    bool isOld = sf.st_size == so.st_size;
    bool isNew = sf.st_size == sn.st_size;
    const size_t c_piece = size_t(1) << 20;
    std::vector<char> f(c_piece);
    std::vector<char> o(c_piece);
    std::vector<char> n(c_piece);
    for (off_t at = 0; at < sf.st_size; at += off_t(c_piece))
    {
        const size_t want = size_t(std::min<off_t>(off_t(c_piece), sf.st_size - at));
        const ssize_t got = ReadAt(file, f.data(), want, at);
        const ssize_t gotOld = ReadAt(oldBytes, o.data(), want, at);
        const ssize_t gotNew = ReadAt(newBytes, n.data(), want, at);
        if (got != ssize_t(want) || gotOld < 0 || gotNew < 0)
            return EState::eUnreadable;
        for (size_t i = 0; i < want; ++i)
        {
            const bool asOld = ssize_t(i) < gotOld && f[i] == o[i];
            const bool asNew = ssize_t(i) < gotNew && f[i] == n[i];
            if (!asOld && !asNew)
                return EState::eChangedSince;
            isOld = isOld && asOld;
            isNew = isNew && asNew;
        }
    }
    return isNew ? EState::eNew : isOld ? EState::eOld : EState::eTorn;
}

std::string ChangedSince(const std::string& target, const std::string& kept)
{
    return "A save of " + target +
           " was cut short, and the file has been changed since; it is left as it is, and its "
           "contents before that save are kept in " +
           kept + ".";
}

// One kept copy of the file at target, left by writer: the file is put right from it, or, where
// a save of the file is still under way, it is left to that save. A copy without its pair is
// never taken: no save leaves one that way, so it is the user's.
void PutRight(const std::string& target, const std::string& kept, const std::string& temp, pid_t writer,
              std::string& said)
{
    using namespace MOXTSaveTemp::detail;
    const bool own = writer == getpid();
    if (!HasPair(temp))
        return;
    const int file = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (file < 0 || fstat(file, &st) != 0 || !S_ISREG(st.st_mode))
    {
        if (file >= 0)
            close(file);
        // Nothing to put right where the file is gone; one the reader may not write keeps its copy.
        if (access(target.c_str(), F_OK) == 0)
            Tell(NotPutBack(target, kept), said);
        return;
    }
    // A save writing the file in place holds its lock from before its copy is made until after it
    // is removed: a free lock means the copy's writer has ended, whatever program its pid names
    // now (pids are reused). Only without locks is the pid asked, and only another process's.
    if (flock(file, LOCK_EX | LOCK_NB) != 0 &&
        (errno == EWOULDBLOCK || errno == EINTR || own || Running(writer)))
    {
        close(file);
        return;
    }
    // Looked at under the lock: a save that ended meanwhile removed its copy.
    const int from = open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat ks;
    if (from < 0 || fstat(from, &ks) != 0 || !S_ISREG(ks.st_mode))
    {
        if (from >= 0)
            close(from);
        close(file);
        return;
    }
    // The save's temporary file holds its new bytes whole: the file holding just them is whole,
    // and one holding just the old bytes was never touched.
    const int fresh = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const EState state = fresh >= 0 ? StateOf(file, from, fresh) : EState::eUnreadable;
    if (fresh >= 0)
        close(fresh);
    if (state == EState::eChangedSince)
    {
        close(from);
        close(file);
        Tell(ChangedSince(target, kept), said);
        return;
    }
    const bool torn = state != EState::eNew && state != EState::eOld;
    const bool ok = torn ? PutBack(from, file, st.st_mode) : Sync(file);
    close(from);
    if (ok)
    {
        unlink(kept.c_str());
        SyncFolderOf(kept);
    }
    close(file);
    if (!ok)
        Tell(NotPutBack(target, kept), said);
    else if (torn)
        Tell("A save of " + target + " was cut short: the file was put back as it was before that save.",
             said);
}

// Where the name of a save's file ends in `.<pid>.<six letters or digits>`: the length of what
// comes before the pid, else 0.
size_t StemOf(const std::string& name)
{
    const size_t six = 6;
    if (name.size() < six + 3 || name[name.size() - six - 1] != '.')
        return 0;
    size_t i = name.size() - six - 1;
    const size_t dot = i;
    while (i > 0 && dot - i < 10 && name[i - 1] >= '0' && name[i - 1] <= '9')
        --i;
    return i < dot && i > 0 && name[i - 1] == '.' ? i : 0;
}

// Whether stem ends as a fitted prefix does: "~", sixteen hexadecimal digits and a dot.
bool FittedStem(const std::string& stem)
{
    const size_t hash = 18;
    if (stem.size() <= hash || stem[stem.size() - hash] != '~')
        return false;
    for (size_t i = stem.size() - hash + 1; i + 1 < stem.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(stem[i])))
            return false;
    return true;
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
    other = SOther{writer, name, stem, std::string(), false};
    if (stem > c_kept.size() && name.compare(stem - c_kept.size(), c_kept.size(), c_kept) == 0)
    {
        other.file = name.substr(0, stem - c_kept.size());
        // A name a save would have fitted is not what a save made.
        const std::string prefix = folder + "/" + name.substr(0, stem);
        return other.file != "." && other.file != ".." &&
               MOXTSaveTemp::FitPrefix(prefix) == prefix;
    }
    return FittedStem(name.substr(0, stem));
}

// Puts right the other files of folder that the kept copies in others stand beside. One more
// look at the folder finds each copy's file where its name was fitted; each copy's pair is the
// save's temporary file of that file, which carries the same pid and suffix as its copy.
void PutRightOthers(const std::string& folder, std::vector<SOther>& others, std::string& said)
{
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            for (SOther& other : others)
            {
                const std::string stem = other.name.substr(0, other.stem);
                const std::string cut = stem.substr(0, stem.rfind('~'));
                if (other.file.empty() && name.compare(0, cut.size(), cut) == 0 &&
                    MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(folder + "/" + name)) ==
                        folder + "/" + stem)
                    other.file = name;
                // `.<file>.kept.` begins the temporary files of a file named `<file>.kept` too:
                // such a name is not taken for a copy.
                if (stem.size() == name.size() + 2 && stem[0] == '.' && stem.compare(1, name.size(), name) == 0)
                    other.temporary = true;
            }
        }
        closedir(dir);
    }
    for (const SOther& other : others)
    {
        struct stat st;
        const std::string file = folder + "/" + other.file;
        // Only a file a save keeps: a name that leads elsewhere was never saved under that name.
        if (other.file.empty() || other.temporary || lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // The pair is the temporary file a save of that file names with the copy's pid and
        // suffix: a scene's or shader's `.<file>.`, the settings store's `<file>.tmp.`. Another
        // name that merely ends the same way is somebody else's.
        std::string pair;
        for (const std::string& prefix : {folder + "/." + other.file + ".", file + ".tmp."})
        {
            const std::string candidate = MOXTSaveTemp::FitPrefix(prefix) + other.name.substr(other.stem);
            if (HasPair(candidate))
                pair = candidate;
        }
        PutRight(file, folder + "/" + other.name, pair, other.writer, said);
    }
}

} // namespace

namespace MOXTSaveTemp
{

namespace detail
{

std::string CleanUpFolder(const std::string& target, const std::string& tempPrefix, std::vector<SKept>* left)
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
    if (DIR* dir = opendir(folder.c_str()))
    {
        SOther other;
        while (const dirent* entry = readdir(dir))
            if (const pid_t writer = WriterOf(entry->d_name, keptName))
                copies.emplace_back(writer, entry->d_name);
            else if (OtherCopy(folder, entry->d_name, other))
                others.push_back(std::move(other));
        closedir(dir);
    }
    // Before the leftovers go: a copy's pair holds the new bytes that may prove the file whole.
    for (const auto& copy : copies)
    {
        const std::string kept = folder + "/" + copy.second;
        const std::string pair = tempFolder + "/" + tempName + copy.second.substr(keptName.size());
        PutRight(target, kept, pair, copy.first, said);
        if (left && copy.first != getpid() && access(kept.c_str(), F_OK) == 0 && HasPair(pair))
            left->push_back(SKept{copy.first, kept});
    }
    if (!others.empty())
        PutRightOthers(folder, others, said);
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
    return detail::CleanUpFolder(target, tempPrefix, nullptr);
}

std::string CleanUpBeforeOpen(const std::string& path)
{
    STarget target;
    struct stat st;
    if (path.empty() || !SaveTarget(path, target) || stat(target.path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return std::string();
    return CleanUp(target.path, target.tempPrefix);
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
