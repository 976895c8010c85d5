/*
 * Finds six test photographs on disk, fetching them with a script if need be, and decodes them
 * with stb_image to RGBA. The installed folder is tried first, then the cache folder, and the
 * script runs only when neither holds the full set. Loading is all or nothing: one unreadable file
 * gives an empty list.
 */
#include "support/TestPhotos.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace codectest
{
namespace
{

const char* const kNames[] = {"astronaut.png", "chelsea.png",           "coffee.png",
                              "rocket.jpg",    "hubble_deep_field.jpg", "logo.png"};
const char* const kInstalledFolder = "/usr/lib/python3/dist-packages/skimage/data";

bool hasAll(const std::string& folder)
{
    for (const char* name : kNames)
    {
        struct stat st;
        // An empty file counts as missing, so a fetch that left one behind is tried again.
        if (stat((folder + "/" + name).c_str(), &st) != 0 || st.st_size == 0)
            return false;
    }
    return true;
}

std::string stem(const char* name)
{
    const std::string s(name);
    // Cuts at the first dot; astronautPhoto relies on this to find "astronaut".
    return s.substr(0, s.find('.'));
}

} // namespace

bool readImageFile(const std::string& path, TestImage& image, std::string* error)
{
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb_image deliver four channels whatever the file holds, which is
    // why the copy below counts 4 bytes a pixel and ignores channels.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (data == nullptr)
    {
        if (error)
            *error = path + ": " + stbi_failure_reason();
        return false;
    }
    image.width = unsigned(w);
    image.height = unsigned(h);
    image.rgba.assign(data, data + size_t(w) * h * 4);
    stbi_image_free(data);
    return true;
}

std::vector<TestImage> loadTestPhotos(std::string* error)
{
    static std::mutex fetchLock;
    std::string folder = kInstalledFolder;
    if (!hasAll(folder))
    {
        folder = MOX_TEST_PHOTO_CACHE;
        std::lock_guard<std::mutex> lock(fetchLock);
        // Checked again under the lock: a thread that waited here finds the photographs another
        // thread has just fetched.
        if (!hasAll(folder))
        {
            const std::string command =
                std::string("bash '") + MOX_TEST_PHOTO_SCRIPT + "' '" + folder + "' >&2";
            if (std::system(command.c_str()) != 0 || !hasAll(folder))
            {
                if (error)
                    *error = "the test photographs are neither in " + std::string(kInstalledFolder) +
                             " nor in " + folder + ", and " + MOX_TEST_PHOTO_SCRIPT + " could not fetch them";
                return {};
            }
        }
    }
    std::vector<TestImage> photos;
    for (const char* name : kNames)
    {
        TestImage image;
        image.name = stem(name);
        if (!readImageFile(folder + "/" + name, image, error))
            return {};
        photos.push_back(std::move(image));
    }
    return photos;
}

const TestImage* astronautPhoto()
{
    // The initialiser runs once, so a failure is remembered as null too. The list is static
    // because the returned pointer points into it.
    static const TestImage* photo = [] {
        static std::vector<TestImage> photos;
        std::string error;
        photos = loadTestPhotos(&error);
        for (const TestImage& p : photos)
            if (p.name == "astronaut" && p.width >= 512 && p.height >= 512)
                return &p;
        std::fprintf(stderr, "no astronaut photograph: %s\n", error.c_str());
        return static_cast<const TestImage*>(nullptr);
    }();
    return photo;
}

} // namespace codectest
