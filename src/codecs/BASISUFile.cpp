/*
 * Converts between a whole .basis file in memory and a BASISU texture. Reading checks the file
 * first, sizes a fresh texture from what the check found and lets FromBasisCompressedDataStream
 * place the slices. Writing goes the other way: it fills a header, gathers a descriptor and a data
 * pointer per slice from the texture, and has BuildBasisFile lay them out. For ETC1S the codebooks
 * and slice lengths come from the BasisLZ global data. A static initialiser registers the reader
 * with the texture file code.
 */
#include "codecs/BASISUFile.h"

#include "codecs/BASISUCodec.h"
#include "codecs/BasisFileLayout.h"
#include "texture/BasisFileHook.h"
#include "texture/FileInput.h"
#include "texture/MOXFileFormat.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <vector>

namespace moxtexture
{

namespace
{

// Layout of the BasisLZ global data: a head with the codebook counts and sizes, then one
// descriptor per image, then the codebooks themselves.
constexpr uint64_t kGlobalHead = 20;
constexpr uint64_t kGlobalDescriptor = 20;

// Each byte is widened before the shift, since a top byte of 0x80 or more shifted by 24 would not
// fit an int.
uint32_t get32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The texture file reader reaches this library only through its hook.
const bool kInstalled = (SetBasisFileReader(&BASISUFromBasisFile), true);

} // namespace

} // namespace moxtexture

/// Named by the library's link options, so that every program that links the
/// codecs keeps this file and with it the installation of the .basis reader.
extern "C" const int mox_codecs_basis_file_reader = 1;

