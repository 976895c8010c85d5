#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

// The file a save of path replaces (a symbolic link's destination), its folder and the start of
// its temporary files' names, "<folder>/.<name>."; false for a target that is no regular file.
bool SaveTarget(const char* path, std::string& target, std::string& folder, std::string& tempPrefix,
                struct stat& st, bool& exists)
{
    target = path;
    exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false;
    if (exists)
    {
        if (char* real = realpath(path, nullptr))
        {
            target = real;
            std::free(real);
        }
    }
    const size_t slash = target.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    tempPrefix = (slash == 0 ? std::string() : folder) + "/." + base + ".";
    return true;
}

} // namespace

void RemoveStaleKIVSaveFiles(const char* path)
{
    std::string target, folder, tempPrefix;
    struct stat st;
    bool exists = false;
    if (path && *path && SaveTarget(path, target, folder, tempPrefix, st, exists) && exists)
        MOXTSaveTemp::RemoveStale(tempPrefix);
}

int CMOXTModelKIV::SaveKIV(const char* path, const char* optionsText, const char* historyText)
{
    if (!path || !*path)
        return 1;

    // Replace the file a symbolic link points at, not the link.
    std::string target, folder, tempPrefix;
    struct stat st;
    bool exists = false;
    if (!SaveTarget(path, target, folder, tempPrefix, st, exists))
        return SaveInPlace(path, optionsText, historyText, *this);

    // The new file is written beside the target and renamed over it only once it is
    // complete and on disk, so a failed save leaves the existing file as it was.
    MOXTSaveTemp::RemoveStale(tempPrefix);
    std::string temp;
    const int fd = MOXTSaveTemp::Create(tempPrefix, exists ? static_cast<int>(st.st_mode & 07777) : -1, temp);
    if (fd < 0)
        return 1;
    FILE* f = fdopen(fd, "wb+");
    if (!f)
    {
        close(fd);
        unlink(temp.c_str());
        return 1;
    }
    bool ok = WriteAndSync(f, optionsText, historyText, *this, true);
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
    {
        unlink(temp.c_str());
        return 1;
    }
    SyncFolder(folder);
    return 0;
}
