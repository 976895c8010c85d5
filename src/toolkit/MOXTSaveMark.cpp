// The mark a save in place leaves on the file it writes (MOXTSaveTemp::Mark), and which marks a
// read may take as the file's own: the copy and pair a mark names are found where they were made
// or beside the name the file is opened by, and taken only where a save of the file made them.
#include "toolkit/MOXTSaveDetail.h"
#include "toolkit/MOXTSaveTemp.h"

#include "toolkit/MOXTKernelPath.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{

const char c_markName[] = "user.moxkalmir.save";
// The file the mark was made on, as `<device>:<inode>`: the same file under a name it was given
// since, and no copy made of it on its device, which is a file of its own. The device's number
// holds only while the disk stays mounted (MadeOn).
const char c_fileName[] = "user.moxkalmir.save.file";

std::string IdentityOf(const struct stat& st)
{
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
}

std::string IdentityOf(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? IdentityOf(st) : std::string();
}

// The file a mark was made on as it says (n the length read of value), "" where it says none.
std::string MarkedFile(const char* value, ssize_t n)
{
    return n > 0 ? std::string(value, size_t(n)) : std::string();
}

// The file the mark on the file open at fd says it was made on, "" where it says none (a mark of
// an earlier version, which kept no such word).
std::string MarkedFile(int fd)
{
    char value[64];
    return MarkedFile(value, fgetxattr(fd, c_fileName, value, sizeof value));
}

// What the file a mark says it was made on is to the file st describes, which carries it. A
// device's number is not the disk's own: a disk mounted again, disks plugged in another order and
// btrfs subvolumes after a restart give their files another, and a folder moved to another file
// system with mv, which carries the attributes along, gives its files another device and inode.
// Only a number that is this file's device tells of another file by another inode.
enum class EMadeOn
{
    eUntold,     // the mark says none
    eThis,       // this very file
    eRenumbered, // this file's inode, on a device that has another number now
    eElsewhere,  // another device and another inode: moved to another file system, or a copy
    eOther,      // another file of this device: a copy made with the attributes (`cp -a`)
};

EMadeOn MadeOn(const struct stat& st, const std::string& made)
{
    if (made.empty())
        return EMadeOn::eUntold;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    int end = 0;
    if (sscanf(made.c_str(), "%llu:%llu%n", &device, &inode, &end) != 2 || size_t(end) != made.size() ||
        !std::isdigit(static_cast<unsigned char>(made[0])))
        return EMadeOn::eOther;
    const bool sameDevice = device == static_cast<unsigned long long>(st.st_dev);
    const bool sameInode = inode == static_cast<unsigned long long>(st.st_ino);
    if (sameDevice)
        return sameInode ? EMadeOn::eThis : EMadeOn::eOther;
    return sameInode ? EMadeOn::eRenumbered : EMadeOn::eElsewhere;
}

// Whether name, in folder, is a name of the file open at fd whose save in place names its copy
// kept and its pair pair: what a save of that name calls them, with one pid and suffix.
bool SavedAs(int fd, const std::string& folder, const std::string& name, const std::string& kept,
             const std::string& pair, const std::string& tail)
{
    using MOXTSaveTemp::FitPrefix;
    const std::string file = folder + "/" + name;
    if (name.empty() || name == "." || name == ".." ||
        FitPrefix(MOXTSaveTemp::KeptPrefix(file)) + tail != kept ||
        (FitPrefix(folder + "/." + name + ".") + tail != pair && FitPrefix(file + ".tmp.") + tail != pair))
        return false;
    struct stat named;
    struct stat opened;
    return lstat(file.c_str(), &named) == 0 && S_ISREG(named.st_mode) && fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// The folder kept and pair share, with the tail (`.<pid>.<six>`) they share and where the copy's
// pid starts; false where a save never names them so.
bool SplitNames(const std::string& kept, const std::string& pair, std::string& folder, std::string& name,
                size_t& stem)
{
    using MOXTSaveTemp::detail::StemOf;
    const size_t slash = kept.rfind('/');
    if (slash == std::string::npos || pair.compare(0, slash + 1, kept, 0, slash + 1) != 0 ||
        pair.find('/', slash + 1) != std::string::npos)
        return false;
    folder = kept.substr(0, slash);
    name = kept.substr(slash + 1);
    stem = StemOf(name);
    const std::string pairName = pair.substr(slash + 1);
    const size_t pairStem = StemOf(pairName);
    return stem != 0 && pairStem != 0 && pairName.compare(pairStem, std::string::npos, name, stem) == 0;
}

// Whether any name of folder long enough to have been fitted answers f: a fitted name tells its
// file only by a look among them.
template <class F> bool AnyLongName(const std::string& folder, F f)
{
    bool found = false;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (!found && strlen(entry->d_name) >= MOXTSaveTemp::detail::c_fittedFrom)
                found = f(entry->d_name);
        closedir(dir);
    }
    return found;
}