namespace moxtexture
{

bool BASISUFromBasisFile(CMOXTexture& texture, const unsigned char* data, unsigned long length)
{
    (void)kInstalled;
    if (uint64_t(length) >= (uint64_t(1) << 32))
        return false;
    SBasisFileInfo info;
    if (!CheckBasisFile(data, length, info))
        return false;
    uint32_t members = info.header.totalImages, faces = 1;
    if (info.header.textureType == kBasisTypeCubeArray)
    {
        // Six consecutive images form one cube: 12 images give 2 members of 6 faces, 13 are
        // refused.
        if (members % 6 != 0)
            return false;
        members /= 6;
        faces = 6;
    }
    const LumakitPixelFormat format =
        info.header.format == kBasisFormatETC1S ? LPF_BASISU_ETC1S : LPF_BASISU_UASTC;
    const CMOXTextureHeader header(PixelType(format), info.height, info.width, 1, info.levels, members, faces,
                                   LCS_sRGB, LVT_UnsignedByteNorm);
    // UASTC slices hold their blocks, so the file bounds the texture; ETC1S
    // slices are supercompressed and bound it only by the BasisLZ ratio.
    if (!header.isSizeValid() || header.getDataSize(-1, true, true) == 0 ||
        header.getDataSize(-1, true, true) > uint64_t(length) * fileinput::kMaxBasisLZExpansion)
        return false;
    try
    {
        CMOXTexture read(header);
        // The depth is 1, so this is members x faces x levels: 2 cubes with 3 levels make 36
        // images, and the call below must fill exactly that many.
        const uint64_t images = uint64_t(members) * faces * read.getNumZSlicesUptoLevel(info.levels);
        if (!FromBasisCompressedDataStream(data, length, read, uint32_t(images)))
            return false;
        texture = std::move(read);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Nothing reaches the stream until the whole file stands in memory, so each refusal before that
// leaves out untouched.
bool BASISUToBasisFile(const CMOXTexture& texture, std::ostream& out)
{
    const PixelType pixel = texture.getPixelType();
    const uint32_t format = pixel.getLowBits();
    if (!pixel.isCompressed() || (format != LPF_BASISU_ETC1S && format != LPF_BASISU_UASTC))
        return false;
    const uint64_t dataSize = texture.getDataSize(-1, true, true);
    if (dataSize == 0 || texture.getDataBufferSize() < dataSize)
        return false;
    const uint32_t members = texture.getNumArrayMembers(), faces = texture.getNumFaces(),
                   levels = texture.getNumMIPLevels(), depth = texture.getDepth();
    const bool etc1s = format == LPF_BASISU_ETC1S;

    SBasisHeader header;
    header.format = etc1s ? kBasisFormatETC1S : kBasisFormatUASTC;
    header.flags = etc1s ? kBasisFlagETC1S : 0;
    const uint64_t images = uint64_t(members) * faces * texture.getNumZSlicesUptoLevel(levels);
    // books and desc point into this block, so it has to live until BuildBasisFile has copied the
    // codebooks.
    const MetaDataBlock global =
        etc1s ? texture.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA) : MetaDataBlock();
    const uint8_t* books = nullptr;
    if (etc1s)
    {
        if (global.u32DataSize < kGlobalHead || !global.Data)
            return false;
        const uint8_t* g = global.Data.get();
        header.endpointCount = uint16_t(g[0] | g[1] << 8);
        header.selectorCount = uint16_t(g[2] | g[3] << 8);
        header.endpointSize = get32(g + 4);
        header.selectorSize = get32(g + 8);
        header.tablesSize = get32(g + 12);
        // Summed in 64 bits so that large stored sizes cannot wrap. With 6 images the codebooks
        // start at 20 + 6 x 20 = byte 140.
        const uint64_t need = kGlobalHead + kGlobalDescriptor * images + uint64_t(header.endpointSize) +
                              header.selectorSize + header.tablesSize;
        // The file header keeps these two sizes in 3 bytes each; the tables size has 4 and needs
        // no such limit.
        if (header.endpointSize > 0xFFFFFF || header.selectorSize > 0xFFFFFF || global.u32DataSize < need)
            return false;
        books = g + kGlobalHead + kGlobalDescriptor * images;
    }

    if (faces % 6 == 0)
    {
        header.textureType = kBasisTypeCubeArray;
        header.totalImages = uint32_t(std::min<uint64_t>(uint64_t(members) * faces, 0xFFFFFFFF));
    }
    else if (depth >= 2)
    {
        // CheckBasisFile wants the same levels in every image, but a volume of depth 4 has only 2
        // slices at level 1, so images 2 and 3 would lack it.
        if (levels > 1)
            return false;
        header.textureType = 4;
        // Only one member's slices are counted: in a volume of depth 4 a second member would begin
        // at image 4, which the loop refuses.
        header.totalImages = depth;
    }
    else
    {
        header.textureType = 1;
        header.totalImages = members;
    }
    if (header.totalImages > 0xFFFFFF)
        return false;

    std::vector<SBasisSliceSource> slices;
    unsigned withAlpha = 0;
    try
    {
        // Member, face, level, depth is the order in which FromBasisCompressedDataStream takes the
        // slices back, so reading relies on it.
        for (uint32_t s = 0; s < members; ++s)
            for (uint32_t f = 0; f < faces; ++f)
                for (uint32_t m = 0; m < levels; ++m)
                {
                    const uint32_t w = texture.getWidth(m), h = texture.getHeight(m), d = texture.getDepth(m);
                    const uint64_t region = texture.getDataSize(int(m), false, false) / d;
                    if (w > 0xFFFF || h > 0xFFFF || m > 0xFF)
                        return false;
                    for (uint32_t z = 0; z < d; ++z)
                    {
                        // An index past the image count would make a file no reader takes.
                        const uint64_t image = (uint64_t(s) * faces + f) * d + z;
                        const uint8_t* data = texture.getDataPtr(m, s, f, z);
                        if (image >= header.totalImages || !data)
                            return false;
                        SBasisSliceSource slice;
                        slice.desc.imageIndex = uint32_t(image);
                        slice.desc.level = uint8_t(m);
                        slice.desc.width = uint16_t(w);
                        slice.desc.height = uint16_t(h);
                        slice.desc.blocksX = uint16_t((w + 3) / 4);
                        slice.desc.blocksY = uint16_t((h + 3) / 4);
                        slice.data = data;
                        if (!etc1s)
                        {
                            slice.desc.size = uint32_t(region);
                            slices.push_back(slice);
                            continue;
                        }
                        // Descriptors are ordered by level first, unlike this walk. With 2
                        // members, 1 face and depth 1, level 1 of member 1 has index 1 x 2 + 1 =
                        // 3.
                        const uint64_t index = uint64_t(texture.getNumZSlicesUptoLevel(m)) * members * faces +
                                               (uint64_t(s) * faces + f) * d + z;
                        const uint8_t* desc = global.Data.get() + kGlobalHead + index * kGlobalDescriptor;
                        const uint32_t rgbLength = get32(desc + 8), alphaLength = get32(desc + 16);
                        if (uint64_t(rgbLength) + alphaLength > region)
                            return false;
                        slice.desc.flags = uint8_t(get32(desc) & 0xFF);
                        slice.desc.size = rgbLength;
                        slices.push_back(slice);
                        // The alpha bytes follow the RGB bytes directly in the image's region. The
                        // second entry keeps image, level and dimensions and stands right behind
                        // its RGB slice, as CheckBasisFile demands.
                        if (alphaLength)
                        {
                            ++withAlpha;
                            slice.desc.flags = uint8_t(slice.desc.flags | kBasisSliceAlpha);
                            slice.desc.size = alphaLength;
                            slice.data = data + rgbLength;
                            slices.push_back(slice);
                        }
                    }
                }
        // Alpha slices pair with every RGB slice or with none.
        if (withAlpha != 0 && withAlpha != images)
            return false;
        // Tells CheckBasisFile to expect alternating RGB and alpha slices.
        if (withAlpha)
            header.flags = uint16_t(header.flags | kBasisFlagHasAlpha);

        std::vector<uint8_t> file;
        if (!BuildBasisFile(header, books, slices, file))
            return false;
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return bool(out);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace moxtexture
