// Writes one of the built-in scenes out as a KIV file: mox_sample_scene <built-in name> <file>.

#include "engine/CScene.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <built-in scene> <output.kiv>\n", argv[0]);
        return 2;
    }
    try
    {
        CScene scene(argv[1]);
        scene.SaveKiv(argv[2]);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s: %s\n", argv[2], e.what());
        return 1;
    }
    return 0;
}
