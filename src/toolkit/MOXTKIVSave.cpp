#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Writes the scene to an open stream and makes sure it reached the file: every
// write, the flush and the sync must succeed.
bool WriteAndSync(FILE* f, const char* optionsText, const char* historyText, const SKIVScene& scene,
                  bool syncRequired)
{
    if (!WriteKIV(f, optionsText, historyText, scene))
        return false;
    if (std::fflush(f) != 0 || std::ferror(f))
        return false;
    if (fsync(fileno(f)) != 0 && (syncRequired || (errno != EINVAL && errno != EROFS)))
        return false;
    return true;
}

// Devices and other non-regular targets cannot be replaced by a rename: they are
// written in place, still with every step checked.
int SaveInPlace(const char* path, const char* optionsText, const char* historyText, const SKIVScene& scene)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return 1;
    const bool ok = WriteAndSync(f, optionsText, historyText, scene, false);
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}

// The file a save of path replaces or makes (the end of a chain of symbolic links, also one whose
// file is gone) and whether it exists; false with errno set for a chain that cannot be followed.
bool SaveTarget(const char* path, MOXTSaveTemp::STarget& target, struct stat& st, bool& exists)
{
    if (!MOXTSaveTemp::SaveTarget(path, target))
        return false;
    exists = stat(target.path.c_str(), &st) == 0;
    return true;
}

} // namespace

void RemoveStaleKIVSaveFiles(const char* path)
{
    MOXTSaveTemp::STarget target;
    struct stat st;
    // The scene's folder is looked at once: its leftovers go, and every file there a save left
    // torn is put right, whichever road reads it next.
    if (path && *path && MOXTSaveTemp::SaveTarget(path, target) && stat(target.path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
        MOXTSaveTemp::CleanUp(target.path, target.tempPrefix);
}

int CMOXTModelKIV::SaveKIV(const char* path, const char* optionsText, const char* historyText,
                           std::string* keptCopy)
{
    if (!path || !*path)
        return 1;

    // Replace the file a symbolic link points at, not the link.
    MOXTSaveTemp::STarget target;
    struct stat st;
    bool exists = false;
    if (!SaveTarget(path, target, st, exists))
        return 1;
    if (exists && !S_ISREG(st.st_mode))
        return SaveInPlace(target.path.c_str(), optionsText, historyText, *this);
    // The rename needs only the folder's permission: a scene its owner made read-only is refused
    // here as an in-place write would refuse it (errno says why).
    if (exists && !MOXTSaveTemp::MayReplace(target.path))
        return 1;

    // The new file is written beside the target and put in place only once it is complete and
    // on disk, so a failed save leaves the existing file as it was.
    MOXTSaveTemp::CSave save;
    const int fd = save.Begin(target.path, target.tempPrefix);
    if (fd < 0)
        return 1;
    FILE* f = fdopen(fd, "wb+");
    if (!f)
    {
        close(fd);
        return 1;
    }
    bool ok = WriteAndSync(f, optionsText, historyText, *this, true);
    int error = errno;
    if (std::fclose(f) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && !save.Commit())
    {
        ok = false;
        error = errno;
        if (keptCopy)
            *keptCopy = save.KeptCopy();
    }
    errno = error;
    return ok ? 0 : 1;
}
