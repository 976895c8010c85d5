#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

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

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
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

} // namespace

int CMOXTModelKIV::SaveKIV(const char* path, const char* optionsText, const char* historyText)
{
    if (!path || !*path)
        return 1;

    // Replace the file a symbolic link points at, not the link.
    std::string target = path;
    mode_t mode = NewFileMode();
    struct stat st;
    if (stat(path, &st) == 0)
    {
        if (!S_ISREG(st.st_mode))
            return SaveInPlace(path, optionsText, historyText, *this);
        mode = st.st_mode & 07777;
        if (char* real = realpath(path, nullptr))
        {
            target = real;
            std::free(real);
        }
    }

    // The new file is written beside the target and renamed over it only once it is
    // complete and on disk, so a failed save leaves the existing file as it was.
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "/." + base + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return 1;
    bool ok = fchmod(fd, mode) == 0;
    FILE* f = ok ? fdopen(fd, "wb+") : nullptr;
    if (!f)
    {
        close(fd);
        unlink(temp.c_str());
        return 1;
    }
    ok = WriteAndSync(f, optionsText, historyText, *this, true);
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
