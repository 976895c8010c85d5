// The sign a save in place leaves beside the name it writes by where the file system keeps no
// marks (MOXTSaveTemp::Sign): a read there asks for it with one look-up instead of listing the
// folder, which costs as much as the folder is long.
#include "toolkit/MOXTSaveDetail.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace MOXTSaveTemp::detail;

// What a sign holds before the files, copies and pairs it names, each name ended by a zero byte,
// the one byte no name holds (a newline may be in one).
const char c_magic[] = "MOXKalmir: a save in place of the file beside this one\n";
// Far more than any sign holds: a larger file is none.
const off_t c_signMax = 65536;

// A kept copy and its pair of a save of file, as names in the file's folder: a sign beside another
// name of the file in that folder names the save's target.
struct SEntry
{
    std::string file;
    std::string kept;
    std::string pair;
};

enum class ESign
{
    eNone,  // nothing has the sign's name
    eSign,  // a sign, exactly as a save of the file writes one
    eOther, // something else has its name: never a save's to replace or remove
};

std::string FolderOf(const std::string& path)
{
    std::string folder;
    std::string name;
    SplitPrefix(path, folder, name);
    return folder;
}

// Whether kept and pair are what a save of target names its copy and pair: one writer's pid and
// suffix, the copy after the file's kept prefix and the pair after one of its saves' prefixes.
bool SavesNames(const std::string& target, const std::string& kept, const std::string& pair)
{
    std::string folder;
    std::string keptName;
    SplitPrefix(MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(target)), folder, keptName);
    if (WriterOf(kept.c_str(), keptName) == 0)
        return false;
    const std::string tail = kept.substr(keptName.size());
    return pair == NameOf(MOXTSaveTemp::FitPrefix(folder + "/." + NameOf(target) + ".")) + tail ||
           pair == NameOf(MOXTSaveTemp::FitPrefix(target + ".tmp.")) + tail;
}

// What has the sign's name beside target, with the copies and pairs a sign names.
ESign ReadSign(const std::string& target, std::vector<SEntry>& entries)
{
    entries.clear();
    const int fd = open(MOXTSaveTemp::SignOf(target).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ESign::eNone : ESign::eOther;
    struct stat st;
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= c_signMax)
    {
        text.resize(size_t(st.st_size) + 1);
        const ssize_t n = pread(fd, &text[0], text.size(), 0);
        text.resize(n == st.st_size ? size_t(n) : 0);
    }
    close(fd);
    const std::string magic = c_magic;
    if (text.compare(0, magic.size(), magic) != 0 || text.back() != '\0')
        return ESign::eOther;
    std::vector<std::string> names;
    for (size_t at = magic.size(); at < text.size();)
    {
        const size_t end = text.find('\0', at);
        names.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (names.empty() || names.size() % 3 != 0)
        return ESign::eOther;
    for (size_t i = 0; i < names.size(); i += 3)
    {
        const std::string& file = names[i];
        if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos ||
            !SavesNames(FolderOf(target) + "/" + file, names[i + 1], names[i + 2]))
            return ESign::eOther;
        entries.push_back(SEntry{file, names[i + 1], names[i + 2]});
    }
    return ESign::eSign;
}

bool Beside(const std::string& target, const std::string& name)
{
    struct stat st;
    return lstat((FolderOf(target) + "/" + name).c_str(), &st) == 0;
}

// Whether a copy the sign names still lies beside its pair: the file may still be torn, or a
// save of it still be under way.
bool Needed(const std::string& target, const std::vector<SEntry>& entries)
{
    for (const SEntry& entry : entries)
        if (Beside(target, entry.kept) && Beside(target, entry.pair))
            return true;
    return false;
}

bool WriteWhole(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();)
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Puts made at sign: over a sign (replace), else only where nothing has its name, which a user's
// file that appeared meanwhile keeps. True where made is there or something has the name.
bool PutInPlace(const std::string& made, const std::string& sign, bool replace)
{
    if (replace)
        return std::rename(made.c_str(), sign.c_str()) == 0;
    if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, sign.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return true;
    // A file system that cannot rename so (NFS) is asked first.
    struct stat st;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (lstat(sign.c_str(), &st) == 0)
        return true;
    return errno == ENOENT && std::rename(made.c_str(), sign.c_str()) == 0;
}

// The names of the file at target (st) in its folder, target first: a read by any of them looks
// for the sign beside the name it opens.
std::vector<std::string> NamesInFolder(const std::string& target, const struct stat& st)
{
    std::vector<std::string> names{target};
    if (st.st_nlink < 2)
        return names;
    const std::string folder = FolderOf(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir))
    {
        struct stat other;
        const std::string path = folder + "/" + entry->d_name;
        if (entry->d_ino == st.st_ino && entry->d_name != NameOf(target) &&
            lstat(path.c_str(), &other) == 0 && S_ISREG(other.st_mode) && other.st_dev == st.st_dev &&
            other.st_ino == st.st_ino)
            names.push_back(path);
    }
    closedir(dir);
    return names;
}

