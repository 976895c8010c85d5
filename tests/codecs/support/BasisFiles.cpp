/*
 * Makes textures and .basis files with predictable contents, and turns them back into bytes that
 * tests can compare. Pattern data serve tests of the container, where block contents do not
 * matter, while rgbaSurfaces gives real pixels with a mark per surface. basisFileOf goes through
 * the codec's own writer, whereas uastcFile describes its slices by hand and passes them to
 * BuildBasisFile. A test that edits file bytes calls resealBasisFile afterwards to make the
 * checksums agree again.
 */
#include "support/BasisFiles.h"

#include "codecs/BASISUCodec.h"
#include "codecs/BASISUFile.h"
#include "codecs/BasisCRC16.h"

#include <cstring>
#include <sstream>
#include <string>

using namespace moxtexture;

namespace codectest
{

CMOXTexture patternTexture(const CMOXTextureHeader& header, uint8_t seed)
{
    std::vector<uint8_t> bytes(header.getDataSize(-1, true, true));
    // The bytes wrap at 256: with seed 1, byte 254 is 255 and byte 255 is 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(seed + i);
    return CMOXTexture(header, bytes.data());
}

std::vector<uint8_t> basisFileOf(const CMOXTexture& texture)
{
    std::ostringstream out;
    if (!BASISUToBasisFile(texture, out))
        return {};
    const std::string s = out.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

void resealBasisFile(std::vector<uint8_t>& file)
{
    // The new data CRC goes into the header bytes first, because the header CRC is then taken over
    // the header from byte 8 on. The file must hold at least kBasisHeaderSize bytes, or the size
    // subtraction wraps.
    SBasisHeader h = ReadBasisHeader(file.data());
    h.dataCRC = BasisCRC16(file.data() + kBasisHeaderSize, file.size() - kBasisHeaderSize);
    WriteBasisHeader(h, file.data());
    h.headerCRC = BasisCRC16(file.data() + 8, kBasisHeaderSize - 8);
    WriteBasisHeader(h, file.data());
}

std::vector<uint8_t> uastcFile(uint8_t type, uint32_t images, uint16_t w, uint16_t h)
{
    SBasisHeader header;
    header.textureType = type;
    header.totalImages = images;
    // Partial blocks count as whole ones at 16 bytes each: 5 x 4 pixels need 2 x 1 blocks, so 32
    // bytes.
    const uint32_t size = uint32_t((w + 3) / 4) * ((h + 3) / 4) * 16;
    std::vector<uint8_t> bytes(uint64_t(size) * images);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    std::vector<SBasisSliceSource> slices;
    for (uint32_t i = 0; i < images; ++i)
    {
        SBasisSliceSource s;
        s.desc.imageIndex = i;
        s.desc.width = w;
        s.desc.height = h;
        s.desc.blocksX = uint16_t((w + 3) / 4);
        s.desc.blocksY = uint16_t((h + 3) / 4);
        s.desc.size = size;
        // The slice only points into bytes, so that vector must stay alive and unresized until
        // BuildBasisFile has returned.
        s.data = bytes.data() + uint64_t(i) * size;
        slices.push_back(s);
    }
    std::vector<uint8_t> file;
    BuildBasisFile(header, nullptr, slices, file);
    return file;
}

CMOXTexture rgbaSurfaces(const TestImage& image, unsigned depth, unsigned mips, unsigned members, unsigned faces,
                         const std::function<void(uint8_t*, unsigned, unsigned, unsigned)>& mark)
{
    const PixelType rgba8('r', 'g', 'b', 'a', 8, 8, 8, 8);
    CMOXTexture t(CMOXTextureHeader(rgba8, image.height, image.width, depth, mips, members, faces));
    for (unsigned m = 0; m < mips; ++m)
        for (unsigned s = 0; s < members; ++s)
            for (unsigned f = 0; f < faces; ++f)
            {
                uint8_t* p = t.getDataPtr(m, s, f);
                const uint64_t texels = uint64_t(t.getWidth(m)) * t.getHeight(m) * t.getDepth(m);
                for (uint64_t i = 0; i < texels; ++i)
                {
                    // Taking y modulo the level height starts the image again for each depth
                    // slice. Smaller levels read its top left corner: for a 4 x 4 image, texel 2
                    // of the 2 x 2 level is x = 0, y = 1, copied from source byte 16.
                    const uint64_t x = i % t.getWidth(m), y = (i / t.getWidth(m)) % t.getHeight(m);
                    std::memcpy(p + 4 * i, image.rgba.data() + 4 * (y * image.width + x), 4);
                    // The mark comes after the copy, so it can change the pixel just written.
                    mark(p + 4 * i, m, s, f);
                }
            }
    return t;
}

std::vector<uint8_t> decodeAllSurfaces(const CMOXTexture& t, LumakitPixelFormat format)
{
    std::vector<uint8_t> all;
    for (unsigned m = 0; m < t.getNumMIPLevels(); ++m)
        for (unsigned s = 0; s < t.getNumArrayMembers(); ++s)
            for (unsigned f = 0; f < t.getNumFaces(); ++f)
            {
                std::vector<uint8_t> out(size_t(t.getWidth(m)) * t.getHeight(m) * t.getDepth(m) * 4);
                // One failed surface discards those already decoded, so a caller never gets a
                // partial result.
                if (BASISUDecompress(t, out.data(), format, m, s, f) != out.size())
                    return {};
                all.insert(all.end(), out.begin(), out.end());
            }
    return all;
}

} // namespace codectest