const std::string c_kept = ".kept.";

// The name a copy's name was made from, `<file>.kept.<pid>.<six>`; "" for a fitted one.
std::string CopiedName(const std::string& name, size_t stem)
{
    return stem > c_kept.size() && name.compare(stem - c_kept.size(), c_kept.size(), c_kept) == 0
               ? name.substr(0, stem - c_kept.size())
               : std::string();
}

// Whether path, in folder, is a regular file of one name on the device of the file st describes:
// what a save made beside that file.
bool MadeBeside(const std::string& path, const struct stat& st)
{
    struct stat made;
    return lstat(path.c_str(), &made) == 0 && S_ISREG(made.st_mode) && made.st_nlink == 1 &&
           made.st_dev == st.st_dev;
}

// Whether a file of folder other than the one st describes is the file the mark made names: its
// inode, carrying that mark, on a device numbered anew since (the disk mounted again), so the file
// st describes is a copy made with the attributes (`cp -a`) that took its name. Where every file
// of the folder has another inode than the one the mark names (the folder moved to another file
// system), none is known for the file the mark was made on, and the one its copy is named after
// is taken, as the next save of that name takes it.
bool MarkedFileBeside(const std::string& folder, const struct stat& st, const std::string& made)
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (sscanf(made.c_str(), "%llu:%llu", &device, &inode) != 2 ||
        inode == static_cast<unsigned long long>(st.st_ino))
        return false;
    bool found = false;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (!found)
        {
            const dirent* entry = readdir(dir);
            if (!entry)
                break;
            if (static_cast<unsigned long long>(entry->d_ino) != inode)
                continue;
            char value[64];
            struct stat other;
            const std::string path = folder + "/" + entry->d_name;
            found = lstat(path.c_str(), &other) == 0 && other.st_ino == entry->d_ino &&
                    other.st_dev == st.st_dev && S_ISREG(other.st_mode) &&
                    MarkedFile(value, lgetxattr(path.c_str(), c_fileName, value, sizeof value)) == made;
        }
        closedir(dir);
    }
    return found;
}

// Whether the copy and the pair a mark names are the file's own: a save of one of the file's
// names in their folder made them. A mark carried along to a copy of the file (`cp -a`), or made
// by hand, names files that are not this file's to put back from or to remove. The name is taken
// from the copy's, from the one opened, or, for a fitted copy's name, looked for among the long
// names of the folder. Where the mark was made on another inode of a device of another number
// (the folder moved to another file system), the copy and the pair must also lie beside the file
// on its device now as a save leaves them, and the file the mark was made on must not lie in
// their folder under another name: a copy of the file made with it would otherwise take the copy
// away from the file it was made of. The same inode on a device numbered anew (the disk mounted
// again) is the file itself.
bool MarkIsOwn(int fd, const char* path, const std::string& kept, const std::string& pair)
{
    using namespace MOXTSaveTemp::detail;
    std::string folder;
    std::string name;
    size_t stem = 0;
    struct stat st;
    if (!SplitNames(kept, pair, folder, name, stem) || fstat(fd, &st) != 0)
        return false;
    const std::string made = MarkedFile(fd);
    const EMadeOn on = MadeOn(st, made);
    if (on == EMadeOn::eOther)
        return false;
    const std::string tail = name.substr(stem);
    const std::string copied = CopiedName(name, stem);
    MOXTSaveTemp::STarget target;
    const bool named =
        (!copied.empty() && SavedAs(fd, folder, copied, kept, pair, tail)) ||
        (path && MOXTSaveTemp::SaveTarget(path, target) &&
         SavedAs(fd, folder, target.path.substr(target.path.rfind('/') + 1), kept, pair, tail)) ||
        (FittedStem(name.substr(0, stem)) &&
         AnyLongName(folder,
                     [&](const char* entry) { return SavedAs(fd, folder, entry, kept, pair, tail); }));
    if (!named)
        return false;
    // This very inode, whatever its device is numbered now, is the file the mark was made on: a
    // copy made with the mark in its folder has another. Refused, the file would be read torn,
    // and the next save of its name, which puts it right from these by their names, would then
    // write the torn bytes over what it put back.
    if (on == EMadeOn::eThis || on == EMadeOn::eUntold || on == EMadeOn::eRenumbered)
        return true;
    return MadeBeside(kept, st) && MadeBeside(pair, st) && !MarkedFileBeside(folder, st, made);
}

