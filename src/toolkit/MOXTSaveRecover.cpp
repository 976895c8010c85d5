#include "toolkit/MOXTSaveDetail.h"
#include "toolkit/MOXTSaveTemp.h"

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
    // The save's temporary file holds its new bytes whole: the file holding just them is whole.
    const int fresh = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool whole = fresh >= 0 && SameBytes(fresh, file);
    if (fresh >= 0)
        close(fresh);
    const bool ok = whole ? Sync(file) : PutBack(from, file, st.st_mode);
    close(from);
    if (ok)
    {
        unlink(kept.c_str());
        SyncFolderOf(kept);
    }
    close(file);
    if (!ok)
        Tell(NotPutBack(target, kept), said);
    else if (!whole)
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
    std::string pair; // the name of its save's temporary file, "" for none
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
    other = SOther{writer, name, stem, std::string(), std::string(), false};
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
// look at the folder finds each copy's file where its name was fitted, and each copy's pair: the
// save's temporary file, which carries the same pid and suffix as its copy.
void PutRightOthers(const std::string& folder, std::vector<SOther>& others, std::string& said)
{
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            for (SOther& other : others)
            {
                const std::string tail = other.name.substr(other.stem - 1);
                if (name != other.name && name.size() > tail.size() &&
                    name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                    other.pair = name;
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
        PutRight(file, folder + "/" + other.name, other.pair.empty() ? std::string() : folder + "/" + other.pair,
                 other.writer, said);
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
