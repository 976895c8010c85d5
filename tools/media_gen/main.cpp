// Makes the built-in media (scenes, textures, effect sources) and writes them as C++
// sources for the library that registers them.
//
//   mox_media_gen <effects folder> <output folder>

#include "media_gen/CppEmitter.h"
#include "media_gen/MediaSet.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <effects folder> <output folder>\n",
                     argc > 0 ? argv[0] : "mox_media_gen");
        return 2;
    }
    try
    {
        EmitMediaSources(BuildMediaSet(argv[1]), argv[2]);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "mox_media_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
