#include "toolkit/MOXTSaveDetail.h"
#include "toolkit/MOXTSaveTemp.h"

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

// One kept copy of the file at target, left by writer: the file is put right from it, or, where
// a save of the file is still under way, it is left to that save.
void PutRight(const std::string& target, const std::string& kept, const std::string& temp, pid_t writer,
              std::string& said)
{
    using namespace MOXTSaveTemp::detail;
    const bool own = writer == getpid();
    if (!own && Running(writer))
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
    // A save still writing the file holds its lock: a thread of this process, or a writer that
    // shares no process table with us. Without locks only another process's copy is taken.
    if (flock(file, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR || own))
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

} // namespace

namespace MOXTSaveTemp
{

std::string CleanUp(const std::string& target, const std::string& tempPrefix)
{
    std::string said;
    std::string folder;
    std::string keptName;
    detail::SplitPrefix(FitPrefix(KeptPrefix(target)), folder, keptName);
    std::string tempFolder;
    std::string tempName;
    detail::SplitPrefix(FitPrefix(tempPrefix), tempFolder, tempName);
    std::vector<std::pair<pid_t, std::string>> copies;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (const pid_t writer = detail::WriterOf(entry->d_name, keptName))
                copies.emplace_back(writer, entry->d_name);
        closedir(dir);
    }
    // Before the leftovers go: a copy's pair holds the new bytes that may prove the file whole.
    for (const auto& copy : copies)
        PutRight(target, folder + "/" + copy.second,
                 tempFolder + "/" + tempName + copy.second.substr(keptName.size()), copy.first, said);
    RemoveStale(tempPrefix);
    return said;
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
