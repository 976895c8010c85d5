// MOX texture headers, metadata and image layout as the GL upload reads them, given
// the byte count: the checks must keep every image the upload would hand to the GL,
// and every RUVEV surface the software decoder reads, inside the bytes given.
#include "toolkit_gl/MOXTTexture.h"
#include "toolkit_gl/MOXTTextureLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void CheckImagesInside(const SMOXTTextureLayout& layout)
{
    const moxtexture::MOXTextureHeaderV3& h = layout.header;
    if (uint64_t(h.u32MIPMapCount) * h.u32NumSurfaces * h.u32NumFaces > 4096)
        return;
    const moxtexture::CMOXTextureHeader header(h);
    for (uint32_t level = 0; level < h.u32MIPMapCount; ++level)
        for (uint32_t surface = 0; surface < h.u32NumSurfaces; ++surface)
            for (uint32_t face = 0; face < h.u32NumFaces; ++face)
            {
                const uint64_t end = MOXTTextureImageOffset(layout, header, level, surface, face) +
                                     header.getDataSize(int(level), false, false);
                if (end > layout.dataSize)
                    __builtin_trap();
            }
}

void Exercise(const uint8_t* data, size_t size, bool withMetaData, const void* dataOverride,
              size_t overrideSize)
{
    moxtexture::MetaDataMap map;
    SMOXTTextureLayout layout;
    const char* error = nullptr;
    if (MOXTTextureReadLayout(data, size, dataOverride, overrideSize, withMetaData ? &map : nullptr, layout,
                              &error) != 0)
    {
        if (error == nullptr)
            __builtin_trap();
        return;
    }
    CheckImagesInside(layout);
    uint32_t target = 0;
    MOXTTextureChooseTarget(layout.header, target, &error);
    uint32_t internalFormat = 0, format = 0, type = 0;
    MOXTGetOGLTextureFormat(layout.header, internalFormat, format, type);
    if (internalFormat >= 0x8C00 && internalFormat <= 0x8C03)
    {
        moxtexture::MOXTextureHeaderV3 rgba;
        std::vector<uint8_t> decoded;
        if (MOXTTextureDecompressRUVEV(layout, rgba, decoded, &error) == 0)
        {
            SMOXTTextureLayout decodedLayout;
            decodedLayout.header = rgba;
            decodedLayout.data = decoded.data();
            decodedLayout.dataSize = decoded.size();
            CheckImagesInside(decodedLayout);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exact-size copies, so reading one byte too far is caught.
    std::vector<uint8_t> bytes(data, data + size);
    Exercise(bytes.data(), bytes.size(), true, nullptr, 0);
    Exercise(bytes.data(), bytes.size(), false, nullptr, 0);
    // The header alone, with the rest of the input as separate image data.
    const size_t split = size < 52 ? size : 52;
    std::vector<uint8_t> head(data, data + split), tail(data + split, data + size);
    Exercise(head.data(), head.size(), true, tail.data(), tail.size());

    if (MOXTTextureIsByteReversed(bytes.data(), bytes.size()))
    {
        std::vector<uint8_t> copy = bytes;
        const char* error = nullptr;
        if (MOXTTextureReverseByteOrder(copy, &error) == 0)
            Exercise(copy.data(), copy.size(), true, nullptr, 0);
    }
    else if (size >= 4)
    {
        std::vector<uint8_t> copy = bytes;
        const char* error = nullptr;
        if (MOXTTextureReverseLegacyByteOrder(copy, &error) == 0)
            Exercise(copy.data(), copy.size(), true, nullptr, 0);
    }

    // Tiling reads the same layout from a header record; small outputs only.
    if (size >= 52)
    {
        // new[] gives the alignment of the record; exactly size bytes, as above.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
        std::memcpy(exact.get(), data, size);
        const auto* in = reinterpret_cast<const moxtexture::MOXTextureHeaderV3*>(exact.get());
        if (in->u32Width <= 256)
        {
            moxtexture::MOXTextureHeaderV3* out = nullptr;
            MOXTTextureTile(&out, in, size, 2);
            delete[] reinterpret_cast<uint8_t*>(out);
        }
    }
    return 0;
}
