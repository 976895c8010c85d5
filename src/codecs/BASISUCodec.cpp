/*
 * Encodes RGBA8 textures to UASTC or ETC1S and decodes single surfaces back to RGBA8.
 * BASISUCompress cuts the source into depth slices, has buildUASTCFile or buildETC1SFile lay them
 * out as a .basis file in memory, and FromBasisCompressedDataStream copies that file's slices into
 * the destination. For ETC1S it also stores the shared codebooks and the image descriptors as
 * metadata, without which decodeETC1SSurface cannot decode. The file's images run member, face,
 * level, slice, while the descriptors run level, member, face, slice, so the two orders must not
 * be mixed.
 */
#include "codecs/BASISUCodec.h"

#include "codecs/ASTCEncoderAdapter.h"
#include "codecs/BasisFileLayout.h"
#include "codecs/CodecJobs.h"
#include "codecs/ETC1SDecoder.h"
#include "codecs/ETC1SEncoder.h"
#include "codecs/UASTCBlock.h"
#include "codecs/UASTCBlockEncoder.h"
#include "texture/JobPool.h"
#include "texture/MOXFileFormat.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace moxtexture
{

namespace
{

constexpr uint32_t kGlobalHead = 20;
constexpr uint32_t kGlobalDescriptor = 20;

// Subtracts instead of adding so that no sum can wrap: offset 90 and size 20 in a length of 100
// fail because 20 exceeds 10. The first test must stay first, as it keeps length - offset from
// wrapping below zero.
bool inside(uint64_t offset, uint64_t size, uint64_t length)
{
    return offset <= length && size <= length - offset;
}

void put32(uint8_t* b, uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

/// One image to encode: a depth slice of one level of one member and face.
struct EncodeImage
{
    const uint8_t* texels;
    uint32_t width, height, blocksX, blocksY;
    // Sized and filled for UASTC only; for ETC1S it stays empty and the encoder returns its own
    // slices.
    std::vector<uint8_t> blocks;
};

// Encodes one row of 4 x 4 blocks. Rows write separate ranges of image.blocks, which must have its
// full size beforehand, so several threads can work on one image without locking.
void encodeRow(EncodeImage& image, uint32_t by, unsigned depth, bool perceptual)
{
    uint8_t texels[64];
    for (uint32_t bx = 0; bx < image.blocksX; ++bx)
    {
        // Columns and rows past the edge repeat the last ones of the image.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
            {
                // For an image 5 texels wide, block 1 would read columns 4 to 7; all four become
                // column 4.
                const uint32_t sx = std::min(bx * 4 + x, image.width - 1);
                const uint32_t sy = std::min(by * 4 + y, image.height - 1);
                std::memcpy(texels + (y * 4 + x) * 4, image.texels + (uint64_t(sy) * image.width + sx) * 4,
                            4);
            }
        EncodeUASTCBlock(texels, depth, image.blocks.data() + (uint64_t(by) * image.blocksX + bx) * 16,
                         perceptual);
    }
}

// Spreads the block rows of every image over t threads: t - 1 pool jobs and the caller.
void encodeImages(std::vector<EncodeImage>& images, unsigned depth, unsigned t, bool perceptual)
{
    // One flat list of (image, row) pairs lets small and large images share the threads instead of
    // being split one by one. Two images of 3 and 1 block rows give four work items.
    std::vector<std::pair<size_t, uint32_t>> rows;
    for (size_t i = 0; i < images.size(); ++i)
        for (uint32_t by = 0; by < images[i].blocksY; ++by)
            rows.emplace_back(i, by);
    // The list is captured by reference, so this relies on parallelFor returning only after each
    // row is done.
    parallelFor(rows.size(), t,
                [&rows, &images, depth, perceptual](size_t r)
                { encodeRow(images[rows[r].first], rows[r].second, depth, perceptual); });
}

// The images as ETC1S with shared BasisLZ codebooks, alpha slices when any
// texel is not opaque, laid out as a .basis file of 2D images.
bool buildETC1SFile(const std::vector<EncodeImage>& images, LumakitCompressorQuality quality,
                    unsigned threads, bool perceptual, std::vector<uint8_t>& file)
{
    std::vector<SETC1SImage> sources;
    bool alpha = false;
    for (const EncodeImage& image : images)
    {
        sources.push_back({image.texels, image.width, image.height});
        // One texel that is not opaque gives every image an alpha slice, since the flag in the
        // file header covers them all. The scan stops at the first one found.
        for (uint64_t i = 0; i < uint64_t(image.width) * image.height && !alpha; ++i)
            alpha = image.texels[i * 4 + 3] != 255;
    }
    SETC1SOutput encoded;
    if (!EncodeETC1S(sources, alpha, ETC1SClusters(quality), threads, encoded, perceptual))
        return false;
    // The counts go into 16-bit header fields and the palette sizes are held to 24 bits, so larger
    // results are refused instead of being cut off by the casts below.
    if (encoded.endpointCount > 0xFFFF || encoded.selectorCount > 0xFFFF ||
        encoded.endpoints.size() > 0xFFFFFF || encoded.selectors.size() > 0xFFFFFF ||
        encoded.tables.size() > 0xFFFFFFFFu)
        return false;
    SBasisHeader header;
    header.format = kBasisFormatETC1S;
    header.flags = uint16_t(kBasisFlagETC1S | (alpha ? kBasisFlagHasAlpha : 0));
    header.totalImages = uint32_t(images.size());
    header.endpointCount = uint16_t(encoded.endpointCount);
    header.selectorCount = uint16_t(encoded.selectorCount);
    header.endpointSize = uint32_t(encoded.endpoints.size());
    header.selectorSize = uint32_t(encoded.selectors.size());
    header.tablesSize = uint32_t(encoded.tables.size());
    std::vector<uint8_t> books = encoded.endpoints;
    books.insert(books.end(), encoded.selectors.begin(), encoded.selectors.end());
    books.insert(books.end(), encoded.tables.begin(), encoded.tables.end());
    std::vector<SBasisSliceSource> slices;
    // Each image contributes its colour slice and then, with alpha, its alpha slice;
    // FromBasisCompressedDataStream takes them in this order. Three images with alpha give six
    // slices.
    for (size_t i = 0; i < images.size(); ++i)
        for (unsigned kind = 0; kind < (alpha ? 2u : 1u); ++kind)
        {
            const std::vector<uint8_t>& bytes = kind ? encoded.alpha[i] : encoded.rgb[i];
            SBasisSliceSource slice;
            slice.desc.imageIndex = uint32_t(i);
            slice.desc.flags = uint8_t(kind ? kBasisSliceAlpha : 0);
            slice.desc.width = uint16_t(images[i].width);
            slice.desc.height = uint16_t(images[i].height);
            slice.desc.blocksX = uint16_t(images[i].blocksX);
            slice.desc.blocksY = uint16_t(images[i].blocksY);
            slice.desc.size = uint32_t(bytes.size());
            slice.data = bytes.data();
            slices.push_back(slice);
        }
    return BuildBasisFile(header, books.data(), slices, file);
}

bool isRGBA8(const CMOXTextureHeader& header)
{
    return header.getPixelType().PixelTypeID == PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8).PixelTypeID;
}

bool surfacePresent(const CMOXTexture& texture, uint32_t m, uint32_t s, uint32_t f)
{
    return m < texture.getNumMIPLevels() && s < texture.getNumArrayMembers() && f < texture.getNumFaces() &&
           texture.getDataPtr(m, s, f) != nullptr;
}

// Decodes one slice of UASTC blocks through astcenc into w x h RGBA texels.
bool decodeUASTCSlice(astcenc_context* context, const uint8_t* blocks, uint32_t w, uint32_t h, uint8_t* out)
{
    // A slice of 10 x 6 texels has 3 x 2 blocks, so 96 bytes go into the conversion and 96 come
    // out, each block keeping its index.
    const uint32_t bx = (w + 3) / 4, by = (h + 3) / 4;
    std::vector<uint8_t> astc(uint64_t(bx) * by * 16);
    for (uint64_t b = 0; b < uint64_t(bx) * by; ++b)
        UASTCToASTC(blocks + b * 16, astc.data() + b * 16);
    void* slices[1] = {out};
    astcenc_image image{};
    image.dim_x = w;
    image.dim_y = h;
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    return ASTCEncoderAdapter::DecompressImage(context, astc.data(), astc.size(), image, identity) ==
           ASTCENC_SUCCESS;
}

uint32_t get32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Decodes the depth slices of one ETC1S surface through the texture's BasisLZ
// global data, every length and index of which is checked first.
bool decodeETC1SSurface(const CMOXTexture& texture, unsigned m, unsigned s, unsigned f, uint8_t* out)
{
    const MetaDataBlock global = texture.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
    if (global.u32DataSize < kGlobalHead || !global.Data)
        return false;
    // The head holds the endpoint and selector counts as 16-bit values at bytes 0 and 2, the
    // 32-bit sizes of endpoints, selectors and tables at 4, 8 and 12, and a last word at 16 that
    // must be zero. One 20-byte descriptor for each image follows, then the three parts in that
    // order.
    const uint8_t* g = global.Data.get();
    const uint32_t members = texture.getNumArrayMembers(), faces = texture.getNumFaces();
    const uint64_t images =
        uint64_t(members) * faces * texture.getNumZSlicesUptoLevel(texture.getNumMIPLevels());
    const uint64_t E = get32(g + 4), S = get32(g + 8), T = get32(g + 12), X = get32(g + 16);
    const uint64_t books = kGlobalHead + uint64_t(kGlobalDescriptor) * images;
    // Demanding the exact total keeps the offsets below inside the block. With 3 images, books is
    // 20 + 60 = 80, where the endpoint data begins.
    if (X != 0 || global.u32DataSize != books + E + S + T)
        return false;
    ETC1SDecoder decoder;
    if (!decoder.decodePalettes(uint32_t(g[0] | g[1] << 8), g + books, E, uint32_t(g[2] | g[3] << 8),
                                g + books + E, S) ||
        !decoder.decodeTables(g + books + E + S, T))
        return false;

    const uint32_t w = texture.getWidth(m), h = texture.getHeight(m), d = texture.getDepth(m);
    const uint64_t stride = texture.getDataSize(int(m), false, false) / d;
    const uint8_t* in = texture.getDataPtr(m, s, f);
    for (uint32_t z = 0; z < d; ++z)
    {
        // Descriptors of the levels before this one come first. In a cube map array of 2 members
        // and 6 faces with depth 1, level 1, member 1, face 2 gives 1 x 12 + 8 = 20.
        const uint64_t index =
            uint64_t(texture.getNumZSlicesUptoLevel(m)) * members * faces + (uint64_t(s) * faces + f) * d + z;
        const uint8_t* desc = g + kGlobalHead + index * kGlobalDescriptor;
        const uint32_t flags = get32(desc), rgb = get32(desc + 8), alpha = get32(desc + 16);
        // P-frames refer to the frame before, which a single surface does not have.
        if ((flags & 2) || rgb == 0 || uint64_t(rgb) + alpha > stride)
            return false;
        // Colour starts the slice's region and alpha follows it directly, as
        // FromBasisCompressedDataStream placed them; the offsets kept in the descriptor are not
        // used here.
        const uint8_t* slice = in + z * stride;
        uint8_t* texels = out + uint64_t(z) * w * h * 4;
        if (!decoder.decodeSlice(slice, rgb, w, h, false, texels) ||
            (alpha && !decoder.decodeSlice(slice + rgb, alpha, w, h, true, texels)))
            return false;
    }
    return true;
}

// The images as UASTC blocks, laid out as a .basis file of 2D images.
bool buildUASTCFile(std::vector<EncodeImage>& images, unsigned depth, unsigned threads, bool perceptual,
                    std::vector<uint8_t>& file)
{
    encodeImages(images, depth, threads, perceptual);

    SBasisHeader header;
    header.format = kBasisFormatUASTC;
    header.totalImages = uint32_t(images.size());
    std::vector<SBasisSliceSource> slices;
    for (size_t i = 0; i < images.size(); ++i)
    {
        SBasisSliceSource slice;
        slice.desc.imageIndex = uint32_t(i);
        slice.desc.width = uint16_t(images[i].width);
        slice.desc.height = uint16_t(images[i].height);
        slice.desc.blocksX = uint16_t(images[i].blocksX);
        slice.desc.blocksY = uint16_t(images[i].blocksY);
        slice.desc.size = uint32_t(images[i].blocks.size());
        slice.data = images[i].blocks.data();
        slices.push_back(slice);
    }
    // UASTC blocks carry all their data themselves, so there are no codebooks to pass.
    return BuildBasisFile(header, nullptr, slices, file);
}

} // namespace

unsigned int UASTCSearchDepth(LumakitCompressorQuality quality)
{
    return unsigned(quality) <= LCQ_VeryHigh ? unsigned(quality) : 2u;
}

uint32_t BASISUCompress(const CMOXTexture& source, CMOXTexture& destination, LumakitPixelFormat format,
                        LumakitCompressorQuality quality, unsigned int maxThreads)
{
    if ((format != LPF_BASISU_UASTC && format != LPF_BASISU_ETC1S) || !isRGBA8(source) ||
        destination.getPixelType().PixelTypeID != PixelType(format).PixelTypeID)
        return 0;
    const uint32_t levels = source.getNumMIPLevels(), members = source.getNumArrayMembers(),
                   faces = source.getNumFaces();
    // The shape must match exactly, where ASTCCompress accepts a larger destination: the placement
    // walks the destination's own levels, members and faces and has to meet one file image at each
    // depth slice.
    if (destination.getNumMIPLevels() != levels || destination.getNumArrayMembers() != members ||
        destination.getNumFaces() != faces || destination.getWidth() != source.getWidth() ||
        destination.getHeight() != source.getHeight() || destination.getDepth() != source.getDepth() ||
        destination.getDataSize(-1, true, true) == 0 ||
        destination.getDataBufferSize() < destination.getDataSize(-1, true, true))
        return 0;

    try
    {
        // Images in the order member, face, level, slice: the order the placement walks.
        std::vector<EncodeImage> images;
        for (uint32_t s = 0; s < members; ++s)
            for (uint32_t f = 0; f < faces; ++f)
                for (uint32_t m = 0; m < levels; ++m)
                {
                    const uint32_t w = source.getWidth(m), h = source.getHeight(m), d = source.getDepth(m);
                    // The side limit comes from the 16-bit width and height of a slice entry. The
                    // size test makes sure that the depth slices addressed below lie in the
                    // source.
                    if (w > 0xFFFF || h > 0xFFFF || !surfacePresent(source, m, s, f) ||
                        source.getDataSize(int(m), false, false) < uint64_t(w) * h * d * 4)
                        return 0;
                    for (uint32_t z = 0; z < d; ++z)
                    {
                        EncodeImage image{source.getDataPtr(m, s, f) + uint64_t(z) * w * h * 4,
                                          w,
                                          h,
                                          (w + 3) / 4,
                                          (h + 3) / 4,
                                          {}};
                        if (format == LPF_BASISU_UASTC)
                            image.blocks.assign(uint64_t(image.blocksX) * image.blocksY * 16, 0);
                        images.push_back(std::move(image));
                    }
                }

        // Without a limit the machine's processor count is the wish, and hardware_concurrency may
        // answer 0, hence the floor of 1. The pool's size caps either: 16 processors with 8
        // workers give 8.
        unsigned n = maxThreads ? maxThreads : std::max(1u, std::thread::hardware_concurrency());
        n = std::min(n, std::max(1u, JobPool::GetInstance().GetThreadCount()));
        std::vector<uint8_t> file;
        if (images.size() > 0xFFFFFF)
            return 0;
        // sRGB sources are measured as the eye sees them.
        const bool perceptual = source.getColourSpace() != LCS_lRGB;
        // The perceptual measure is on for every colour space other than LCS_lRGB, not for sRGB
        // alone.
        const bool built = format == LPF_BASISU_ETC1S
                               ? buildETC1SFile(images, quality, n, perceptual, file)
                               : buildUASTCFile(images, UASTCSearchDepth(quality), n, perceptual, file);
        if (!built)
            return 0;
        const uint32_t total = destination.getDataSize(-1, true, true);
        return FromBasisCompressedDataStream(file.data(), file.size(), destination, uint32_t(images.size()))
                   ? total
                   : 0;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

// Copies the slices of a .basis file into texture in member, face, level, depth order and rebuilds
// the ETC1S global data. True means that imageCount images were placed and no slice was left over;
// after a false result the texture may hold part of the new data.
bool FromBasisCompressedDataStream(const unsigned char* basisBytes, uint64_t length, CMOXTexture& texture,
                                   unsigned int imageCount)
{
    if (!basisBytes || length < kBasisHeaderSize)
        return false;
    const SBasisHeader h = ReadBasisHeader(basisBytes);
    if (h.sliceOffset < kBasisHeaderSize ||
        !inside(h.sliceOffset, uint64_t(h.totalSlices) * kBasisSliceSize, length))
        return false;
    // Old global data would not belong to the new slices, so it goes before anything is copied; a
    // UASTC stream leaves the texture without any.
    texture.removeMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
    const bool etc1s = h.flags & kBasisFlagETC1S;
    const bool alpha = h.flags & kBasisFlagHasAlpha;

    const uint64_t books = uint64_t(h.endpointSize) + h.selectorSize + h.tablesSize;
    std::vector<uint8_t> global;
    if (etc1s)
    {
        // The three ranges are checked before the buffer is sized from them and before the copies
        // at the end read them.
        if (!inside(h.endpointOffset, h.endpointSize, length) ||
            !inside(h.selectorOffset, h.selectorSize, length) ||
            !inside(h.tablesOffset, h.tablesSize, length))
            return false;
        // Zero filling gives a descriptor without alpha a size of 0 at byte 16 and leaves the
        // head's last word 0, as decodeETC1SSurface expects.
        global.assign(kGlobalHead + uint64_t(kGlobalDescriptor) * imageCount + books, 0);
        global[0] = uint8_t(h.endpointCount);
        global[1] = uint8_t(h.endpointCount >> 8);
        global[2] = uint8_t(h.selectorCount);
        global[3] = uint8_t(h.selectorCount >> 8);
        put32(&global[4], h.endpointSize);
        put32(&global[8], h.selectorSize);
        put32(&global[12], h.tablesSize);
    }

    const uint32_t members = texture.getNumArrayMembers(), faces = texture.getNumFaces(),
                   levels = texture.getNumMIPLevels();
    // The first counter is the slices consumed, the second the images placed; with alpha the first
    // runs twice as fast. The walking flag stays true only while slice k exists, so ReadBasisSlice
    // gets a valid index.
    uint32_t k = 0, counted = 0;
    bool walking = h.totalSlices > 0;
    for (uint32_t s = 0; s < members && walking; ++s)
        for (uint32_t f = 0; f < faces && walking; ++f)
            for (uint32_t m = 0; m < levels && walking; ++m)
            {
                const uint32_t w = texture.getWidth(m), ht = texture.getHeight(m), d = texture.getDepth(m);
                const uint64_t region = d ? texture.getDataSize(int(m), false, false) / d : 0;
                const uint32_t groupBase = ReadBasisSlice(basisBytes, h, k).offset;
                for (uint32_t z = 0; z < d && walking; ++z)
                {
                    uint8_t* to = texture.getDataPtr(m, s, f, z);
                    const SBasisSlice rgb = ReadBasisSlice(basisBytes, h, k);
                    if (!to || rgb.width != w || rgb.height != ht || rgb.size > region ||
                        !inside(rgb.offset, rgb.size, length))
                    {
                        walking = false;
                        break;
                    }
                    std::memcpy(to, basisBytes + rgb.offset, rgb.size);
                    ++k;
                    const uint64_t index = uint64_t(texture.getNumZSlicesUptoLevel(m)) * members * faces +
                                           (uint64_t(s) * faces + f) * d + z;
                    // imageCount comes from the caller and may be less than the texture holds; an
                    // image whose index lies beyond it is still copied but gets no descriptor.
                    uint8_t* desc = etc1s && index < imageCount
                                        ? &global[kGlobalHead + index * kGlobalDescriptor]
                                        : nullptr;
                    if (desc)
                    {
                        // A descriptor is five 32-bit words: flags, colour offset, colour size,
                        // alpha offset, alpha size.
                        put32(desc, rgb.flags & ~uint32_t(kBasisSliceAlpha));
                        put32(desc + 4, rgb.offset - groupBase);
                        put32(desc + 8, rgb.size);
                    }
                    if (etc1s && alpha && k < h.totalSlices)
                    {
                        const SBasisSlice a = ReadBasisSlice(basisBytes, h, k);
                        // The colour size is known to be at most region, so the subtraction cannot
                        // wrap. With a region of 1000 bytes and 600 of colour, alpha may take 400.
                        if (a.width != w || a.height != ht || a.size > region - rgb.size ||
                            !inside(a.offset, a.size, length))
                        {
                            walking = false;
                            break;
                        }
                        std::memcpy(to + rgb.size, basisBytes + a.offset, a.size);
                        if (desc)
                        {
                            put32(desc + 12, a.offset - groupBase);
                            put32(desc + 16, a.size);
                        }
                        ++k;
                    }
                    ++counted;
                    if (k >= h.totalSlices)
                        walking = false;
                }
            }

    if (etc1s)
    {
        // The parts may lie apart in the file but are packed here without gaps, so their sizes in
        // the head are enough to find them.
        uint8_t* to = global.data() + kGlobalHead + uint64_t(kGlobalDescriptor) * imageCount;
        std::memcpy(to, basisBytes + h.endpointOffset, h.endpointSize);
        std::memcpy(to + h.endpointSize, basisBytes + h.selectorOffset, h.selectorSize);
        std::memcpy(to + h.endpointSize + h.selectorSize, basisBytes + h.tablesOffset, h.tablesSize);
        texture.addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA,
                                          uint32_t(global.size()), global.data()));
    }
    // Two images with alpha need k at 4 and counted at 2. A file that is short, or has slices the
    // texture has no place for, fails.
    return counted == imageCount && k == h.totalSlices;
}

uint32_t BASISUDecompress(const CMOXTexture& texture, void* output, LumakitPixelFormat format,
                          unsigned int mipLevel, unsigned int member, unsigned int face)
{
    if ((format != LPF_BASISU_UASTC && format != LPF_BASISU_ETC1S) || !output ||
        !surfacePresent(texture, mipLevel, member, face))
        return 0;
    const uint32_t w = texture.getWidth(mipLevel), h = texture.getHeight(mipLevel),
                   d = texture.getDepth(mipLevel);
    const uint64_t stride = texture.getDataSize(int(mipLevel), false, false) / d;
    // The caller's buffer must hold this many bytes: 16 x 16 x 2 texels need 2048.
    const uint64_t total = uint64_t(w) * h * d * 4;
    if (total > 0xFFFFFFFFu)
        return 0;
    if (format == LPF_BASISU_ETC1S)
    {
        try
        {
            return decodeETC1SSurface(texture, mipLevel, member, face, static_cast<uint8_t*>(output))
                       ? uint32_t(total)
                       : 0;
        }
        catch (const std::bad_alloc&)
        {
            return 0;
        }
    }
    // Each depth slice must have room for its whole blocks, as decodeUASTCSlice reads them without
    // being given a length.
    if (stride < uint64_t((w + 3) / 4) * ((h + 3) / 4) * 16)
        return 0;

    astcenc_config config;
    astcenc_context* context = nullptr;
    // UASTC blocks are turned into ASTC blocks of 4 x 4 texels, which fixes the footprint. The LDR
    // profile is used whatever the texture's colour space.
    if (ASTCEncoderAdapter::ConfigInit(ASTCENC_PRF_LDR, 4, 4, 1, 1, ASTCENC_FLG_DECOMPRESS_ONLY, config) !=
            ASTCENC_SUCCESS ||
        ASTCEncoderAdapter::ContextAlloc(config, 1, &context) != ASTCENC_SUCCESS)
        return 0;
    bool ok = true;
    // Running out of memory is caught here so that this way also reaches ContextFree; slices
    // decoded before a failure stay in output.
    try
    {
        const uint8_t* in = texture.getDataPtr(mipLevel, member, face);
        uint8_t* out = static_cast<uint8_t*>(output);
        for (uint32_t z = 0; z < d && ok; ++z)
            ok = decodeUASTCSlice(context, in + z * stride, w, h, out + uint64_t(z) * w * h * 4);
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    ASTCEncoderAdapter::ContextFree(context);
    return ok ? uint32_t(total) : 0;
}

} // namespace moxtexture