// Leaves the sign beside name of a save of file (a name of folder) as Sign does.
bool SignBesideName(const std::string& name, const std::string& file, const struct stat& st,
                    const std::string& tempPrefix, const std::string& kept, const std::string& pair)
{
    std::vector<SEntry> entries;
    const ESign was = ReadSign(name, entries);
    // Anything of the sign's name makes a read look at the folder already; what is not a sign is
    // the user's, and is never replaced.
    if (was == ESign::eOther)
        return true;
    std::string text = c_magic;
    // Copies an earlier save left beside their pairs (a put-back that failed, a copy that could
    // not be judged) still need the folder looked at after this save.
    for (const SEntry& entry : entries)
        if (entry.kept != NameOf(kept) && Beside(name, entry.kept) && Beside(name, entry.pair))
            text += entry.file + '\0' + entry.kept + '\0' + entry.pair + '\0';
    text += file + '\0' + NameOf(kept) + '\0' + NameOf(pair) + '\0';
    // Written whole under a name of the save's temporary files, which the next clean-up removes
    // where it was left, and only then given the sign's name: a sign cut short would be nobody's.
    // It names the file's copy: whoever may read the file may read it, as the copy, and nobody
    // else.
    std::string made;
    const int fd = MOXTSaveTemp::Create(tempPrefix, 0600, made);
    if (fd < 0)
        return false;
    bool ok = ShareAsFile(fd, st, 0600 | (st.st_mode & 0044)) && WriteWhole(fd, text) && Sync(fd);
    ok = close(fd) == 0 && ok;
    const std::string sign = MOXTSaveTemp::SignOf(name);
    ok = ok && PutInPlace(made, sign, was == ESign::eSign);
    const int error = errno;
    unlink(made.c_str());
    if (ok)
        SyncFolderOf(sign);
    errno = error;
    return ok;
}

} // namespace

namespace MOXTSaveTemp
{

std::string SignOf(const std::string& target)
{
    return FitPrefix(FolderOf(target) + "/." + detail::NameOf(target) + ".") + "sign";
}

bool Sign(const std::string& target, const std::string& tempPrefix, const std::string& kept,
          const std::string& pair, std::vector<std::string>* signs)
{
    struct stat st;
    if (stat(target.c_str(), &st) != 0)
        return false;
    // Beside each name of the file in its folder: a read by another name there looks too.
    for (const std::string& name : NamesInFolder(target, st))
    {
        if (!SignBesideName(name, detail::NameOf(target), st, tempPrefix, kept, pair))
            return false;
        if (signs)
            signs->push_back(name);
    }
    return true;
}

namespace detail
{

bool SignBeside(const std::string& target)
{
    struct stat st;
    return fstatat(AT_FDCWD, SignOf(target).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

void DropSign(const std::string& target, bool unlocked)
{
    std::vector<SEntry> entries;
    if (ReadSign(target, entries) != ESign::eSign || Needed(target, entries))
        return;
    // Without locks a save under way is known only by its pid.
    for (const SEntry& entry : entries)
    {
        std::string folder;
        std::string keptName;
        SplitPrefix(FitPrefix(KeptPrefix(FolderOf(target) + "/" + entry.file)), folder, keptName);
        if (unlocked && Running(WriterOf(entry.kept.c_str(), keptName)))
            return;
    }
    unlink(SignOf(target).c_str());
}

void DropSigns(const std::vector<std::string>& names)
{
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        DropSign(*name);
}

void DropSignIfEnded(const std::string& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // A save in place holds the file's lock from before it signs until after its sign is gone.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        const bool locked = flock(fd, LOCK_SH | LOCK_NB) == 0;
        if (locked || (errno != EWOULDBLOCK && errno != EINTR))
            DropSign(file, !locked);
    }
    close(fd);
}

std::string SignedFile(const std::string& folder, const std::string& name,
                       const std::vector<std::string>& longNames)
{
    const std::string sign = "sign";
    if (name.size() <= sign.size() + 2 || name[0] != '.' ||
        name.compare(name.size() - sign.size() - 1, std::string::npos, "." + sign) != 0)
        return std::string();
    // A fitted name is also what a short name's sign is called: the file that is there.
    const std::string file = name.substr(1, name.size() - sign.size() - 2);
    struct stat st;
    if (NameOf(SignOf(folder + "/" + file)) == name && lstat((folder + "/" + file).c_str(), &st) == 0)
        return file;
    if (!FittedStem(name.substr(0, name.size() - sign.size())))
        return std::string();
    for (const std::string& longName : longNames)
        if (NameOf(SignOf(folder + "/" + longName)) == name)
            return longName;
    return std::string();
}

} // namespace detail
} // namespace MOXTSaveTemp
