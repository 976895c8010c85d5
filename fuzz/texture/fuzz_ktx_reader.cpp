// Feeds arbitrary bytes to the KTX 1 and KTX 2 reader through a file.

#include "TextureFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    texturefuzz::readAsTexture(data, size, "ktx2");
    return 0;
}