// Whether the mark made, on the file st describes, was made on that very file, its device
// numbered as it is now or otherwise since (the inode stays where the disk is mounted again).
bool MadeOnThisInode(const struct stat& st, const std::string& made)
{
    const EMadeOn on = MadeOn(st, made);
    return on == EMadeOn::eThis || on == EMadeOn::eRenumbered;
}

// Whether the file at path carries a mark of its own naming the copy kept: the copy is that file's
// then, not one of a file whose mark was made to name it. A mark carried along to it from the file
// the copy is of (`cp -a`) says nothing of it.
bool MarkOfFileNames(const std::string& path, const std::string& kept)
{
    struct stat st;
    char made[64];
    if (lstat(path.c_str(), &st) != 0 ||
        !MadeOnThisInode(st, MarkedFile(made, lgetxattr(path.c_str(), c_fileName, made, sizeof made))))
        return false;
    char value[2 * 4096 + 1];
    const ssize_t n = lgetxattr(path.c_str(), c_markName, value, sizeof value);
    if (n <= 0)
        return false;
    const std::string marked(value, strnlen(value, size_t(n)));
    const size_t slash = marked.rfind('/');
    return (slash == std::string::npos ? marked : marked.substr(slash + 1)) ==
           kept.substr(kept.rfind('/') + 1);
}

