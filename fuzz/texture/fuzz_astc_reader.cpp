// Feeds arbitrary bytes to the ASTC reader through a file.

#include "TextureFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    texturefuzz::readAsTexture(data, size, "astc");
    return 0;
}
