// Loads arbitrary bytes as a store file, reads and writes through the handle,
// saves, and checks that whatever the store saved after a good load loads again.
#include "prefs/MOXPreferences.h"

#include "../support/FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>
#include <vector>

namespace
{
// Both paths are set once by LLVMFuzzerInitialize, before the first input, and only read after
// that.
std::string g_dir;
std::string g_file;

void clearFolder()
{
    if (DIR* d = ::opendir(g_dir.c_str()))
    {
        // Skipping names that start with a dot leaves out "." and "..". unlink does not remove
        // directories, so a subfolder would stay.
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                ::unlink((g_dir + "/" + e->d_name).c_str());
        ::closedir(d);
    }
}

// Key names taken from the document itself, so reads reach real entries.
void collectKeys(tinyxml2::XMLElement* first, const std::string& prefix, std::vector<std::string>& keys,
                 int depth)
{
    // Siblings are taken in pairs, key then value: the end of the body moves key onto the value
    // and the loop step moves past it. For key a, a dict, key b, it records "a", then the dict's
    // keys as "a/...", then "b". The limit of 64 covers the whole vector, including what nested
    // calls add.
    for (tinyxml2::XMLElement* key = first; key && keys.size() < 64; key = key->NextSiblingElement())
    {
        tinyxml2::XMLElement* value = key->NextSiblingElement();
        const char* text = key->GetText();
        std::string name = prefix + (text ? text : "");
        keys.push_back(name);
        // A last key without a value is still recorded, but the walk must stop here, since the
        // loop step would otherwise follow a null pointer.
        if (!value)
            break;
        if (depth < 8 && value->Name() && std::string(value->Name()) == "dict")
            collectKeys(value->FirstChildElement(), name + "/", keys, depth + 1);
        key = value;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // HOME has to point at the scratch folder before the first MOXPreferences is made, so that the
    // store lands there and not in the user's real home.
    const std::string home = fuzzsupport::CFuzzScratch::path();
    ::setenv("HOME", home.c_str(), 1);
    MOXPreferences creator("fuzz", MOXPreferences::eUser);
    std::string errors;
    // The scratch home is new and empty, so this load must succeed with no store file present.
    if (!creator.load(errors, true))
        std::abort();
    g_dir = home + "/.moxconfig/Corvanta Technologies";
    g_file = g_dir + "/com.talvora.fuzz.plist";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Removes what the previous input's save left behind, so that a run depends on its own bytes
    // alone.
    clearFolder();
    if (FILE* f = std::fopen(g_file.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    MOXPreferences p("fuzz", MOXPreferences::eUser);
    std::string errors;
    // A failed load does not end the run: reads, writes and the save still happen, and only the
    // read-back check is skipped.
    const bool loaded = p.load(errors, true);

    // Six fixed paths, among them an empty one, a lone slash and a doubled slash. Keys from the
    // document follow from index 6, which the clearKey call below relies on.
    std::vector<std::string> keys{"a", "a/b", "Open/Recent files", "", "/", "x//y"};
    collectKeys(p.getFirstKey(), "", keys, 0);
    for (const std::string& key : keys)
    {
        std::string s;
        int i = 0;
        double d = 0;
        bool b = false;
        p.getValue(key, &s, std::string("default"));
        p.getValue(key, &i, 1);
        p.getValue(key, &d, 2.0);
        p.getValue(key, &b, true);
        unsigned char* bytes = nullptr;
        unsigned int length = 0;
        // On success the array belongs to the caller; on any other result there is nothing to
        // free.
        if (p.getValue(key, &bytes, length) == MOXPreferences::eSuccess)
            delete[] bytes;
        std::vector<std::string> vs;
        std::deque<std::string> qs;
        std::vector<int> vi;
        std::vector<double> vd;
        std::vector<bool> vb;
        p.getValue(key, &vs);
        p.getValue(key, &qs);
        p.getValue(key, &vi);
        p.getValue(key, &vd);
        p.getValue(key, &vb);
        p.keyExists(key);
    }
    if (!keys.empty())
    {
        p.setValue(keys.back(), std::string("written"));
        // The line above made this key a string, so this asks for a child below a plain value.
        // With no keys in the document, both calls use "x//y".
        p.setValue(keys.back() + "/deeper", 3);
        p.setValue(keys.front(), std::vector<double>{1.5, -2.0});
    }
    // At most 256 bytes are stored: a 1000-byte input keeps its first 256, an empty one stores a
    // length of 0.
    const unsigned kept = static_cast<unsigned>(size < 256 ? size : 256);
    const bool bytesSet = p.setValue("fuzz/bytes", data, kept) == MOXPreferences::eSuccess;
    p.clearKey(keys.size() > 6 ? keys[6] : "a");

    if (p.save(true) && loaded)
    {
        MOXPreferences again("fuzz", MOXPreferences::eUser);
        std::string more;
        if (!again.load(more, true))
        {
            std::fprintf(stderr, "saved store does not load again: %s\n", more.c_str());
            std::abort();
        }
        unsigned char* bytes = nullptr;
        unsigned int length = 0;
        MOXPreferences::Result read = again.getValue("fuzz/bytes", &bytes, length);
        // Compared only if the store accepted the bytes. The length test keeps memcmp away from a
        // pointer that may be null for an empty value.
        if (bytesSet && (read != MOXPreferences::eSuccess || length != kept ||
                         (length && std::memcmp(bytes, data, length) != 0)))
        {
            std::fprintf(stderr, "byte value did not survive the save\n");
            std::abort();
        }
        if (read == MOXPreferences::eSuccess)
            delete[] bytes;
    }
    return 0;
}