// Whether the copy and the pair a mark names are the file's own although the name its save wrote
// by no longer names it (the file keeps another; that name is gone, or names a file made since):
// the mark was made on this very file (its inode, whatever number its device has now), the copy
// and the pair are named as a save of that name names them, each a file of one name beside where
// that name was, and no file of that name carries a mark naming the copy (whose copy it would be).
bool MarkIsOwnByFile(int fd, const std::string& kept, const std::string& pair)
{
    using namespace MOXTSaveTemp::detail;
    using MOXTSaveTemp::FitPrefix;
    using MOXTSaveTemp::KeptPrefix;
    struct stat st;
    std::string folder;
    std::string name;
    size_t stem = 0;
    if (fstat(fd, &st) != 0 || !MadeOnThisInode(st, MarkedFile(fd)) ||
        !SplitNames(kept, pair, folder, name, stem) || !MadeBeside(kept, st) || !MadeBeside(pair, st))
        return false;
    const std::string tail = name.substr(stem);
    const std::string copied = CopiedName(name, stem);
    if (!copied.empty())
    {
        const std::string file = folder + "/" + copied;
        return FitPrefix(KeptPrefix(file)) + tail == kept &&
               (FitPrefix(folder + "/." + copied + ".") + tail == pair ||
                FitPrefix(file + ".tmp.") + tail == pair) &&
               !MarkOfFileNames(file, kept);
    }
    // A fitted name tells its file only by a look among the folder's long names.
    return FittedStem(name.substr(0, stem)) &&
           !AnyLongName(folder,
                        [&](const char* entry)
                        {
                            const std::string file = folder + "/" + entry;
                            return FitPrefix(KeptPrefix(file)) + tail == kept && MarkOfFileNames(file, kept);
                        });
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

namespace MOXTSaveTemp
{
namespace detail
{

const size_t c_fittedFrom = 255 - 10 - 1 - 6 - 6;

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

EMark ReadMark(int fd, const char* path, std::string& kept, std::string& pair, bool* byName)
{
    // Two paths of the longest a path may be, and their separator.
    char value[2 * 4096 + 1];
    const ssize_t n = fgetxattr(fd, c_markName, value, sizeof value);
    if (n < 0)
        return errno == ENOTSUP ? EMark::eNoMarks : EMark::eNone;
    const std::string text(value, size_t(n));
    const size_t split = text.find('\0');
    if (split == std::string::npos || split == 0 || split + 1 >= text.size())
        return EMark::eNone;
    const std::string markedKept = text.substr(0, split);
    const std::string markedPair = text.substr(split + 1);
    if (!path)
    {
        kept = markedKept;
        pair = markedPair;
        if (byName)
            *byName = kept[0] != '/';
        return EMark::eMarked;
    }
    // Where the copy and the pair may lie now: where the mark names them, and beside the name
    // opened (the end of its links), where a mark of names alone names them and where a folder
    // moved or renamed since has taken them. Only the first is sure to be where the save made
    // them: a copy missing beside another name says nothing of the file.
    struct SPlace
    {
        std::string kept;
        std::string pair;
        bool sure;
    };
    std::vector<SPlace> places;
    if (markedKept[0] == '/')
        places.push_back(SPlace{markedKept, markedPair, true});
    STarget target;
    if (SaveTarget(path, target))
    {
        const std::string beside = target.folder + "/" + NameOf(markedKept);
        if (places.empty() || beside != places[0].kept)
            places.push_back(SPlace{beside, target.folder + "/" + NameOf(markedPair), false});
    }
    const SPlace* own = nullptr;
    for (const SPlace& place : places)
        if (MarkIsOwn(fd, path, place.kept, place.pair) &&
            (!own || (!Exists(own->kept) && Exists(place.kept))))
            own = &place;
    for (const SPlace& place : places)
        if (!own && MarkIsOwnByFile(fd, place.kept, place.pair))
            own = &place;
    if (!own)
        return EMark::eNone;
    kept = own->kept;
    pair = own->pair;
    if (byName)
        *byName = !own->sure;
    return EMark::eMarked;
}

bool MarkOfAnotherNames(int fd, const std::string& path, const std::string& kept)
{
    std::string marked;
    std::string pair;
    if (ReadMark(fd, nullptr, marked, pair) != EMark::eMarked || NameOf(marked) != NameOf(kept))
        return false;
    return ReadMark(fd, path.c_str(), marked, pair) != EMark::eMarked || NameOf(marked) != NameOf(kept);
}

bool KeptForAnother(int fd, const std::string& kept)
{
    char value[2 * 4096 + 1];
    struct stat st;
    // A file system without marks has no file to ask; a file with a mark of this copy was asked.
    if ((fgetxattr(fd, c_markName, value, sizeof value) < 0 && errno == ENOTSUP) || fstat(fd, &st) != 0)
        return false;
    std::string marked;
    std::string pair;
    if (ReadMark(fd, nullptr, marked, pair) == EMark::eMarked && NameOf(marked) == NameOf(kept))
        return false;
    const std::string folder = kept.substr(0, kept.rfind('/'));
    bool found = false;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
        {
            if (found || entry->d_ino == st.st_ino || entry->d_type == DT_DIR)
                continue;
            const std::string path = folder + "/" + entry->d_name;
            const ssize_t n = lgetxattr(path.c_str(), c_markName, value, sizeof value);
            const std::string names = n > 0 ? std::string(value, size_t(n)) : std::string();
            const size_t split = names.find('\0');
            if (split == std::string::npos || NameOf(names.substr(0, split)) != NameOf(kept))
                continue;
            const int other = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            struct stat os;
            found = other >= 0 && fstat(other, &os) == 0 && S_ISREG(os.st_mode) &&
                    ReadMark(other, path.c_str(), marked, pair) == EMark::eMarked &&
                    NameOf(marked) == NameOf(kept);
            if (other >= 0)
                close(other);
        }
        closedir(dir);
    }
    return found;
}

void ClearMark(int fd, const std::string& kept)
{
    std::string markedCopy;
    std::string pair;
    // Only the mark of this copy: a later save's mark names its own.
    if (ReadMark(fd, nullptr, markedCopy, pair) == EMark::eMarked && NameOf(markedCopy) == NameOf(kept))
    {
        fremovexattr(fd, c_markName);
        fremovexattr(fd, c_fileName);
    }
}

} // namespace detail

int Mark(int fd, const std::string& kept, const std::string& pair)
{
    using detail::NameOf;
    // The file itself first: a mark is never without it, and one left without a mark is the next
    // save's to replace.
    const std::string file = IdentityOf(fd);
    if (!file.empty() && fsetxattr(fd, c_fileName, file.data(), file.size(), 0) != 0 && errno == ENOTSUP)
        return 0;
    const std::string paths = MOXTKernelPath(kept) + '\0' + MOXTKernelPath(pair);
    if (fsetxattr(fd, c_markName, paths.data(), paths.size(), 0) == 0)
        return 1;
    if (errno == ENOTSUP)
        return 0;
    // A file system with a small room for marks (a block) takes the names where it cannot take a
    // long folder's paths.
    if (errno != E2BIG && errno != ENOSPC && errno != ERANGE)
        return -1;
    const std::string names = NameOf(kept) + '\0' + NameOf(pair);
    return fsetxattr(fd, c_markName, names.data(), names.size(), 0) == 0 ? 1 : -1;
}

} // namespace MOXTSaveTemp
