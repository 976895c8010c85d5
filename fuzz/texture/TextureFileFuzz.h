#pragma once

// Shared by the texture reader targets: writes the input to a scratch file with
// the reader's extension, reads it as a texture, then touches the first and last
// byte of every image the texture reports, so over-reads show up.

#include "texture/CMOXTexture.h"

#include "../support/FuzzScratch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace texturefuzz
{

inline void readAsTexture(const uint8_t* data, size_t size, const char* extension)
{
    static const std::string path = fuzzsupport::CFuzzScratch::path() + "/input." + extension;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const moxtexture::CMOXTexture texture(path.c_str());
    volatile uint8_t sink = 0;
    unsigned visited = 0;
    const uint32_t levels = std::min(texture.getNumMIPLevels(), 40u);
    const uint32_t members = std::min(texture.getNumArrayMembers(), 4096u);
    const uint32_t faces = std::min(texture.getNumFaces(), 4096u);
    for (uint32_t level = 0; level < levels; ++level)
    {
        const uint64_t faceSize = texture.getDataSize(static_cast<int>(level), false, false);
        for (uint32_t member = 0; member < members && visited < 4096; ++member)
            for (uint32_t face = 0; face < faces && visited < 4096; ++face, ++visited)
            {
                const uint8_t* p = texture.getDataPtr(level, member, face, 0);
                if (p && faceSize)
                    sink = sink + p[0] + p[faceSize - 1];
            }
    }
    for (const auto& byFourcc : texture.getMetaDataMap())
        for (const auto& byKey : byFourcc.second)
            if (byKey.second.Data && byKey.second.u32DataSize)
                sink = sink + byKey.second.Data[byKey.second.u32DataSize - 1];
    (void)sink;
}

} // namespace texturefuzz
